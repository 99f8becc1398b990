// The process's watcher thread: waits for its stop event and for the system-wide unload and
// reload requests, and has each request carried out for every binding.
#include "binding/request_watcher.h"

#include <memory>
#include <new>

#include "base/pinned_thread.h"

namespace phoneapi {

namespace {

// How long a Drop waits for the thread to end before it lets go of it.
constexpr DWORD kWatcherStopMilliseconds = 1000;

// What a new watcher thread receives; the thread owns all of it.
struct WatcherStart {
  UniqueHandle stopEvent;         // the thread's own duplicate of the watcher's stop event
  ServiceRequestEvents requests;  // opened before the thread was started
  RequestWatcher::CarryOut carryOut;
};

// The loop of the watcher; returns when stopped or when the requests cannot be waited on.
void WatchServiceRequests(WatcherStart& start) {
  for (;;) {
    const ServiceRequest request = start.requests.Next(start.stopEvent.get());
    if (request != ServiceRequest::kUnload && request != ServiceRequest::kReload) break;
    start.carryOut(request);
    if (!start.requests.Done(request)) break;
  }
}

}  // namespace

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
  // Not thrown: a watcher that cannot be started leaves the binding working without one.
  UniqueHandle threadOwnStopEvent(threadStopEvent);
  std::unique_ptr<WatcherStart> start(
      new (std::nothrow) WatcherStart{std::move(threadOwnStopEvent), std::move(requests), carryOut_});
  UniqueHandle thread = StartPinnedThread<&WatchServiceRequests>(start);
  if (!thread) return false;
  stopEvent_ = std::move(stopEvent);
  thread_ = std::move(thread);
  return true;
}

}  // namespace phoneapi
