#include "kernel_call_counter.h"

#include <objbase.h>

#include <cstring>

#include "import_call_counter.h"

namespace bench {
namespace {

// Every import of this program counted (the library is linked in, so its calls are too).
ImportCallCounter& Counter() {
  static ImportCallCounter counter;
  return counter;
}

// The kernel-object operation an import is, by its name after the module's "!".
bool Is(const ImportCount& count, const char* name) {
  const size_t bang = count.name.find('!');
  return bang != std::string::npos && std::strcmp(count.name.c_str() + bang + 1, name) == 0;
}

// The originals, looked up past the import table so that the benchmark's own bookkeeping
// is not counted.
decltype(&::SetEvent) realSetEvent = &::SetEvent;
decltype(&::WaitForSingleObject) realWaitForSingleObject = &::WaitForSingleObject;

}  // namespace

bool InstallKernelCallCounter() {
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  realSetEvent = reinterpret_cast<decltype(&::SetEvent)>(reinterpret_cast<void*>(::GetProcAddress(kernel, "SetEvent")));
  realWaitForSingleObject = reinterpret_cast<decltype(&::WaitForSingleObject)>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "WaitForSingleObject")));
  if (realSetEvent == nullptr || realWaitForSingleObject == nullptr) return false;
  if (!Counter().Install(::GetModuleHandleW(nullptr))) return false;
  // SetEvent, ResetEvent and CoWaitForMultipleHandles must be imported for the counts to
  // mean anything; WaitForMultipleObjects may be absent.
  int found = 0;
  for (const ImportCount& count : Counter().Snapshot()) {
    found += Is(count, "SetEvent") || Is(count, "ResetEvent") || Is(count, "CoWaitForMultipleHandles");
  }
  return found >= 3;
}

KernelCallCounts ReadKernelCallCounts() {
  KernelCallCounts counts;
  for (const ImportCount& count : Counter().Snapshot()) {
    if (Is(count, "SetEvent")) counts.setEvent += count.calls;
    if (Is(count, "ResetEvent")) counts.resetEvent += count.calls;
    if (Is(count, "WaitForSingleObject") || Is(count, "WaitForMultipleObjects") || Is(count, "CoWaitForMultipleHandles")) {
      counts.waits += count.calls;
    }
  }
  return counts;
}

BOOL RealSetEvent(HANDLE event) { return realSetEvent(event); }
DWORD RealWaitForSingleObject(HANDLE object, DWORD timeoutMs) { return realWaitForSingleObject(object, timeoutMs); }

}  // namespace bench
