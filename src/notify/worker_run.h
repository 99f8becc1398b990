#pragma once
// What one run of a worker thread shares with the object that started it: the two events
// it waits on, the stop request, the abandonment, and the task it runs.
//
// The block is reference counted between the starting object and the thread. A stop that
// does not wait for the thread (Stop(0), a stop made on a worker thread, or a stop whose
// time-out passed while the thread was inside a client's method) drops only the object's
// reference: the thread keeps the events and the task until it ends by itself, so it never
// waits on a handle that was closed under it and never returns into freed memory.
//
// A stop and an abandonment are two steps. A stop asks the worker to take no further
// record: the record in delivery still reaches every interface its delivery began with,
// while the stopper waits for it. An abandonment is the stopper's giving up (its time-out
// passed, or it may not wait at all): from then on the worker begins no further client
// method, also in the middle of a record.
//
// Threading: written by the starting thread before the worker starts, except
// `stopRequested` and `abandoned`, which any stopping thread sets and the worker reads,
// and `inClientMethod`, which the worker sets and a stopper reads.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/win_handles.h"
#include "notify/worker_task.h"

namespace phoneapi {

struct WorkerRun {
  std::shared_ptr<WorkerTask> task;
  // The only two events of a run. The task interface keeps its slot for a second event
  // (OnSecondEvent), but nothing in the system would signal one, nor a ping/pong liveness
  // pair, so a run creates neither: each event costs a kernel call to create and one to
  // close on every open and close of a handle.
  UniqueHandle stopEvent;  // ends the wait loop; lowest index, so seen before more work
  UniqueHandle workEvent;  // the queue may hold records
  // Set before the stop event is signalled: the worker takes no further record.
  std::atomic<bool> stopRequested{false};
  // Set when the stopper gives the worker up: it calls no further client method.
  std::atomic<bool> abandoned{false};
  // True while the worker is inside a client's method (see BeginClientMethod).
  std::atomic<bool> inClientMethod{false};
  std::atomic<long> references{1};

  // Asks the worker to end after the record in delivery: the flag first, then the event
  // that wakes its wait.
  void RequestStop();
  // Gives the worker up; true when it is inside a client's method now (a method that may
  // still run after the stopper has returned).
  bool Abandon();
};

// Drops one reference; the last one closes the events and lets go of the task.
void ReleaseWorkerRun(WorkerRun* run);

// The run of the calling worker thread, or null on any other thread.
WorkerRun* CurrentWorkerRun();
void SetCurrentWorkerRun(WorkerRun* run);

// On a worker whose stop was asked for: no further record is to be taken. False on any
// other thread (a delivery made there runs to its end).
bool CurrentWorkerStopRequested();

// Around each client method a delivery calls. Begin marks the calling worker inside a
// client's method and gives false, the mark taken back, when its run is abandoned: the
// method is then not to be called. The mark is made before the abandonment is read, and a
// stopper abandons before it reads the mark, so either the worker sees the abandonment or
// the stopper sees the method. On any other thread Begin gives true and marks nothing.
bool BeginClientMethod();
void EndClientMethod();

// A worker thread whose stop was asked for, with the stopper's reference to its run.
struct StoppingWorker {
  UniqueHandle handle;
  uint32_t id = 0;
  WorkerRun* run = nullptr;
};

// Waits for the worker until `deadline` (GetTickCount64), abandons it when it has not
// ended by then, and gives back the stopper's reference. Never waits for the calling
// thread. True when the worker was left inside a client's method on another thread.
bool ReapWorker(StoppingWorker& worker, unsigned long long deadline);
// Gives the worker up at once and gives back the stopper's reference; true when it is
// inside a client's method on another thread.
bool AbandonWorker(StoppingWorker& worker);

}  // namespace phoneapi
