// The process's watcher thread: waits for its stop event and for the system-wide unload and
// reload requests, and carries the requests out for every binding, each under its lock.
#include "binding/request_watcher.h"

#include <memory>
#include <new>

#include "binding/service_binding.h"
#include "binding/service_requests.h"

namespace phoneapi {

namespace {

// How long a Drop waits for the thread to end before it lets go of it.
constexpr DWORD kWatcherStopMilliseconds = 1000;

// What a new watcher thread receives; the thread owns all of it.
struct WatcherStart {
  HANDLE stopEvent;      // the thread's own duplicate of the watcher's stop event
  HMODULE pinnedModule;  // keeps this code loaded until the thread has ended
};

// Opens a request event by name, or creates it when no process has yet.
HANDLE OpenOrCreateRequestEvent(const char* name) {
  HANDLE event = ::OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
  if (event == nullptr) event = ::CreateEventA(nullptr, TRUE, FALSE, name);
  return event;
}

// The loop of the watcher; returns when stopped or when the requests cannot be waited on.
void WatchServiceRequests(HANDLE stopEvent) {
  UniqueHandle unloadRequest(OpenOrCreateRequestEvent(kUnloadRequestEventName));
  UniqueHandle reloadRequest(OpenOrCreateRequestEvent(kReloadRequestEventName));
  if (!unloadRequest || !reloadRequest) return;
  ::ResetEvent(unloadRequest.get());
  ::ResetEvent(reloadRequest.get());
  const HANDLE waitList[] = {stopEvent, unloadRequest.get(), reloadRequest.get()};
  // A request applies to every binding; each acts only while the watcher serves it.
  ServiceBinding* const kBindings[] = {&DeviceManagementBinding(), &DxifBinding(), &KelBinding()};
  for (;;) {
    const DWORD signalled = ::WaitForMultipleObjects(3, waitList, FALSE, INFINITE);
    if (signalled == WAIT_OBJECT_0) break;
    if (signalled == WAIT_OBJECT_0 + 1) {
      for (ServiceBinding* binding : kBindings) binding->WatcherUnload();
      if (!::ResetEvent(unloadRequest.get())) break;
    } else if (signalled == WAIT_OBJECT_0 + 2) {
      for (ServiceBinding* binding : kBindings) binding->WatcherReload();
      if (!::ResetEvent(reloadRequest.get())) break;
    } else if (signalled == WAIT_FAILED) {
      break;
    }
  }
}

}  // namespace

// Thread body of the watcher; ends with exit code 0 and drops its module pin last.
DWORD WINAPI BindingWatcher(void* startRecord) {
  HMODULE pinned = nullptr;
  {
    std::unique_ptr<WatcherStart> start(static_cast<WatcherStart*>(startRecord));
    pinned = start->pinnedModule;
    UniqueHandle stopEvent(start->stopEvent);
    WatchServiceRequests(stopEvent.get());
  }
  if (pinned != nullptr) ::FreeLibraryAndExitThread(pinned, 0);
  return 0;
}

bool RequestWatcher::Hold(bool (*mayStart)()) {
  auto guard = lock_.Acquire();
  if (!thread_ && (!mayStart() || !Start())) return false;
  ++served_;
  return true;
}

void RequestWatcher::Drop() {
  UniqueHandle stopEvent;
  UniqueHandle thread;
  {
    auto guard = lock_.Acquire();
    if (served_ == 0 || --served_ != 0) return;
    stopEvent = std::move(stopEvent_);
    thread = std::move(thread_);
  }
  // A thread still busy after the wait finds its own copy of the stop event signalled.
  if (!thread) return;
  ::SetEvent(stopEvent.get());
  ::WaitForSingleObject(thread.get(), kWatcherStopMilliseconds);
}

bool RequestWatcher::IsRunning() {
  auto guard = lock_.Acquire();
  return static_cast<bool>(thread_);
}

// Creates the stop event and starts the thread. Runs under the watcher's lock.
bool RequestWatcher::Start() {
  UniqueHandle stopEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stopEvent) return false;
  HANDLE threadStopEvent = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), stopEvent.get(), ::GetCurrentProcess(), &threadStopEvent, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    return false;
  }
  HMODULE pinned = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&BindingWatcher), &pinned);
  // Not thrown: a watcher that cannot be started leaves the binding working without one.
  std::unique_ptr<WatcherStart> start(new (std::nothrow) WatcherStart{threadStopEvent, pinned});
  UniqueHandle thread;
  if (start) thread.reset(::CreateThread(nullptr, 0, &BindingWatcher, start.get(), 0, nullptr));
  if (!thread) {
    UniqueHandle unusedStopEvent(threadStopEvent);
    UniqueModule unusedPin(pinned);
    return false;
  }
  start.release();  // the thread owns it now
  stopEvent_ = std::move(stopEvent);
  thread_ = std::move(thread);
  return true;
}

namespace {
RequestWatcher gWatcher;  // constant-initialized at load, like the bindings
}  // namespace

RequestWatcher& ProcessRequestWatcher() { return gWatcher; }

}  // namespace phoneapi
