// The watcher thread of a binding: waits for its stop event and for the system-wide
// unload and reload requests, and carries them out under the binding's lock.
#include <memory>

#include "binding/service_binding.h"
#include "binding/service_requests.h"

namespace phoneapi {

namespace {

// What a new watcher thread receives; the thread owns all of it.
struct WatcherStart {
  ServiceBinding* binding;
  HANDLE stopEvent;  // the thread's own duplicate of the binding's stop event
  HMODULE pinnedModule;  // keeps this code loaded until the thread has ended
};

// Opens a request event by name, or creates it when no process has yet.
HANDLE OpenOrCreateRequestEvent(const char* name) {
  HANDLE event = ::OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
  if (event == nullptr) event = ::CreateEventA(nullptr, TRUE, FALSE, name);
  return event;
}

// The loop of the watcher; returns when stopped or when the requests cannot be waited on.
void WatchServiceRequests(ServiceBinding& binding, HANDLE stopEvent, bool (*shouldRun)(ServiceBinding&),
                          void (*unload)(ServiceBinding&), void (*reload)(ServiceBinding&)) {
  UniqueHandle unloadRequest(OpenOrCreateRequestEvent(kUnloadRequestEventName));
  UniqueHandle reloadRequest(OpenOrCreateRequestEvent(kReloadRequestEventName));
  if (!unloadRequest || !reloadRequest) return;
  ::ResetEvent(unloadRequest.get());
  ::ResetEvent(reloadRequest.get());
  const HANDLE waitList[] = {stopEvent, unloadRequest.get(), reloadRequest.get()};
  while (shouldRun(binding)) {
    DWORD signalled = ::WaitForMultipleObjects(3, waitList, FALSE, INFINITE);
    if (signalled == WAIT_OBJECT_0) break;
    if (signalled == WAIT_OBJECT_0 + 1) {
      unload(binding);
      if (!::ResetEvent(unloadRequest.get())) break;
    } else if (signalled == WAIT_OBJECT_0 + 2) {
      reload(binding);
      if (!::ResetEvent(reloadRequest.get())) break;
    } else if (signalled == WAIT_FAILED) {
      break;
    }
  }
}

}  // namespace

// Thread body of a binding's watcher; ends with exit code 0 and drops its module pin last.
DWORD WINAPI BindingWatcher(void* startRecord) {
  HMODULE pinned = nullptr;
  {
    std::unique_ptr<WatcherStart> start(static_cast<WatcherStart*>(startRecord));
    pinned = start->pinnedModule;
    UniqueHandle stopEvent(start->stopEvent);
    WatchServiceRequests(
        *start->binding, stopEvent.get(),
        [](ServiceBinding& b) {
          auto guard = b.lock_.Acquire();
          return static_cast<bool>(b.watcherStopEvent_);
        },
        [](ServiceBinding& b) { b.WatcherUnload(); }, [](ServiceBinding& b) { b.WatcherReload(); });
  }
  if (pinned != nullptr) ::FreeLibraryAndExitThread(pinned, 0);
  return 0;
}

// Creates the stop event and starts a watcher thread. Runs under the binding's lock.
void ServiceBinding::StartWatcher() {
  UniqueHandle stopEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stopEvent) return;
  HANDLE threadStopEvent = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), stopEvent.get(), ::GetCurrentProcess(), &threadStopEvent, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    return;
  }
  HMODULE pinned = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&BindingWatcher), &pinned);
  auto start = std::make_unique<WatcherStart>(WatcherStart{this, threadStopEvent, pinned});
  UniqueHandle thread(::CreateThread(nullptr, 0, &BindingWatcher, start.get(), 0, nullptr));
  if (!thread) {
    UniqueHandle unusedStopEvent(threadStopEvent);
    UniqueModule unusedPin(pinned);
    return;
  }
  start.release();  // the thread owns it now
  watcherStopEvent_ = std::move(stopEvent);
  watcherThread_ = std::move(thread);
}

// Unload request: terminate and unload the library, keeping the reference count.
void ServiceBinding::WatcherUnload() {
  auto guard = lock_.Acquire();
  HMODULE module = module_.load();
  if (module == nullptr) return;
  FARPROC terminate = ::GetProcAddress(module, description_.terminateEntry);
  if (terminate == nullptr) return;
  UnloadModule(terminate, 0);
}

// Reload request: load and initialize the library again with the stored version, as an
// acquisition does (published only once initialized; unloaded again when Initialize
// fails). Only while the binding is held: a watcher that is being stopped by the last
// release must not load a library that nobody would unload.
void ServiceBinding::WatcherReload() {
  auto guard = lock_.Acquire();
  if (module_.load() != nullptr || referenceCount_ == 0) return;
  LoadAndInitialize(initializeVersion_, 0);
}

}  // namespace phoneapi
