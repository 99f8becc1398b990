#pragma once
// A worker thread with its events and wait loop.
//
// Typical usage (through CKelNotification<T>, which adds the record queue):
//   worker.Start();        // one thread, two events; a running thread is told to stop first
//   ...                    // the thread runs OnWorkEvent each time the work event is signalled
//   worker.Stop(30000);    // signal, wait up to 30 s, terminate after that; handles closed
//
// A thread told to stop without waiting (Stop(0)) is still waited for by the next Stop
// that waits, so the object never goes while one of its threads may run inside it.
//
// Threading contract:
// - Start and Stop are called by the thread that opens or closes the owner; they may also
//   be called on the worker itself (a client closing its handle from a notification). Stop
//   on the worker never waits for or terminates the calling thread: it asks the wait loop
//   to end as soon as the current dispatch returns.
// - The wait loop reports the lowest signalled index first, so a stop request is seen
//   before any further work.
// - A Stop that does not wait leaves the thread its own reference to the events (see
//   WorkerRun), so the thread ends cleanly on its own.
#include <cstdint>
#include <vector>

#include "base/locks.h"
#include "base/win_handles.h"
#include "notify/worker_thread_task.h"

namespace phoneapi {

struct WorkerRun;

class CKelThread : public CKelThreadTask {
 public:
  static constexpr uint32_t kDestructorStopTimeout = 5000;

  CKelThread();
  ~CKelThread() override;
  CKelThread(const CKelThread&) = delete;
  CKelThread& operator=(const CKelThread&) = delete;

  // Starts a new worker thread running this object's operations; 0 or 0x80100010.
  uint32_t Start();
  // Stops the worker: 0 = do not wait; otherwise waits up to `timeoutMs`, then terminates.
  uint32_t Stop(uint32_t timeoutMs);

  uint32_t OnThreadStart(uint32_t threadId) override;
  uint32_t OnThreadEnd(uint32_t threadId) override;
  uint32_t Run(uint32_t threadId) override;
  uint32_t OnWorkEvent(uint32_t threadId) override;
  uint32_t OnSecondEvent(uint32_t threadId) override;
  uint32_t OnWaitTimeout(uint32_t threadId) override;

  // Identifier of the running worker thread, 0 when idle.
  uint32_t WorkerThreadId();

 protected:
  // Wakes the running worker for more work; nothing when no worker runs.
  void SignalWork();
  // The identifier of a worker that the last Stop had to terminate, once; 0 if none.
  uint32_t TakeTerminatedWorkerId();

 private:
  // One started thread with the object's reference to its run.
  struct WorkerThread {
    UniqueHandle handle;
    uint32_t id = 0;
    WorkerRun* run = nullptr;
  };

  // Waits for a stopped worker up to the time-out (never for the calling thread),
  // terminates it after that, and gives back the object's reference to its run.
  void Reap(WorkerThread& worker, uint32_t timeoutMs);
  // Terminates a worker that outlived its stop time-out and reclaims its reference.
  void TerminateWorker(WorkerThread& worker);

  CriticalSection stateLock_;  // guards the fields below for Start, Stop and SignalWork
  WorkerRun* run_ = nullptr;   // the events of the current run; null when idle
  UniqueHandle thread_;
  uint32_t threadId_ = 0;
  // Every wait is unbounded: the worker has nothing to do on its own schedule (no polling,
  // no keep-alive), so OnWaitTimeout never runs; a bounded wait would only cost wake-ups.
  uint32_t waitTimeout_ = 0xFFFFFFFF;
  CKelThreadTask* task_ = nullptr;
  uint32_t terminatedThreadId_ = 0;
  // Threads told to stop without being waited for (Stop(0), a Start on a running object):
  // they may still be finishing a delivery inside this object, so the next Stop that
  // waits, at the latest the destructor's, waits for them too.
  std::vector<WorkerThread> retiring_;
};

}  // namespace phoneapi
