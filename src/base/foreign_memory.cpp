#include "base/foreign_memory.h"

#include <cstdint>

#include "base/fault_guard.h"
#include "base/pointer_check.h"

namespace phoneapi {

bool ReadForeign(void* to, const void* from, size_t bytes) {
  if (!IsReadablePointer(from)) return false;
  // Byte by byte through volatile loads, so that no copy is inlined outside the guard.
  return GuardedCall([&] {
           const volatile uint8_t* source = static_cast<const volatile uint8_t*>(from);
           uint8_t* target = static_cast<uint8_t*>(to);
           for (size_t i = 0; i < bytes; ++i) target[i] = source[i];
         }) == RC_OK;
}

BSTR CopyString(const wchar_t* source) {
  if (!IsReadablePointer(source)) return nullptr;
  BSTR copy = nullptr;
  GuardedCall([&] {
    // Measured before anything is allocated, so a text that runs into unreadable memory
    // faults with nothing to release.
    const volatile wchar_t* cursor = source;
    UINT length = 0;
    while (cursor[length] != 0) ++length;
    copy = ::SysAllocStringLen(source, length);
  });
  return copy;
}

}  // namespace phoneapi
