#include "notify/stop_deadline.h"

#include <windows.h>

namespace phoneapi {
namespace {

// 0 when no shared deadline is in force on the thread.
thread_local unsigned long long tlsSharedDeadline = 0;

}  // namespace

// A nested scope keeps the earlier of the two deadlines.
SharedStopDeadline::SharedStopDeadline(uint32_t timeoutMs) : outer_(tlsSharedDeadline), end_(WaitEnd(timeoutMs)) {
  tlsSharedDeadline = end_;
}

SharedStopDeadline::~SharedStopDeadline() { tlsSharedDeadline = outer_; }

unsigned long long SharedStopDeadline::WaitEnd(uint32_t timeoutMs) {
  const unsigned long long own = ::GetTickCount64() + timeoutMs;
  return tlsSharedDeadline != 0 && tlsSharedDeadline < own ? tlsSharedDeadline : own;
}

uint32_t SharedStopDeadline::Remaining(unsigned long long end) {
  const unsigned long long now = ::GetTickCount64();
  return now < end ? static_cast<uint32_t>(end - now) : 0;
}

}  // namespace phoneapi
