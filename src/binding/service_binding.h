#pragma once
// Run-time binding of one service library: located through the registry, loaded,
// initialized, reference-counted, terminated and unloaded, with a watcher thread that
// answers the system-wide unload and reload requests of other processes.
//
// Typical usage (through a BindingHold, binding_hold.h, which owns one acquisition):
//   BindingHold binding(DxifBinding(), kMessageLibraryVersion);   // whatever it returns
//   ...  dxif::DXIFAPI_SendMessage(link, &record, 0);             // a wrapper of entry_points.h
//   // the hold's destructor releases the binding once
//
// Balance rule: every AcquireBinding is matched by exactly one ReleaseBinding, also when
// the acquisition failed (the count stays raised on failure); a BindingHold makes both. The first acquisition
// loads and initializes the library and joins the process's watcher (request_watcher.h),
// starting it if no other binding runs it; the last release terminates and unloads the
// library and leaves the watcher, which stops when no binding is served any more.
//
// Threading: AcquireBinding and ReleaseBinding run on client threads, the watcher on its
// own thread; one lock per binding serializes them and the watcher's unload and reload,
// so that the count, the module and the served flag change together. The lock is never
// held while an unload request waits for the calls inside the library, nor while the
// watcher is being stopped (the watcher may be waiting for it): opens and closes of other
// handles go on meanwhile.
//
// Calls into the library (CallEntryPoint, used by the generated wrappers) take no lock.
// They are admitted through a counter of calls inside the library: unloading first
// clears the module, so every call that starts afterwards answers 0x80100004 at once,
// and then waits until the calls already inside have returned before the library's
// Terminate runs and the module is freed. An exchange (ServiceExchange: a request and the
// release of its reply) counts as one call from its start to its end, and the calls made
// on its thread inside it still reach the library it started with, so that an unload
// request arriving between a reply and its release waits for the release: every reply goes
// back to the library that made it. A call or exchange that stays inside the library
// delays an unload request for at most kUnloadDrainTimeoutMs, after which that request is
// given up and the library stays loaded.
//
// A handler's close is the one exception to the refusal: while an unload request waits for
// the calls inside, the library still holds the handler's callback interface and link,
// and may go on holding them should the request be given up. So the close's calls (the
// unregistration, the unsubscription, the link's close) are admitted to the library being
// unloaded, as one more call it waits for (ServiceExchange::Admission::kClose); a close
// that comes as the unload is being decided waits for the outcome: a library terminated
// holds nothing of the handler any more, a library kept loaded serves the close as before.
// An acquisition during the wait is counted and finds the library as the unload leaves it
// (its calls answer 0x80100004 meanwhile).
//
// A processor fault or an exception inside the library's own code ends that call with
// 0x80100010 at the wrapper: the caller goes on as after any failed call (releases what it
// allocated, gives back its counts), and nothing of the fault travels further.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "base/deadline.h"
#include "base/fault_undo.h"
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
    return reinterpret_cast<uint32_t (*)(Args...)>(reinterpret_cast<void*>(entry))(args...);
  }
};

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
  // 0x80100004 when not loaded, 0x80100101 when the entry point is missing, 0x80100010
  // when the library faulted or threw. The module cannot be freed while the call runs.
  // `reached`, when given, says whether the entry point was called at all. The address is
  // looked up by name on the first call after the library was loaded and kept in `slot`
  // (below kEntrySlots, entry_points.h checks every slot) until it is unloaded: a loaded
  // module's exports do not change, and the lookup takes the loader's lock and searches
  // the export names on every call otherwise. A missing entry point is looked up again
  // on every call.
  template <typename Invoke>
  uint32_t CallEntryPoint(const char* entryName, uint32_t slot, Invoke invoke, bool* reached = nullptr);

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

  // How long an unload request waits for the calls and exchanges inside the library.
  static constexpr DWORD kUnloadDrainTimeoutMs = 30000;

  // Whether an unload request is waiting for the calls inside the library now (for tests
  // and diagnostics).
  bool IsUnloading() const { return unloadWaiting_.load(); }

  // How many times the library has been loaded and published to the wrappers: a library
  // loaded again after an unload is a new instance, which holds nothing that the one
  // before held. Stable while an exchange of this binding is open on the calling thread.
  uint32_t Loads() const { return loads_.load(); }

 private:
  friend class ServiceExchange;

  uint32_t LoadServiceModule(UniqueModule& loaded);
  uint32_t LoadAndInitialize(uint32_t version, uintptr_t reserved);
  // The last release: clears the module, waits for the calls inside, then terminates and
  // frees the library. Runs under the lock.
  void UnloadModule(FARPROC terminate, uintptr_t argument);
  // Blocks until no call is inside the library, or `deadline` has passed; true when none
  // is inside.
  bool WaitForCallsToLeave(const Deadline& deadline);
  // Under the lock: the event by which the last call out wakes a drain.
  void MakeDrainedEvent();

  // Admits a call: the module it may call, or null. `counted` says whether it was counted
  // in (and LeaveCall must follow); a call inside an exchange of this thread reaches that
  // exchange's library, which the exchange holds, and is not counted again.
  HMODULE EnterCall(bool& counted);
  // The same for a handler's close: admitted to the module, or to the one an unload
  // request is draining; waits for the outcome of an unload that is being decided.
  HMODULE EnterClose(bool& counted);
  // Counts a call in while `gate` holds a module: the module, or null (nothing counted).
  HMODULE CountInThrough(const std::atomic<HMODULE>& gate);
  // Waits until the unload request in progress has been decided or a module admits
  // closes again; false when `deadline` passed first.
  bool AwaitUnloadOutcome(const Deadline& deadline);
  void LeaveCall();
  // Runs one call of the library's code; a fault or exception inside it gives 0x80100010.
  template <typename Invoke>
  static uint32_t InvokeGuarded(Invoke& invoke, FARPROC entry);

  const ServiceDescription description_;
  SrwLock lock_;
  uint32_t referenceCount_ = 0;
  uint32_t initializeVersion_ = 0;
  // Joined the watcher when the library was loaded; left with the last release.
  bool servedByWatcher_ = false;

  // The call gate: `module_` is what wrappers read without the lock; `draining_` the
  // module an unload request is waiting to unload, to which a close is still admitted;
  // `callsInside_` counts wrapper calls between admission and return; `drained_` is
  // signalled by the last call to leave while an unload waits (`drainWaiting_`).
  // `unloadWaiting_` marks an unload request from its start to its outcome (changed under
  // the lock); `unloadDecided_` wakes the closes waiting for that outcome.
  std::atomic<HMODULE> module_{nullptr};
  std::atomic<uint32_t> loads_{0};
  std::atomic<HMODULE> draining_{nullptr};
  std::atomic<long> callsInside_{0};
  std::atomic<bool> drainWaiting_{false};
  std::atomic<bool> unloadWaiting_{false};
  CONDITION_VARIABLE unloadDecided_ = CONDITION_VARIABLE_INIT;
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

// The one watcher of the process (request_watcher.h), which carries each request out for
// the three bindings.
class RequestWatcher;
RequestWatcher& ProcessRequestWatcher();

// Holds the library of `binding` for a request and the release of its reply: counted as
// one call from construction to destruction (see the threading notes above). Nothing is
// held when the library is not loaded at the start; the calls inside then answer
// 0x80100004 as any other call would. Exchanges may nest.
//
// Typical usage (a handler's operation, and a handler's close):
//   ServiceExchange exchange(DxifBinding());
//   link_.Send(&message.header);  ...  link_.Free(&message.header);
//   ServiceExchange close(DxifBinding(), ServiceExchange::Admission::kClose);
//   link_.Detach(this);  link_.Close();
//
// A processor fault that skips the destructor (a client record that cannot be written)
// still ends the exchange: the guard that catches the fault does (see base/fault_undo.h).
class [[nodiscard]] ServiceExchange final : public FaultUndo {
 public:
  enum class Admission {
    kLoaded,  // only while the library is loaded and no unload request drains it
    kClose,   // a handler's close: also while an unload request drains the library
  };

  explicit ServiceExchange(ServiceBinding& binding, Admission admission = Admission::kLoaded);
  ~ServiceExchange();
  ServiceExchange(const ServiceExchange&) = delete;
  ServiceExchange& operator=(const ServiceExchange&) = delete;

  // Whether the library was admitted at the start (its calls reach it).
  bool Admitted() const { return module_ != nullptr; }

  // The module admitted for `binding` by an exchange open on the calling thread, or null.
  static HMODULE AdmittedOnThisThread(const ServiceBinding& binding);

 private:
  void Undo() override;
  void End();

  ServiceBinding& binding_;
  bool counted_ = false;  // counted in by the binding (not nested in an exchange of its own)
  HMODULE module_;
  ServiceExchange* outer_;  // the exchange open on this thread before this one
};

template <typename Invoke>
uint32_t ServiceBinding::InvokeGuarded(Invoke& invoke, FARPROC entry) {
  // No C++ object with a destructor lives here: the __except path runs no destructors.
  // The __try body only hands the wrapper's own arguments (nothing is read through a
  // pointer here) to the address GetProcAddress gave: the library's code is reached by a
  // real call, so a fault inside it is within the scope.
  __try {
    return invoke(EntryInvoker{entry});
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    return RC_UNEXPECTED_EXCEPTION;
  }
}

template <typename Invoke>
uint32_t ServiceBinding::CallEntryPoint(const char* entryName, uint32_t slot, Invoke invoke, bool* reached) {
  if (reached != nullptr) *reached = false;
  bool counted = false;
  HMODULE module = EnterCall(counted);
  if (module == nullptr) return RC_SERVICE_NOT_LOADED;
  FARPROC entry = entries_[slot].load(std::memory_order_acquire);
  if (entry == nullptr) {
    entry = ::GetProcAddress(module, entryName);
    if (entry == nullptr) {
      if (counted) LeaveCall();
      return RC_ENTRY_POINT_MISSING;
    }
    entries_[slot].store(entry, std::memory_order_release);
  }
  if (reached != nullptr) *reached = true;
  const uint32_t result = InvokeGuarded(invoke, entry);
  if (counted) LeaveCall();
  return result;
}

}  // namespace phoneapi
