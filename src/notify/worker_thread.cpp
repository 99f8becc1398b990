// The worker: its run shared with the thread, the thread's wait loop, CKelThread's start and
// stop, and the deadline a close's stops share.
#include "notify/worker_thread.h"

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <new>
#include <utility>

#include "base/com_apartment.h"
#include "base/deadline.h"
#include "base/fault_guard.h"
#include "base/pinned_thread.h"
#include "phoneapi.h"

namespace phoneapi {

// What one run of a worker thread shares with the CKelThread that started it: the two
// events it waits on, the stop request, the abandonment, and the task it runs. Reference
// counted between the two. A stop that does not wait for the thread (Stop(0), a stop made
// on a worker thread, or a stop whose time-out passed while the thread was inside a
// client's method) drops only the stopper's reference.
//
// A stop and an abandonment are two steps. A stop asks the worker to take no further
// record: the record in delivery still reaches every interface its delivery began with,
// while the stopper waits for it. An abandonment is the stopper's giving up (its time-out
// passed, or it may not wait at all): from then on the worker begins no further client
// method, also in the middle of a record.
//
// Written by the starting thread before the worker starts, except `stopRequested` and
// `abandoned`, which any stopping thread sets and the worker reads, and `inClientMethod`,
// which the worker sets and a stopper reads.
struct WorkerRun {
  std::shared_ptr<CKelThreadTask> task;
  // The only two events of a run: nothing in the system would signal a third, so a run
  // creates none (each event costs a kernel call to create and one to close on every open
  // and close of a handle).
  UniqueHandle stopEvent;  // ends the wait loop; lowest index, so seen before more work
  UniqueHandle workEvent;  // the queue may hold records
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> abandoned{false};
  std::atomic<bool> inClientMethod{false};
  std::atomic<long> references{1};

  // Asks the worker to end after the record in delivery: the flag first, then the event
  // that wakes its wait.
  void RequestStop() {
    stopRequested.store(true);
    if (stopEvent) ::SetEvent(stopEvent.get());
  }
  // Gives the worker up; true when it is inside a client's method now (a method that may
  // still run after the stopper has returned).
  bool Abandon() {
    abandoned.store(true);
    return inClientMethod.load();
  }
};

namespace {

thread_local WorkerRun* tlsCurrentRun = nullptr;

HANDLE NewManualResetEvent() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// Drops one reference; the last one closes the events and lets go of the task.
void ReleaseWorkerRun(WorkerRun* run) {
  if (run != nullptr && run->references.fetch_sub(1) == 1) delete run;
}

// The thread's own reference to its run, given back when the thread's body ends.
struct ThreadReference {
  WorkerRun* run;
  ~ThreadReference() { ReleaseWorkerRun(run); }
};

// The wait loop, without a time-out: the worker has nothing to do on its own schedule (no
// polling, no keep-alive), so a bounded wait would only cost wake-ups. It reads only its
// run's own handles and ends at the stop event or a failed wait or reset.
void WaitForWork(WorkerRun& run) {
  HANDLE handles[2] = {run.stopEvent.get(), run.workEvent.get()};
  for (;;) {
    DWORD index = 0;
    if (::CoWaitForMultipleHandles(0, INFINITE, 2, handles, &index) != S_OK || index != 1) break;
    if (!::ResetEvent(handles[1])) break;
    run.task->OnWorkEvent();
    if (run.stopRequested.load()) break;
  }
}

// The body of every worker thread: in a COM apartment of its own (client interfaces and
// service libraries are called from it), marked as the worker of its run, the wait loop
// under the guard (a fault that escapes the task ends the loop, not the process).
void RunWorker(ThreadReference& reference) {
  ComApartment com(COINIT_SPEED_OVER_MEMORY);
  tlsCurrentRun = reference.run;
  GuardedCall([&] { WaitForWork(*reference.run); });
  tlsCurrentRun = nullptr;
}

// Waits for the worker until `deadline`, abandons it when it has not ended by then, and
// gives back the stopper's reference. Never waits for the calling thread. True when the
// worker was left inside a client's method on another thread.
bool ReapWorker(StoppingWorker& worker, const Deadline& deadline) {
  bool leftRunning = false;
  if (worker.run != nullptr) {
    const bool other = worker.id != ::GetCurrentThreadId();
    const bool ended =
        other && worker.handle && ::WaitForSingleObject(worker.handle.get(), deadline.RemainingMs()) == WAIT_OBJECT_0;
    if (!ended) leftRunning = worker.run->Abandon() && other;
  }
  ReleaseWorkerRun(std::exchange(worker.run, nullptr));
  worker.handle.reset();
  return leftRunning;
}

// Gives the worker up at once and gives back the stopper's reference; true when it is
// inside a client's method on another thread.
bool AbandonWorker(StoppingWorker& worker) {
  const bool leftRunning = worker.run != nullptr && worker.run->Abandon() && worker.id != ::GetCurrentThreadId();
  ReleaseWorkerRun(std::exchange(worker.run, nullptr));
  worker.handle.reset();
  return leftRunning;
}

// The innermost stop deadline in force on the thread, null when none is.
thread_local SharedStopDeadline* tlsInnermostDeadline = nullptr;

}  // namespace

// ---- What a worker thread may ask of its worker ----

bool OnWorkerThread() { return tlsCurrentRun != nullptr; }

bool CurrentWorkerStopRequested() { return tlsCurrentRun != nullptr && tlsCurrentRun->stopRequested.load(); }

bool BeginClientMethod() {
  WorkerRun* run = tlsCurrentRun;
  if (run == nullptr) return true;
  run->inClientMethod.store(true);
  if (!run->abandoned.load()) return true;
  run->inClientMethod.store(false);
  return false;
}

void EndClientMethod() {
  if (WorkerRun* run = tlsCurrentRun) run->inClientMethod.store(false);
}

// ---- CKelThread ----

CKelThread::CKelThread(std::shared_ptr<CKelThreadTask> task) : task_(std::move(task)) {}

// Normally finds nothing to do: the owner has stopped the worker already.
CKelThread::~CKelThread() { Stop(kWorkerDestructorStopTimeoutMs); }

// Stops any previous worker without waiting, then creates the events and a new thread.
// Nothing is thrown: whatever keeps the thread from starting (its storage, its events, the
// thread itself) gives the catch-all code, which StartWorker does not pass on: the handle
// then opens without a worker.
uint32_t CKelThread::Start() {
  Stop(0);
  StoppingWorker started;
  started.run = new (std::nothrow) WorkerRun;
  if (WorkerRun* run = started.run) {
    run->task = task_;
    run->stopEvent.reset(NewManualResetEvent());
    run->workEvent.reset(NewManualResetEvent());
    // Without its wait handles a thread could only end at once; none is started then.
    std::unique_ptr<ThreadReference> reference;
    if (run->stopEvent && run->workEvent) reference.reset(new (std::nothrow) ThreadReference{run});
    if (reference) {
      run->references = 2;
      started.handle = StartPinnedThread<&RunWorker>(reference, &started.id);
      // Not started: the reference meant for the thread goes with `reference`.
    }
  }
  const bool running = static_cast<bool>(started.handle);
  {
    auto guard = stateLock_.Acquire();
    current_ = std::move(started);
  }
  return running ? RC_OK : RC_UNEXPECTED_EXCEPTION;
}

// Asks the worker to stop and waits as asked; a worker still inside a client's method
// when the time runs out is abandoned, never terminated. On a worker thread nothing is
// waited for; within a collecting deadline the waiting is the scope's.
uint32_t CKelThread::Stop(uint32_t timeoutMs) {
  return CatchAsResult([&]() -> uint32_t {
    StoppingWorker stopping;
    std::vector<StoppingWorker> retired;
    {
      auto guard = stateLock_.Acquire();
      stopping = std::move(current_);
      current_ = StoppingWorker{};
      if (timeoutMs != 0) retired.swap(retiring_);
    }
    if (stopping.run != nullptr) stopping.run->RequestStop();
    const bool onWorker = OnWorkerThread();
    if (timeoutMs == 0 && !onWorker && stopping.handle && stopping.id != ::GetCurrentThreadId()) {
      auto guard = stateLock_.Acquire();
      retiring_.push_back(std::move(stopping));
      return RC_OK;
    }
    bool leftRunning = false;
    if (onWorker) {
      // The worker may be waiting for the very notification this thread is in.
      leftRunning = AbandonWorker(stopping);
      for (StoppingWorker& worker : retired) leftRunning = AbandonWorker(worker) || leftRunning;
    } else if (SharedStopDeadline* scope = SharedStopDeadline::Collecting()) {
      auto handOver = [&](StoppingWorker& worker) {
        if (worker.run == nullptr) return;
        if (CatchAsResult([&] {
              scope->Collect(std::move(worker));
              return RC_OK;
            }) == RC_OK) {
          return;
        }
        // The scope cannot take it: waited for here, by the same deadline.
        leftRunning = ReapWorker(worker, SharedStopDeadline::WaitEnd(timeoutMs)) || leftRunning;
      };
      handOver(stopping);
      for (StoppingWorker& worker : retired) handOver(worker);
    } else {
      const Deadline deadline = SharedStopDeadline::WaitEnd(timeoutMs);
      leftRunning = ReapWorker(stopping, deadline);
      for (StoppingWorker& worker : retired) leftRunning = ReapWorker(worker, deadline) || leftRunning;
    }
    return leftRunning ? RC_NOTIFICATION_STILL_RUNNING : RC_OK;
  });
}

uint32_t CKelThread::WorkerThreadId() {
  auto guard = stateLock_.Acquire();
  return current_.handle ? current_.id : 0;
}

// Holding the state lock keeps Stop from letting go of the event between lookup and signal.
void CKelThread::SignalWork() {
  auto guard = stateLock_.Acquire();
  if (current_.run != nullptr && current_.run->workEvent) ::SetEvent(current_.run->workEvent.get());
}

// ---- SharedStopDeadline ----

// A nested scope keeps the earlier of the two deadlines.
SharedStopDeadline::SharedStopDeadline(uint32_t timeoutMs, Stops stops)
    : outer_(tlsInnermostDeadline), end_(WaitEnd(timeoutMs)), stops_(stops) {
  tlsInnermostDeadline = this;
}

SharedStopDeadline::~SharedStopDeadline() {
  for (StoppingWorker& worker : collected_) AbandonWorker(worker);
  tlsInnermostDeadline = outer_;
}


uint32_t SharedStopDeadline::WaitForStoppedWorkers() {
  bool leftRunning = false;
  for (StoppingWorker& worker : collected_) leftRunning = ReapWorker(worker, end_) || leftRunning;
  collected_.clear();
  return leftRunning ? RC_NOTIFICATION_STILL_RUNNING : RC_OK;
}

SharedStopDeadline* SharedStopDeadline::Collecting() {
  SharedStopDeadline* innermost = tlsInnermostDeadline;
  return innermost != nullptr && innermost->stops_ == Stops::kTogether ? innermost : nullptr;
}

void SharedStopDeadline::Collect(StoppingWorker&& worker) { collected_.push_back(std::move(worker)); }

Deadline SharedStopDeadline::WaitEnd(uint32_t timeoutMs) {
  const Deadline own(timeoutMs);
  return tlsInnermostDeadline != nullptr ? own.EarlierOf(tlsInnermostDeadline->end_) : own;
}

}  // namespace phoneapi
