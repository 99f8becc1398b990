#pragma once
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
//   for (...) CloseHandler(...);                                  // the close-all's closes
//   deadline.WaitForStoppedWorkers();                             // then one wait for all
#include <cstdint>
#include <vector>

#include "notify/worker_run.h"

namespace phoneapi {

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
  uint32_t RemainingMs() const { return Remaining(end_); }

  // Waits, until the deadline, for every worker collected so far to end; a worker that has
  // not ended by then is abandoned. RC_NOTIFICATION_STILL_RUNNING when one of them was left
  // inside a client's method, else RC_OK.
  uint32_t WaitForStoppedWorkers();

  // The innermost scope on this thread when it collects the workers of stops, or null.
  static SharedStopDeadline* Collecting();
  // Hands a worker whose stop was asked for to the scope, which waits for it later.
  void Collect(StoppingWorker&& worker);

  // The moment (GetTickCount64) by which a wait of `timeoutMs` that starts now ends on
  // this thread: now + timeoutMs, or the shared deadline when that comes first.
  static unsigned long long WaitEnd(uint32_t timeoutMs);
  // Milliseconds from now to `end`, 0 once it has passed.
  static uint32_t Remaining(unsigned long long end);

 private:
  SharedStopDeadline* const outer_;
  const unsigned long long end_;
  const Stops stops_;
  std::vector<StoppingWorker> collected_;
};

}  // namespace phoneapi
