#pragma once
// Run-time binding of one service library: located through the registry, loaded,
// initialized, reference-counted, terminated and unloaded, with a watcher thread that
// answers the system-wide unload and reload requests of other processes.
//
// Typical usage (a handler's constructor and destructor, a device lookup):
//   DxifBinding().AcquireBinding(kMessageLibraryVersion, 0);  // whatever it returns, release once later
//   ...  dxif::DXIFAPI_SendMessage(link, &record, 0);   // a wrapper of entry_points.h
//   DxifBinding().ReleaseBinding(0);
//
// Balance rule: every AcquireBinding is matched by exactly one ReleaseBinding, also when
// the acquisition failed (the count stays raised on failure). The first acquisition
// loads and initializes the library and joins the process's watcher (request_watcher.h),
// starting it if no other binding runs it; the last release terminates and unloads the
// library and leaves the watcher, which stops when no binding is served any more.
//
// Threading: AcquireBinding and ReleaseBinding run on client threads, the watcher on its
// own thread; one lock per binding serializes them and the watcher's unload and reload,
// so that the count, the module and the served flag change together. The lock is not
// held while the watcher is being stopped (the watcher may be waiting for it).
//
// Calls into the library (CallEntryPoint, used by the generated wrappers) take no lock.
// They are admitted through a counter of calls inside the library: unloading first
// clears the module, so every call that starts afterwards answers 0x80100004 at once,
// and then waits until the calls already inside have returned before the library's
// Terminate runs and the module is freed. A call that blocks inside the library
// therefore delays the unload (and, meanwhile, acquisitions and releases of the same
// binding), never the other way round.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "base/locks.h"
#include "base/win_handles.h"
#include "phoneapi.h"

namespace phoneapi {

// The fixed part of a binding: where its library is found and how it is started.
struct ServiceDescription {
  const char* registryValue;    // value under HKLM\SOFTWARE\Tandemy\API\ naming the file
  const char* defaultFileName;  // loaded when the registered path is missing or fails
  const char* initializeEntry;
  const char* terminateEntry;
  // Whether loading the library starts the process's watcher when it is not running. The
  // message libraries do: a handle holds them for as long as it is open. The
  // device-management library does not: a lookup holds it for a few milliseconds and lets
  // go of it then, which is what an unload request asks for; a thread started and
  // stopped around every lookup with no handle open would double the cost of such an
  // open. It is served by a watcher that runs for another binding all the same.
  bool startsWatcher;
};

// Hands an entry point's address to a generated wrapper, typed by the arguments passed.
struct EntryInvoker {
  FARPROC entry;
  template <typename... Args>
  uint32_t operator()(Args... args) const {
    return reinterpret_cast<uint32_t (*)(Args...)>(entry)(args...);
  }
};

// The interface version every handler asks of the DXIF and Kel libraries when it
// acquires their binding. Handlers do not examine the acquisition's result: a library
// that could not be loaded or initialized stays unbound, so the handler's Open fails
// with the link's own result (0x80100004 for a library that is not loaded), and the
// count stays raised all the same, so the handler's destructor releases it exactly once.
inline constexpr uint32_t kMessageLibraryVersion = 10;

class ServiceBinding {
 public:
  explicit constexpr ServiceBinding(const ServiceDescription& description) : description_(description) {}
  ServiceBinding(const ServiceBinding&) = delete;
  ServiceBinding& operator=(const ServiceBinding&) = delete;

  // Counts an acquisition; loads and initializes the library if it is not loaded.
  uint32_t AcquireBinding(uint32_t version, uintptr_t reserved);
  // Counts a release; the last one terminates and unloads the library.
  uint32_t ReleaseBinding(uintptr_t argument);

  // Room for the addresses of the entry points of the largest of the three libraries.
  static constexpr uint32_t kEntrySlots = 24;

  // Calls the named entry point through `invoke` if the library is loaded and has it:
  // 0x80100004 when not loaded, 0x80100101 when the entry point is missing. The module
  // cannot be freed while the call runs. The address is looked up by name on the first
  // call after the library was loaded and kept in `slot` until it is unloaded: a loaded
  // module's exports do not change, and the lookup (the loader's lock and a search of the
  // export names) was a quarter of what the library adds to a call. A missing entry
  // point is looked up again on every call.
  template <typename Invoke>
  uint32_t CallEntryPoint(const char* entryName, uint32_t slot, Invoke invoke);

  // Observers for tests and diagnostics; each is a snapshot.
  uint32_t ReferenceCount();
  bool IsLoaded() const { return module_.load() != nullptr; }
  // Whether the process's watcher serves this binding (answers requests for it).
  bool HasWatcher();

  // The watcher's steps for this binding, each under the binding's lock; nothing happens
  // unless the watcher serves the binding. Unload: terminate and unload the library,
  // keeping the count. Reload: load and initialize it again with the stored version.
  void WatcherUnload();
  void WatcherReload();

 private:
  uint32_t LoadServiceModule(UniqueModule& loaded);
  uint32_t LoadAndInitialize(uint32_t version, uintptr_t reserved);
  void UnloadModule(FARPROC terminate, uintptr_t argument);
  void WaitForCallsToLeave();

  HMODULE EnterCall();
  void LeaveCall();

  const ServiceDescription description_;
  SrwLock lock_;
  uint32_t referenceCount_ = 0;
  uint32_t initializeVersion_ = 0;
  // Joined the watcher when the library was loaded; left with the last release.
  bool servedByWatcher_ = false;

  // The call gate: `module_` is what wrappers read without the lock; `callsInside_`
  // counts wrapper calls between admission and return; `drained_` is signalled by the
  // last call to leave while an unload waits (`unloading_`).
  std::atomic<HMODULE> module_{nullptr};
  std::atomic<long> callsInside_{0};
  std::atomic<bool> unloading_{false};
  std::atomic<HANDLE> drained_{nullptr};
  UniqueHandle drainedOwner_;
  // Entry-point addresses in the loaded module, by wrapper slot; null until looked up.
  // Cleared by UnloadModule once no call is inside, before the module is freed, so a call
  // admitted after a reload never finds an address of the library unloaded before.
  std::atomic<FARPROC> entries_[kEntrySlots] = {};
};

// Reads bit-field "Options" from the configuration key; 0 unless it is a REG_DWORD.
uint32_t ReadOptionsValue();

// The three process-wide bindings.
ServiceBinding& DeviceManagementBinding();
ServiceBinding& DxifBinding();
ServiceBinding& KelBinding();

template <typename Invoke>
uint32_t ServiceBinding::CallEntryPoint(const char* entryName, uint32_t slot, Invoke invoke) {
  // No C++ object with a destructor may live in this function: the __finally is what
  // lets a call out even when a processor fault inside the library unwinds through here.
  // The __try body only hands the wrapper's own arguments (nothing is read through a
  // pointer here) to the address GetProcAddress gave: the library's code is reached by a
  // real call, so a fault inside it is within the scope.
  HMODULE module = EnterCall();
  if (module == nullptr) {
    LeaveCall();
    return RC_SERVICE_NOT_LOADED;
  }
  FARPROC entry = slot < kEntrySlots ? entries_[slot].load(std::memory_order_acquire) : nullptr;
  if (entry == nullptr) {
    entry = ::GetProcAddress(module, entryName);
    if (entry == nullptr) {
      LeaveCall();
      return RC_ENTRY_POINT_MISSING;
    }
    if (slot < kEntrySlots) entries_[slot].store(entry, std::memory_order_release);
  }
  uint32_t result = 0;
  __try {
    result = invoke(EntryInvoker{entry});
  } __finally {
    LeaveCall();
  }
  return result;
}

}  // namespace phoneapi
