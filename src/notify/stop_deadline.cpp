#include "notify/stop_deadline.h"

#include <windows.h>

#include <utility>

#include "phoneapi.h"

namespace phoneapi {
namespace {

// The innermost scope in force on the thread, null when none is.
thread_local SharedStopDeadline* tlsInnermost = nullptr;

}  // namespace

// A nested scope keeps the earlier of the two deadlines.
SharedStopDeadline::SharedStopDeadline(uint32_t timeoutMs, Stops stops)
    : outer_(tlsInnermost), end_(WaitEnd(timeoutMs)), stops_(stops) {
  tlsInnermost = this;
}

SharedStopDeadline::~SharedStopDeadline() {
  for (StoppingWorker& worker : collected_) AbandonWorker(worker);
  tlsInnermost = outer_;
}

uint32_t SharedStopDeadline::WaitForStoppedWorkers() {
  bool leftRunning = false;
  for (StoppingWorker& worker : collected_) leftRunning = ReapWorker(worker, end_) || leftRunning;
  collected_.clear();
  return leftRunning ? RC_NOTIFICATION_STILL_RUNNING : RC_OK;
}

SharedStopDeadline* SharedStopDeadline::Collecting() {
  return tlsInnermost != nullptr && tlsInnermost->stops_ == Stops::kTogether ? tlsInnermost : nullptr;
}

// Throws std::bad_alloc when the list cannot grow; the worker then stays the caller's.
void SharedStopDeadline::Collect(StoppingWorker&& worker) { collected_.push_back(std::move(worker)); }

unsigned long long SharedStopDeadline::WaitEnd(uint32_t timeoutMs) {
  const unsigned long long own = ::GetTickCount64() + timeoutMs;
  const unsigned long long shared = tlsInnermost != nullptr ? tlsInnermost->end_ : 0;
  return shared != 0 && shared < own ? shared : own;
}

uint32_t SharedStopDeadline::Remaining(unsigned long long end) {
  const unsigned long long now = ::GetTickCount64();
  return now < end ? static_cast<uint32_t>(end - now) : 0;
}

}  // namespace phoneapi
