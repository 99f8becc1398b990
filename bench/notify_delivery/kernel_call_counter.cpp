#include "kernel_call_counter.h"

#include <objbase.h>

#include <atomic>
#include <cstring>

namespace bench {
namespace {

std::atomic<uint64_t> setEvents{0}, resetEvents{0}, waits{0};

decltype(&::SetEvent) originalSetEvent = &::SetEvent;
decltype(&::ResetEvent) originalResetEvent = &::ResetEvent;
decltype(&::WaitForSingleObject) originalWaitForSingleObject = &::WaitForSingleObject;
decltype(&::WaitForMultipleObjects) originalWaitForMultipleObjects = &::WaitForMultipleObjects;
decltype(&::CoWaitForMultipleHandles) originalCoWait = &::CoWaitForMultipleHandles;

BOOL WINAPI CountedSetEvent(HANDLE event) {
  ++setEvents;
  return originalSetEvent(event);
}
BOOL WINAPI CountedResetEvent(HANDLE event) {
  ++resetEvents;
  return originalResetEvent(event);
}
DWORD WINAPI CountedWaitForSingleObject(HANDLE object, DWORD timeoutMs) {
  ++waits;
  return originalWaitForSingleObject(object, timeoutMs);
}
DWORD WINAPI CountedWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD timeoutMs) {
  ++waits;
  return originalWaitForMultipleObjects(count, handles, all, timeoutMs);
}
HRESULT WINAPI CountedCoWait(DWORD flags, DWORD timeoutMs, ULONG count, LPHANDLE handles, LPDWORD index) {
  ++waits;
  return originalCoWait(flags, timeoutMs, count, handles, index);
}

struct Redirect {
  const char* name;
  void* shim;
  void** original;
  bool done;
};

// Walks this program's import descriptors and swaps the named entries.
int RedirectImports(Redirect* redirects, int count) {
  auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
  int redirected = 0;
  for (; descriptor->Name != 0; ++descriptor) {
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      for (int i = 0; i < count; ++i) {
        if (redirects[i].done || std::strcmp(reinterpret_cast<const char*>(byName->Name), redirects[i].name) != 0) continue;
        DWORD oldProtection = 0;
        ::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &oldProtection);
        *redirects[i].original = reinterpret_cast<void*>(slots->u1.Function);
        slots->u1.Function = reinterpret_cast<ULONG_PTR>(redirects[i].shim);
        ::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), oldProtection, &oldProtection);
        redirects[i].done = true;
        ++redirected;
      }
    }
  }
  return redirected;
}

}  // namespace

bool InstallKernelCallCounter() {
  Redirect redirects[] = {
      {"SetEvent", reinterpret_cast<void*>(&CountedSetEvent), reinterpret_cast<void**>(&originalSetEvent), false},
      {"ResetEvent", reinterpret_cast<void*>(&CountedResetEvent), reinterpret_cast<void**>(&originalResetEvent), false},
      {"WaitForSingleObject", reinterpret_cast<void*>(&CountedWaitForSingleObject),
       reinterpret_cast<void**>(&originalWaitForSingleObject), false},
      {"WaitForMultipleObjects", reinterpret_cast<void*>(&CountedWaitForMultipleObjects),
       reinterpret_cast<void**>(&originalWaitForMultipleObjects), false},
      {"CoWaitForMultipleHandles", reinterpret_cast<void*>(&CountedCoWait), reinterpret_cast<void**>(&originalCoWait),
       false},
  };
  const int wanted = 5;
  // WaitForMultipleObjects may be absent from the import table; the others must be there.
  const int found = RedirectImports(redirects, wanted);
  return found >= wanted - (redirects[3].done ? 0 : 1);
}

KernelCallCounts ReadKernelCallCounts() {
  KernelCallCounts counts;
  counts.setEvent = setEvents;
  counts.resetEvent = resetEvents;
  counts.waits = waits;
  return counts;
}

BOOL RealSetEvent(HANDLE event) { return originalSetEvent(event); }
DWORD RealWaitForSingleObject(HANDLE object, DWORD timeoutMs) { return originalWaitForSingleObject(object, timeoutMs); }

}  // namespace bench
