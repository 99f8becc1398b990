#pragma once
// The body that a worker thread runs: the wait loop over its run's events, and the work
// done when the work event is signalled (OnWorkEvent, given by the derived task).
//
// A task is an object of its own, shared by reference between the object that starts
// workers for it and every thread running it; it is never the starting object itself.
// So a worker that is still inside a client's method when its owner is destroyed (its
// stop time-out passed) returns into a task that is still there.
#include <cstdint>

#include "notify/worker_thread_task.h"

namespace phoneapi {

class WorkerTask : public CKelThreadTask {
 public:
  uint32_t OnThreadStart(uint32_t threadId) override;
  uint32_t OnThreadEnd(uint32_t threadId) override;
  // The wait loop: until the stop event, or a failed wait or reset, runs OnWorkEvent for
  // each signal of the work event. The stop event has the lowest index, so a stop is seen
  // before any further work.
  uint32_t Run(uint32_t threadId) override;
  // Nothing signals a second event and every wait is unbounded: both do nothing.
  uint32_t OnSecondEvent(uint32_t threadId) override;
  uint32_t OnWaitTimeout(uint32_t threadId) override;
};

}  // namespace phoneapi
