#pragma once
// What one run of a worker thread shares with the object that started it: the two events
// it waits on, the stop request, and the task it runs.
//
// The block is reference counted between the starting object and the thread. A stop that
// does not wait for the thread (Stop(0), a stop on the worker itself, or a stop whose
// time-out passed while the thread was inside a client's method) drops only the object's
// reference: the thread keeps the events and the task until it ends by itself, so it never
// waits on a handle that was closed under it and never returns into freed memory.
//
// Threading: written by the starting thread before the worker starts, except
// `stopRequested`, which any stopping thread sets and the worker reads.
#include <atomic>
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
  // Set before the stop event is signalled: the worker calls no further client method of
  // this run once it sees it, also between the interfaces of one record.
  std::atomic<bool> stopRequested{false};
  std::atomic<long> references{1};

  // Asks the worker to end: the flag first, then the event that wakes its wait.
  void RequestStop();
};

// Drops one reference; the last one closes the events and lets go of the task.
void ReleaseWorkerRun(WorkerRun* run);

// The run of the calling worker thread, or null on any other thread.
WorkerRun* CurrentWorkerRun();
void SetCurrentWorkerRun(WorkerRun* run);

// On a worker whose stop was asked for: nothing more is to be delivered. False on any
// other thread (a delivery made there runs to its end).
bool CurrentWorkerStopRequested();

}  // namespace phoneapi
