#pragma once
// Busy blocks of the process heap, where the library keeps the records and arrays it hands
// out and the simulator its replies: with the caller's handles idle, an operation that
// leaves one more behind has lost a block it allocated. -1 when the heap cannot be walked.
#include <windows.h>

namespace phonetest {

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

}  // namespace phonetest
