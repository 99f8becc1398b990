#include "notify/guarded_call.h"

#include <windows.h>

#include "phoneapi.h"

namespace phoneapi {
namespace {

// The C++ half of the guard; it cannot share a function with __try.
uint32_t InvokeCatchingExceptions(GuardedBody body, void* context) {
  try {
    body(context);
    return RC_OK;
  } catch (uint32_t code) {
    return code;
  } catch (...) {
    return RC_UNEXPECTED_EXCEPTION;
  }
}

}  // namespace

// Thin outer frame: faults and foreign exceptions are caught here.
uint32_t CallGuarded(GuardedBody body, void* context) {
  __try {
    return InvokeCatchingExceptions(body, context);
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    return RC_UNEXPECTED_EXCEPTION;
  }
}

}  // namespace phoneapi
