#pragma once
// The owner of a worker thread that runs a shared task.
//
// Typical usage (through CKelNotification<T>, whose task is its record queue):
//   worker.Start();        // one thread, two events; a running thread is told to stop first
//   ...                    // the thread runs the task's OnWorkEvent for each work signal
//   worker.Stop(30000);    // signal, wait up to 30 s; handles closed
//
// A stop never kills a thread. It asks the worker to take no further record and waits for
// it: the record in delivery still reaches the interfaces its delivery began with. A
// worker that has not ended when the time-out passes (it is inside a client's method that
// does not return) is abandoned: it calls no further client method, keeps its own
// reference to its events and to the task, and ends by itself once the method returns.
// The thread also holds the library's module loaded until it has ended, so the method may
// return even after the client has unloaded the library.
//
// Threading contract:
// - Start and Stop are called by the thread that opens or closes the owner.
// - A Stop made on any worker thread of the library (a client closing a handle, its own or
//   another, from inside a notification) never waits: a worker may be waiting for that
//   very notification. It abandons the worker at once, which then calls no further client
//   method and ends once its current one returns.
// - Within a collecting SharedStopDeadline (the close-all), a Stop that would wait hands
//   the worker to that scope instead, which waits for all of them together.
// - A thread told to stop without waiting (Stop(0), a Start on a running object) is still
//   waited for by the next Stop that waits, so that once such a Stop has returned no
//   thread of the object is delivering, but for one it had to abandon.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/locks.h"
#include "base/win_handles.h"
#include "notify/worker_run.h"
#include "notify/worker_task.h"
#include "notify/worker_time_outs.h"

namespace phoneapi {

class CKelThread {
 public:
  explicit CKelThread(std::shared_ptr<WorkerTask> task);
  virtual ~CKelThread();
  CKelThread(const CKelThread&) = delete;
  CKelThread& operator=(const CKelThread&) = delete;

  // Starts a new worker thread running the task; 0 or 0x80100010.
  uint32_t Start();
  // Stops the worker: 0 = do not wait; otherwise waits up to `timeoutMs`, then abandons it
  // (see the threading contract for the stops that do not wait). 0, or
  // RC_NOTIFICATION_STILL_RUNNING when the worker it stopped was left inside a client's
  // method on another thread, or 0x80100010 when the stop itself failed.
  uint32_t Stop(uint32_t timeoutMs);

  // Identifier of the running worker thread, 0 when idle.
  uint32_t WorkerThreadId();

 protected:
  // Wakes the running worker for more work; nothing when no worker runs.
  void SignalWork();

 private:
  // One started thread with the object's reference to its run.
  using WorkerThread = StoppingWorker;

  const std::shared_ptr<WorkerTask> task_;
  SrwLock stateLock_;  // guards the fields below for Start, Stop and SignalWork
  WorkerThread current_;
  // Threads told to stop without being waited for; the next Stop that waits reaps them.
  std::vector<WorkerThread> retiring_;
};

}  // namespace phoneapi
