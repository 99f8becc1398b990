#pragma once
// One deadline for every wait of a close that covers many handles.
//
// Each handle's close may wait for its worker (a client's method still running) and for
// the calls still inside it, each up to the worker's stop time-out. The close-all of a
// last Terminate closes every handle of a family in turn: with each wait on its own clock,
// a client whose methods all wait for the terminating thread would wait that time-out once
// per handle. Within the scope of a SharedStopDeadline, every such wait on this thread ends
// by one common deadline instead.
//
// Typical usage (the close-all):
//   SharedStopDeadline deadline(kWorkerStopTimeoutMs);
//   for (...) CloseAndDestroyHandler(...);   // their waits all end by the same moment
#include <cstdint>

namespace phoneapi {

class SharedStopDeadline {
 public:
  explicit SharedStopDeadline(uint32_t timeoutMs);
  ~SharedStopDeadline();
  SharedStopDeadline(const SharedStopDeadline&) = delete;
  SharedStopDeadline& operator=(const SharedStopDeadline&) = delete;

  // Milliseconds left until this scope's deadline (the earlier of its own and an outer
  // one), 0 once it has passed.
  uint32_t RemainingMs() const { return Remaining(end_); }

  // The moment (GetTickCount64) by which a wait of `timeoutMs` that starts now ends on
  // this thread: now + timeoutMs, or the shared deadline when that comes first.
  static unsigned long long WaitEnd(uint32_t timeoutMs);
  // Milliseconds from now to `end`, 0 once it has passed.
  static uint32_t Remaining(unsigned long long end);

 private:
  unsigned long long outer_;
  unsigned long long end_;
};

}  // namespace phoneapi
