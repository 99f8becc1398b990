#pragma once
// The owner of a worker thread that runs a shared task.
//
// Typical usage (through CKelNotification<T>, whose task is its record queue):
//   worker.Start();        // one thread, two events; a running thread is told to stop first
//   ...                    // the thread runs the task's OnWorkEvent for each work signal
//   worker.Stop(30000);    // signal, wait up to 30 s; handles closed
//
// A stop never kills a thread. A worker that has not ended when the time-out passes (it is
// inside a client's method that does not return) is abandoned: it calls no further client
// method, keeps its own reference to its events and to the task, and ends by itself once
// the method returns. The thread also holds the library's module loaded until it has
// ended, so the method may return even after the client has unloaded the library.
//
// Threading contract:
// - Start and Stop are called by the thread that opens or closes the owner; Stop may also
//   be called on the worker itself (a client closing its handle from a notification): it
//   then asks the worker to end once the current delivery returns, and does not wait.
// - A thread told to stop without waiting (Stop(0), a Start on a running object) is still
//   waited for by the next Stop that waits, so that once such a Stop has returned no
//   thread of the object is delivering, but for one it had to abandon.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/locks.h"
#include "base/win_handles.h"
#include "notify/worker_task.h"
#include "notify/worker_time_outs.h"

namespace phoneapi {

struct WorkerRun;

class CKelThread {
 public:
  explicit CKelThread(std::shared_ptr<WorkerTask> task);
  virtual ~CKelThread();
  CKelThread(const CKelThread&) = delete;
  CKelThread& operator=(const CKelThread&) = delete;

  // Starts a new worker thread running the task; 0 or 0x80100010.
  uint32_t Start();
  // Stops the worker: 0 = do not wait; otherwise waits up to `timeoutMs`, then abandons it.
  uint32_t Stop(uint32_t timeoutMs);

  // Identifier of the running worker thread, 0 when idle.
  uint32_t WorkerThreadId();

 protected:
  // Wakes the running worker for more work; nothing when no worker runs.
  void SignalWork();

 private:
  // One started thread with the object's reference to its run.
  struct WorkerThread {
    UniqueHandle handle;
    uint32_t id = 0;
    WorkerRun* run = nullptr;
  };

  // Waits for a stopped worker until `deadline` (never for the calling thread) and gives
  // back the object's reference to its run, whether the thread ended or was abandoned.
  static void Reap(WorkerThread& worker, unsigned long long deadline);

  const std::shared_ptr<WorkerTask> task_;
  SrwLock stateLock_;  // guards the fields below for Start, Stop and SignalWork
  WorkerThread current_;
  // Threads told to stop without being waited for; the next Stop that waits reaps them.
  std::vector<WorkerThread> retiring_;
};

}  // namespace phoneapi
