#pragma once
// The worker of the notification channel: CKelThread, the owner of the worker threads that
// run a shared task, and SharedStopDeadline, the one deadline the stops of a close share.
// What the worker is to the rest of the channel (who owns what, the threads, what a stop
// and an abandon do) is stated in notification_channel.h; this header gives its own API.
//
// Typical usage (through CKelNotification<T>, whose task is its record queue):
//   CKelThread worker(queue);      // the task, shared by reference with every thread
//   worker.Start();                // one thread, two events (stop and work)
//   worker.SignalWork();           // the thread runs queue->OnWorkEvent()
//   worker.Stop(kWorkerStopTimeoutMs);
//
// Each thread has a run of its own, a block it shares by reference with its CKelThread:
// its two events, the stop request, the abandonment, whether it is inside a client's
// method, and its reference to the task. The thread also holds the library's module
// loaded until it has ended (StartPinnedThread, base/pinned_thread.h). A stop drops the
// CKelThread's reference; the thread keeps its own until it ends, so it never waits on a
// handle closed under it and never returns into freed memory.
//
// Threading contract of CKelThread:
// - Start and Stop are called by the thread that opens or closes the owner.
// - A Stop made on any worker thread of the library (a client closing a handle, its own or
//   another, from inside a notification) never waits: a worker may be waiting for that
//   very notification. It abandons the worker at once.
// - Within a collecting SharedStopDeadline (the close-all), a Stop that would wait hands
//   the worker to that scope instead, which waits for all of them together.
// - A thread told to stop without waiting (Stop(0), a Start on a running object) is still
//   waited for by the next Stop that waits, so that once such a Stop has returned no
//   thread of the object is delivering, but for one it had to abandon.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/deadline.h"
#include "base/locks.h"
#include "base/win_handles.h"

namespace phoneapi {

// A handle's close stops its worker within this time; an unregistration waits at most this
// long for a call to the interface in progress.
inline constexpr uint32_t kWorkerStopTimeoutMs = 30000;
// The destructors' stop, normally finding the worker stopped already.
inline constexpr uint32_t kWorkerDestructorStopTimeoutMs = 5000;

// What a worker thread runs each time its work event is signalled. A task is an object of
// its own, shared by reference between the CKelThread that starts workers for it and every
// thread running it; it is never the starting object itself, so a worker still inside a
// client's method when its owner is destroyed returns into a task that is still there.
class CKelThreadTask {
 public:
  virtual ~CKelThreadTask() = default;
  // On the worker, after the work event was reset; a stop is seen between two calls.
  virtual void OnWorkEvent() = 0;
};

// One run of a worker thread (defined in worker_thread.cpp).
struct WorkerRun;

// A worker thread whose stop was asked for, with the stopper's reference to its run.
struct StoppingWorker {
  UniqueHandle handle;
  uint32_t id = 0;
  WorkerRun* run = nullptr;
};

class CKelThread {
 public:
  explicit CKelThread(std::shared_ptr<CKelThreadTask> task);
  virtual ~CKelThread();
  CKelThread(const CKelThread&) = delete;
  CKelThread& operator=(const CKelThread&) = delete;

  // Starts a new worker thread running the task (a running one is told to stop first,
  // without waiting); 0, or 0x80100010 when the thread or its events cannot be had.
  uint32_t Start();
  // Stops the worker: it takes no further record; 0 = do not wait; otherwise waits up to
  // `timeoutMs`, then abandons it (see the contract for the stops that do not wait). 0,
  // RC_NOTIFICATION_STILL_RUNNING when the worker it stopped was left inside a client's
  // method on another thread, or 0x80100010 when the stop itself failed.
  uint32_t Stop(uint32_t timeoutMs);

  // Identifier of the running worker thread, 0 when idle.
  uint32_t WorkerThreadId();

 protected:
  // Wakes the running worker for more work; nothing when no worker runs.
  void SignalWork();

 private:
  const std::shared_ptr<CKelThreadTask> task_;
  SrwLock stateLock_;  // guards the fields below for Start, Stop and SignalWork
  StoppingWorker current_;
  // Threads told to stop without being waited for; the next Stop that waits reaps them.
  std::vector<StoppingWorker> retiring_;
};

// What code running on a worker thread of the library may ask of its worker. On any other
// thread: false, and a delivery made there runs to its end.
bool OnWorkerThread();
// Whether the calling worker's stop was asked for: no further record is to be taken.
bool CurrentWorkerStopRequested();
// Around each client method a delivery calls. Begin marks the calling worker inside a
// client's method and gives false, the mark taken back, when its run is abandoned: the
// method is then not to be called. The mark is made before the abandonment is read, and a
// stopper abandons before it reads the mark, so either the worker sees the abandonment or
// the stopper sees the method. On any other thread Begin gives true and marks nothing.
bool BeginClientMethod();
void EndClientMethod();

// One deadline for every wait of a close, and for a close that covers many handles, one
// wait for all of their workers.
//
// A handle's close may wait for its worker (a client's method still running) and for the
// calls still inside it, each up to the worker's stop time-out; within the scope of a
// SharedStopDeadline every such wait on this thread ends by one common deadline.
//
// The close-all of a last Terminate closes every handle of a family. Its scope collects
// the workers (Stops::kTogether): each close asks its worker to stop and hands it to the
// scope instead of waiting for it, and the close-all then waits for all of them at once
// (WaitForStoppedWorkers). Every worker so has the whole time-out, from the moment all of
// them were asked, to end its record, and the close-all lasts at most one time-out, where
// one deadline shared by waits made one after another would leave the later workers no
// time at all.
//
// Typical usage:
//   SharedStopDeadline deadline(kWorkerStopTimeoutMs);            // one handle's close
//   SharedStopDeadline deadline(kWorkerStopTimeoutMs, SharedStopDeadline::Stops::kTogether);
//   for (...) set.Close(...);                                     // the close-all's closes
//   deadline.WaitForStoppedWorkers();                             // then one wait for all
class SharedStopDeadline {
 public:
  // How the stops asked for within the scope are waited for.
  enum class Stops {
    kEach,      // by each stop itself, until the deadline
    kTogether,  // by the scope, in WaitForStoppedWorkers
  };

  explicit SharedStopDeadline(uint32_t timeoutMs, Stops stops = Stops::kEach);
  // Workers collected and not waited for are given up (nothing waits in a destructor).
  ~SharedStopDeadline();
  SharedStopDeadline(const SharedStopDeadline&) = delete;
  SharedStopDeadline& operator=(const SharedStopDeadline&) = delete;

  // Milliseconds left until this scope's deadline (the earlier of its own and an outer
  // one), 0 once it has passed.
  uint32_t RemainingMs() const { return end_.RemainingMs(); }

  // Waits, until the deadline, for every worker collected so far to end; a worker that has
  // not ended by then is abandoned. RC_NOTIFICATION_STILL_RUNNING when one of them was left
  // inside a client's method, else RC_OK.
  uint32_t WaitForStoppedWorkers();

  // The innermost scope on this thread when it collects the workers of stops, or null.
  static SharedStopDeadline* Collecting();
  // Hands a worker whose stop was asked for to the scope, which waits for it later.
  // Throws std::bad_alloc when the list cannot grow; the worker then stays the caller's.
  void Collect(StoppingWorker&& worker);

  // When a wait of `timeoutMs` that starts now ends on this thread: `timeoutMs` from now,
  // or the shared deadline when that comes first.
  static Deadline WaitEnd(uint32_t timeoutMs);

 private:
  SharedStopDeadline* const outer_;
  const Deadline end_;
  const Stops stops_;
  std::vector<StoppingWorker> collected_;
};

}  // namespace phoneapi
