#include "base/client_memory.h"

#include <windows.h>
#include <oleauto.h>

#include <cstring>

#include "base/fault_guard.h"
#include "base/pointer_check.h"

namespace phoneapi {

size_t EntriesInsideArray(const void* array, size_t count, size_t entrySize) {
  HANDLE heap = ::GetProcessHeap();
  if (array == nullptr || entrySize == 0 || !::HeapValidate(heap, 0, array)) return count;
  const SIZE_T size = ::HeapSize(heap, 0, array);
  if (size == static_cast<SIZE_T>(-1)) return count;
  // Division rounds down, dropping a partly contained entry: a 100-byte block of 24-byte entries
  // cuts a count of 10 to 4.
  return count < size / entrySize ? count : size / entrySize;
}

// Without HEAP_GENERATE_EXCEPTIONS the heap reports exhaustion with null, so the call
// needs no guard (one per allocation of every stored log item).
void* HeapAllocZero(size_t size) { return ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, size); }

void ReleaseString(wchar_t* text) {
  GuardedCall([&] {
    if (IsReadablePointer(text)) ::SysFreeString(text);
    return RC_OK;
  });
}

void ReleaseBlock(void* block, bool wipe) {
  GuardedCall([&] {
    HANDLE heap = ::GetProcessHeap();
    if (block == nullptr || !::HeapValidate(heap, 0, block)) return RC_OK;
    if (wipe) {
      SIZE_T size = ::HeapSize(heap, 0, block);
      // Wiping must precede HeapFree; if the size cannot be had, the block is freed unwiped.
      if (size != static_cast<SIZE_T>(-1)) std::memset(block, 0, size);
    }
    ::HeapFree(heap, 0, block);
    return RC_OK;
  });
}

}  // namespace phoneapi
