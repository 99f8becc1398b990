#include "callcontrol/call_control_helpers.h"

#include <initializer_list>

#include "base/fault_guard.h"
#include "base/pointer_check.h"
#include "phoneapi.h"

namespace phoneapi {

bool LibraryNotReached(uint32_t result) { return result == RC_SERVICE_NOT_LOADED || result == RC_ENTRY_POINT_MISSING; }

void* HeapAllocZero(size_t size) {
  void* block = nullptr;
  // HEAP_GENERATE_EXCEPTIONS raises on exhaustion; the guard turns that into null.
  GuardedCall([&] {
    block = ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY | HEAP_GENERATE_EXCEPTIONS, size);
    return RC_OK;
  });
  return block;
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
    return RC_OK;
  });
  return copy;
}

// The masks go from low to high, so the last one found is the highest.
void StripCallIdFlags(uint8_t& callId, uint8_t& flags) {
  if (callId == 0) return;
  for (uint8_t mask : {0x10, 0x20, 0x40, 0x80}) {
    if (callId & mask) {
      callId = static_cast<uint8_t>(callId & ~mask);
      flags = mask;
    }
  }
}

// Bits 0x10 and 0x20 are the phone's own markings; 7 and 4 name the same type.
void NormalizeNumberType(uint8_t& numberType) {
  if (numberType == 0) return;
  numberType = static_cast<uint8_t>(numberType & ~0x30);
  if (numberType == 7) numberType = 4;
}

bool ReadForeign(void* to, const void* from, size_t bytes) {
  if (!IsReadablePointer(from)) return false;
  // Byte by byte through volatile loads, so that no copy is inlined outside the guard.
  return GuardedCall([&] {
    const volatile uint8_t* source = static_cast<const volatile uint8_t*>(from);
    uint8_t* target = static_cast<uint8_t*>(to);
    for (size_t i = 0; i < bytes; ++i) target[i] = source[i];
    return RC_OK;
  }) == RC_OK;
}

// Only a block the process heap recognises tells its size; anything else keeps its count.
size_t ReadableElements(const void* array, size_t elementSize, size_t count) {
  if (array == nullptr || elementSize == 0) return count;
  HANDLE heap = ::GetProcessHeap();
  if (!::HeapValidate(heap, 0, array)) return count;
  const SIZE_T bytes = ::HeapSize(heap, 0, array);
  if (bytes == static_cast<SIZE_T>(-1)) return count;
  const size_t held = bytes / elementSize;
  return held < count ? held : count;
}

}  // namespace phoneapi
