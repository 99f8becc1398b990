#pragma once
// Counts the kernel-object operations this program makes, read off the counting thunks of
// its import table (bench/support/import_call_counter.h). The library is linked into the
// program, so its calls are counted too; the benchmark's own bookkeeping calls the
// originals, looked up past the import table.
#include <windows.h>

#include <cstdint>

namespace bench {

struct KernelCallCounts {
  uint64_t setEvent = 0;
  uint64_t resetEvent = 0;
  uint64_t waits = 0;  // WaitForSingleObject, WaitForMultipleObjects, CoWaitForMultipleHandles
  uint64_t Total() const { return setEvent + resetEvent + waits; }
};

// Installs the counting thunks, once; false when an entry was not found in the import table.
bool InstallKernelCallCounter();
KernelCallCounts ReadKernelCallCounts();

// The original entry points, uncounted.
BOOL RealSetEvent(HANDLE event);
DWORD RealWaitForSingleObject(HANDLE object, DWORD timeoutMs);

}  // namespace bench
