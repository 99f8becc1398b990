#pragma once
// Busy blocks of the heaps, where the library keeps the records and arrays it hands out and
// the simulator its replies: with the caller's handles idle, an operation that leaves one
// more behind has lost a block it allocated.
#include <windows.h>

namespace phonetest {

// Busy blocks of the process heap; -1 when it cannot be walked.
inline int HeapBusyBlocks() {
  HANDLE heap = ::GetProcessHeap();
  if (!::HeapLock(heap)) return -1;
  int busy = 0;
  PROCESS_HEAP_ENTRY entry = {};
  while (::HeapWalk(heap, &entry)) {
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++busy;
  }
  ::HeapUnlock(heap);
  return busy;
}

// Busy blocks of every heap of the process: the process heap and the C run time's own,
// where `new` places the library's notification records. -1 when a heap cannot be walked.
inline int BusyBlocksOfEveryHeap() {
  HANDLE heaps[64];
  const DWORD count = ::GetProcessHeaps(64, heaps);
  if (count == 0 || count > 64) return -1;
  int busy = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (!::HeapLock(heaps[i])) return -1;
    PROCESS_HEAP_ENTRY entry = {};
    while (::HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++busy;
    }
    ::HeapUnlock(heaps[i]);
  }
  return busy;
}

}  // namespace phonetest
