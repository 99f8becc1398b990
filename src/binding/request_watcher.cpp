// The process's watcher thread: waits for its stop event and for the system-wide unload and
// reload requests, and carries the requests out for every binding, each under its lock.
#include "binding/request_watcher.h"

#include <memory>
#include <new>

#include "binding/request_events.h"
#include "binding/service_binding.h"

namespace phoneapi {

namespace {

// How long a Drop waits for the thread to end before it lets go of it.
constexpr DWORD kWatcherStopMilliseconds = 1000;

// What a new watcher thread receives; the thread owns all of it.
struct WatcherStart {
  HANDLE stopEvent;               // the thread's own duplicate of the watcher's stop event
  HMODULE pinnedModule;           // keeps this code loaded until the thread has ended
  ServiceRequestEvents requests;  // opened before the thread was started
};

// The loop of the watcher; returns when stopped or when the requests cannot be waited on.
void WatchServiceRequests(HANDLE stopEvent, ServiceRequestEvents& requests) {
  // A request applies to every binding; each acts only while the watcher serves it.
  ServiceBinding* const kBindings[] = {&DeviceManagementBinding(), &DxifBinding(), &KelBinding()};
  for (;;) {
    const ServiceRequest request = requests.Next(stopEvent);
    if (request == ServiceRequest::kUnload) {
      for (ServiceBinding* binding : kBindings) binding->WatcherUnload();
    } else if (request == ServiceRequest::kReload) {
      for (ServiceBinding* binding : kBindings) binding->WatcherReload();
    } else {
      break;
    }
    if (!requests.Done(request)) break;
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
    WatchServiceRequests(stopEvent.get(), start->requests);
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

// Opens the request events, creates the stop event and starts the thread; a watcher that
// cannot open the events is not started, and the bindings see none. Requests signalled
// before are dropped here, not on the thread: one signalled once Hold has returned is
// never lost. Runs under the watcher's lock.
bool RequestWatcher::Start() {
  ServiceRequestEvents requests;
  if (!requests.Open()) return false;
  requests.ClearPending();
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
  std::unique_ptr<WatcherStart> start(new (std::nothrow) WatcherStart{threadStopEvent, pinned, std::move(requests)});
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
