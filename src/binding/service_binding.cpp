#include "binding/service_binding.h"

#include "base/result.h"
#include "binding/configuration_key.h"
#include "binding/library_path.h"
#include "binding/request_watcher.h"

namespace phoneapi {

namespace {

// An unload that waits for calls inside the library looks at their count at least this
// often, should a wake-up be missed.
constexpr DWORD kDrainRecheckMilliseconds = 1000;

// The watcher is started only when "Options" does not turn it off.
bool WatcherAllowed() { return (ReadOptionsValue() & kOptionNoWatcher) == 0; }
// For a binding that only joins a watcher already running.
bool WatcherNotStarted() { return false; }

}  // namespace

// Reads "Options" from the configuration key; only a REG_DWORD counts, anything else is 0.
uint32_t ReadOptionsValue() {
  UniqueRegKey key;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigurationKeyA, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return 0;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  LSTATUS status = ::RegQueryValueExA(key.get(), "Options", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  if (status != ERROR_SUCCESS || type != REG_DWORD) return 0;
  return value;
}

// Loads the library from its registered path, falling back to the default file name,
// from safe folders only (library_path.h), into `loaded`; nothing is published to callers
// yet. Runs under the binding's lock.
uint32_t ServiceBinding::LoadServiceModule(UniqueModule& loaded) {
  loaded.reset(LoadServiceLibrary(description_.registryValue, description_.defaultFileName));
  return loaded ? RC_OK : RC_LIBRARY_NOT_FOUND;
}

// Loads the library and initializes it with `version`, and only then publishes the module
// to the wrappers: a call from another handle that races this one sees the library as not
// loaded (0x80100004) until its Initialize has returned, and never sees a library whose
// Initialize failed, which is unloaded again. A library without an Initialize entry point
// stays loaded and is published as it is. Runs under the binding's lock.
uint32_t ServiceBinding::LoadAndInitialize(uint32_t version, uintptr_t reserved) {
  UniqueModule loaded;
  RETURN_IF_NOT_OK(LoadServiceModule(loaded));
  FARPROC initialize = ::GetProcAddress(loaded.get(), description_.initializeEntry);
  if (initialize == nullptr) {
    loads_.fetch_add(1);
    module_.store(loaded.release());
    return RC_ENTRY_POINT_MISSING;
  }
  auto call = [&](EntryInvoker entry) { return entry(version, reserved); };
  const uint32_t initialized = InvokeGuarded(call, initialize);
  RETURN_IF_FAILED(initialized);  // `loaded` frees the library
  loads_.fetch_add(1);
  module_.store(loaded.release());
  return RC_OK;
}

// Counts an acquisition and, when the library is not loaded, loads and initializes it
// and has the process's watcher serve the binding. A binding that an unload request left
// counted is still served, so loading it again needs no new watcher. "Options" is read
// only when the watcher is to be started: a running watcher serves every binding.
uint32_t ServiceBinding::AcquireBinding(uint32_t version, uintptr_t reserved) {
  auto guard = lock_.Acquire();
  ++referenceCount_;
  // An unload request waiting for the calls inside decides whether the library stays: the
  // acquisition is counted and finds it as the request leaves it.
  if (module_.load() != nullptr || unloadWaiting_.load()) return RC_OK;
  initializeVersion_ = version;
  RETURN_IF_NOT_OK(LoadAndInitialize(version, reserved));
  if (!servedByWatcher_) {
    servedByWatcher_ = ProcessRequestWatcher().Hold(description_.startsWatcher ? &WatcherAllowed : &WatcherNotStarted);
  }
  return RC_OK;
}

// Counts a release; the last one terminates and unloads the library and leaves the
// watcher (outside the lock: leaving may wait for the watcher thread to end).
uint32_t ServiceBinding::ReleaseBinding(uintptr_t argument) {
  {
    auto guard = lock_.Acquire();
    if (referenceCount_ == 0) return RC_SERVICE_NOT_LOADED;
    if (--referenceCount_ > 0) return RC_OK;
    // Every call into the library is made by a holder of the binding, so none is inside
    // once the last one lets go: the wait below ends at once. While an unload request
    // waits, the module is the request's: it terminates the library once the calls have
    // left, or keeps it for a later release.
    if (HMODULE module = module_.load()) {
      UnloadModule(::GetProcAddress(module, description_.terminateEntry), argument);
    }
    if (referenceCount_ != 0 || !servedByWatcher_) return RC_OK;
    servedByWatcher_ = false;
  }
  ProcessRequestWatcher().Drop();
  return RC_OK;
}

// Clears the module so that no new call is admitted, waits for the calls inside, then
// terminates (when `terminate` was found) and frees the library. Runs under the lock.
void ServiceBinding::UnloadModule(FARPROC terminate, uintptr_t argument) {
  UniqueModule module(module_.exchange(nullptr));
  MakeDrainedEvent();
  WaitForCallsToLeave(Deadline::Never());
  for (std::atomic<FARPROC>& entry : entries_) entry.store(nullptr);
  if (terminate != nullptr) {
    auto call = [&](EntryInvoker entry) { return entry(argument); };
    InvokeGuarded(call, terminate);
  }
}

void ServiceBinding::MakeDrainedEvent() {
  if (drainedOwner_) return;
  drainedOwner_.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  drained_.store(drainedOwner_.get());
}

// Blocks until every wrapper call and exchange admitted before the module was cleared has
// returned, or the time is up; true when none is inside. The event is only read here, so
// the wait needs no lock.
bool ServiceBinding::WaitForCallsToLeave(const Deadline& deadline) {
  HANDLE drained = drained_.load();
  drainWaiting_.store(true);
  // The counter decides; the event only wakes the wait early. Should the event be
  // missing (its creation failed), the wait polls instead.
  WaitUntil(deadline, [&] { return callsInside_.load() == 0; }, [&](uint32_t leftMs) {
    const DWORD recheck = leftMs < kDrainRecheckMilliseconds ? leftMs : kDrainRecheckMilliseconds;
    if (drained != nullptr) ::WaitForSingleObject(drained, recheck);
    else ::Sleep(1);
  });
  drainWaiting_.store(false);
  return callsInside_.load() == 0;
}

// Unload request: terminate and unload the library, keeping the reference count. Calls
// and exchanges inside the library are waited for, up to the drain time-out, without the
// lock; the closes of handlers are still admitted to the library meanwhile (they are among
// the calls waited for). A request that the calls outlast is given up and the library
// stays loaded.
void ServiceBinding::WatcherUnload() {
  HMODULE module = nullptr;
  FARPROC terminate = nullptr;
  {
    auto guard = lock_.Acquire();
    if (!servedByWatcher_ || unloadWaiting_.load()) return;
    module = module_.load();
    if (module == nullptr) return;
    terminate = ::GetProcAddress(module, description_.terminateEntry);
    if (terminate == nullptr) return;
    MakeDrainedEvent();
    unloadWaiting_.store(true);
    // The close's way in is open before the ordinary one shuts, so a close never finds both
    // shut while the library is there.
    draining_.store(module);
    module_.store(nullptr);
  }
  const Deadline deadline(kUnloadDrainTimeoutMs);
  bool drained = WaitForCallsToLeave(deadline);
  if (drained) {
    // Closes that were admitted as the last call left are waited for too; a close coming
    // from now on waits for the outcome.
    draining_.store(nullptr);
    drained = WaitForCallsToLeave(deadline);
  }
  auto guard = lock_.Acquire();
  draining_.store(nullptr);
  if (drained) {
    UniqueModule unloaded(module);  // freed after its Terminate
    for (std::atomic<FARPROC>& entry : entries_) entry.store(nullptr);
    auto call = [&](EntryInvoker entry) { return entry(uintptr_t{0}); };
    InvokeGuarded(call, terminate);
  } else {
    module_.store(module);
  }
  unloadWaiting_.store(false);
  ::WakeAllConditionVariable(&unloadDecided_);
}

// Reload request: load and initialize the library again with the stored version, as an
// acquisition does (published only once initialized; unloaded again when Initialize
// fails). Only while the binding is held: a watcher that is being stopped by the last
// release must not load a library that nobody would unload.
void ServiceBinding::WatcherReload() {
  auto guard = lock_.Acquire();
  if (!servedByWatcher_ || module_.load() != nullptr || unloadWaiting_.load() || referenceCount_ == 0) return;
  LoadAndInitialize(initializeVersion_, 0);
}

// Reads the module, counts the call in, and reads it again: an unload that clears the gate
// either is seen by the second read (the call counts itself out and is refused) or sees
// the count and waits for the call. A call that finds the gate shut touches no counter, so
// the calls refused during an unload never keep it from seeing the library empty.
HMODULE ServiceBinding::CountInThrough(const std::atomic<HMODULE>& gate) {
  HMODULE module = gate.load();
  if (module == nullptr) return nullptr;
  callsInside_.fetch_add(1);
  if (gate.load() == module) return module;
  LeaveCall();
  return nullptr;
}

HMODULE ServiceBinding::EnterCall(bool& counted) {
  HMODULE module = CountInThrough(module_);
  counted = module != nullptr;
  return counted ? module : ServiceExchange::AdmittedOnThisThread(*this);
}

// Looks at the request's flag before the modules, because the outcome restores the module
// before it lowers the flag: a close that finds no request and no module finds the library
// unloaded.
HMODULE ServiceBinding::EnterClose(bool& counted) {
  const Deadline deadline(kUnloadDrainTimeoutMs);
  counted = false;
  for (;;) {
    const bool unloading = unloadWaiting_.load();
    HMODULE module = CountInThrough(module_);
    if (module == nullptr) module = CountInThrough(draining_);
    if (module != nullptr) {
      counted = true;
      return module;
    }
    if (HMODULE held = ServiceExchange::AdmittedOnThisThread(*this)) return held;
    // Between the drain's last look and its outcome: waits for the outcome.
    if (!unloading || !AwaitUnloadOutcome(deadline)) return nullptr;
  }
}

bool ServiceBinding::AwaitUnloadOutcome(const Deadline& deadline) {
  auto guard = lock_.Acquire();
  return guard.WaitUntil(unloadDecided_, deadline, [&] {
    return !unloadWaiting_.load() || module_.load() != nullptr || draining_.load() != nullptr;
  });
}

// Ends a wrapper call; the last one out wakes an unload waiting for it.
void ServiceBinding::LeaveCall() {
  if (callsInside_.fetch_sub(1) == 1 && drainWaiting_.load()) {
    if (HANDLE drained = drained_.load()) ::SetEvent(drained);
  }
}

namespace {
// The innermost exchange open on this thread.
thread_local ServiceExchange* tlsInnermostExchange = nullptr;
}  // namespace

ServiceExchange::ServiceExchange(ServiceBinding& binding, Admission admission)
    : binding_(binding),
      module_(admission == Admission::kClose ? binding.EnterClose(counted_) : binding.EnterCall(counted_)),
      outer_(tlsInnermostExchange) {
  tlsInnermostExchange = this;
}

ServiceExchange::~ServiceExchange() {
  if (!Undone()) End();
}

void ServiceExchange::Undo() { End(); }

void ServiceExchange::End() {
  tlsInnermostExchange = outer_;
  if (counted_) binding_.LeaveCall();
}

HMODULE ServiceExchange::AdmittedOnThisThread(const ServiceBinding& binding) {
  for (ServiceExchange* exchange = tlsInnermostExchange; exchange != nullptr; exchange = exchange->outer_) {
    if (&exchange->binding_ == &binding && exchange->module_ != nullptr) return exchange->module_;
  }
  return nullptr;
}

// Snapshot of the count, taken under the lock.
uint32_t ServiceBinding::ReferenceCount() {
  auto guard = lock_.Acquire();
  return referenceCount_;
}

// Whether the process's watcher serves the binding now.
bool ServiceBinding::HasWatcher() {
  auto guard = lock_.Acquire();
  return servedByWatcher_;
}

namespace {

constexpr ServiceDescription kDeviceManagement{"OVMAPI64", "QenAPI64.dll", "OVMAPI_Initialize", "OVMAPI_Terminate",
                                               false};
constexpr ServiceDescription kDxif{"DXIFAPI", "TDMY_DXIFAPI.dll", "DXIFAPI_Initialize", "DXIFAPI_Terminate", true};
constexpr ServiceDescription kKel{"KelAPI64", "KelAPI64.dll", "KelAPI_Initialize", "KelAPI_Terminate", true};

ServiceBinding gDeviceManagement(kDeviceManagement);
ServiceBinding gDxif(kDxif);
ServiceBinding gKel(kKel);

// A request applies to every binding; each acts only while the watcher serves it.
void CarryOutForEveryBinding(ServiceRequest request) {
  for (ServiceBinding* binding : {&gDeviceManagement, &gDxif, &gKel}) {
    if (request == ServiceRequest::kUnload) binding->WatcherUnload();
    else binding->WatcherReload();
  }
}

RequestWatcher gWatcher(&CarryOutForEveryBinding);  // constant-initialized at load, like the bindings

}  // namespace

// The three process-wide bindings, constant-initialized at load.
ServiceBinding& DeviceManagementBinding() { return gDeviceManagement; }
ServiceBinding& DxifBinding() { return gDxif; }
ServiceBinding& KelBinding() { return gKel; }
RequestWatcher& ProcessRequestWatcher() { return gWatcher; }

}  // namespace phoneapi
