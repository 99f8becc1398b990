#include "eventlog/reply_memory.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "base/fault_guard.h"
#include "base/pointer_check.h"

namespace phoneapi {
namespace {

// The copy itself, called through the guard (which keeps every load inside the guarded
// call, see base/out_of_line.h).
void CopyBytes(void* to, const void* from, size_t bytes) { std::memcpy(to, from, bytes); }

// The number of characters before the terminator.
size_t MeasureText(const wchar_t* text) { return std::wcslen(text); }

}  // namespace

// One guarded copy; a fault anywhere in the range gives false.
bool ReadReplyBytes(void* to, const void* from, size_t bytes) {
  if (bytes == 0) return true;
  if (!IsReadablePointer(from)) return false;
  return GuardedCall([&] {
           CopyBytes(to, from, bytes);
           return RC_OK;
         }) == RC_OK;
}

// Measured under the guard first, so a text running into unreadable memory faults
// before anything is allocated.
BSTR CopyReplyText(const wchar_t* text) {
  if (!IsReadablePointer(text)) return nullptr;
  size_t length = 0;
  const bool measured = GuardedCall([&] {
                          length = MeasureText(text);
                          return RC_OK;
                        }) == RC_OK;
  if (!measured || length > UINT32_MAX / sizeof(wchar_t) - 1) return nullptr;
  return ::SysAllocStringLen(text, static_cast<UINT>(length));
}

}  // namespace phoneapi
