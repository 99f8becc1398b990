#pragma once
// Counts the kernel-object operations this program makes, by redirecting its own import
// table entries for them to counting shims. The library is linked into the program, so its
// calls are counted too; the benchmark's own bookkeeping calls the saved originals.
#include <windows.h>

#include <cstdint>

namespace bench {

struct KernelCallCounts {
  uint64_t setEvent = 0;
  uint64_t resetEvent = 0;
  uint64_t waits = 0;  // WaitForSingleObject, WaitForMultipleObjects, CoWaitForMultipleHandles
  uint64_t Total() const { return setEvent + resetEvent + waits; }
};

// Installs the shims once; false when an entry was not found in the import table.
bool InstallKernelCallCounter();
KernelCallCounts ReadKernelCallCounts();

// The original entry points, uncounted.
BOOL RealSetEvent(HANDLE event);
DWORD RealWaitForSingleObject(HANDLE object, DWORD timeoutMs);

}  // namespace bench
