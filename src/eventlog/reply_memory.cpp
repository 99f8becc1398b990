#include "eventlog/reply_memory.h"

#include <cstdint>

#include "base/fault_guard.h"
#include "base/pointer_check.h"

namespace phoneapi {
namespace {

// Byte by byte through volatile loads, so the compiler keeps every read inside the
// guarded call and none is widened past the last byte asked for.
void CopyBytes(void* to, const void* from, size_t bytes) {
  const volatile uint8_t* source = static_cast<const volatile uint8_t*>(from);
  uint8_t* target = static_cast<uint8_t*>(to);
  for (size_t i = 0; i < bytes; ++i) target[i] = source[i];
}

// The number of characters before the terminator.
size_t MeasureText(const wchar_t* text) {
  const volatile wchar_t* cursor = text;
  size_t length = 0;
  while (cursor[length] != 0) ++length;
  return length;
}

}  // namespace

bool ReadReplyBytes(void* to, const void* from, size_t bytes) {
  if (bytes == 0) return true;
  if (!IsReadablePointer(from)) return false;
  return GuardedCall([&] {
           CopyBytes(to, from, bytes);
           return RC_OK;
         }) == RC_OK;
}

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
