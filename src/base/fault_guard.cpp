#include "base/fault_guard.h"

#include <windows.h>

#include "base/fault_undo.h"
#include "base/out_of_line.h"

namespace phoneapi {
namespace {

// The inner steps: the body under the C++ catch.
uint32_t RunCatching(GuardedBody body, void* context) {
  return CatchAsResult([&] { return body(context); });
}

}  // namespace

// The outer shell: processor faults and foreign exceptions become the catch-all code,
// after the releases that the fault skipped (made by the filter, see fault_undo.h). The
// __try guards one call made through OutOfLine, so that a fault anywhere in the steps is
// inside its scope.
uint32_t RunGuarded(GuardedBody body, void* context) {
  FaultUndo* const mark = FaultUndo::Innermost();
  __try {
    return OutOfLine(&RunCatching)(body, context);
  } __except (FaultUndo::UndoAboveAndHandle(mark)) {
    return RC_UNEXPECTED_EXCEPTION;
  }
}

}  // namespace phoneapi
