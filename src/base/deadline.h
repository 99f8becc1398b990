#pragma once
// The one idiom of a bounded wait: a Deadline fixes when the wait ends, and WaitUntil looks
// at the condition, then sleeps (on whatever wakes the waiter early: a condition variable,
// an event, or plain time) for at most the time left, until the condition holds or the
// deadline has passed. A wake-up that is missed costs at most one sleep; a wait never
// outlasts its deadline by more than the platform's timer resolution.
//
// Typical usage:
//   const Deadline deadline(kWorkerStopTimeoutMs);
//   guard.WaitUntil(idle_, deadline, [&] { return CallsInside() == 0; });   // base/locks.h
//   WaitUntil(deadline, [&] { return calls_ == 0; }, [&](uint32_t ms) { ::WaitForSingleObject(drained, ms); });
//   WaitUntil(Deadline::After(30000), [&] { return busy == 0; }, SleepAtMost(1000));   // a poll
#include <windows.h>

#include <cstdint>

namespace phoneapi {

class Deadline {
 public:
  // `timeoutMs` from now.
  explicit Deadline(uint32_t timeoutMs) : end_(::GetTickCount64() + timeoutMs) {}
  static Deadline After(uint32_t timeoutMs) { return Deadline(timeoutMs); }
  // The moment `end` (GetTickCount64); 0 means a wait without end.
  static Deadline At(ULONGLONG end) { return Deadline(end, EndTag{}); }
  static Deadline Never() { return At(0); }

  // Milliseconds left, 0 once the deadline has passed (INFINITE for one without end).
  uint32_t RemainingMs() const {
    if (end_ == 0) return INFINITE;
    const ULONGLONG now = ::GetTickCount64();
    if (now >= end_) return 0;
    const ULONGLONG left = end_ - now;
    return left >= INFINITE ? INFINITE - 1 : static_cast<uint32_t>(left);
  }
  bool Passed() const { return RemainingMs() == 0; }
  // The moment itself (0 for one without end).
  ULONGLONG End() const { return end_; }
  // The earlier of the two.
  Deadline EarlierOf(const Deadline& other) const {
    if (end_ == 0) return other;
    if (other.end_ == 0) return *this;
    return end_ <= other.end_ ? *this : other;
  }

 private:
  struct EndTag {};
  Deadline(ULONGLONG end, EndTag) : end_(end) {}
  ULONGLONG end_;
};

// Waits until `done()` holds or `deadline` has passed, calling `sleep(ms)` between two
// looks with the milliseconds left (the sleep may return early); true when `done()` held.
template <class Done, class Sleep>
bool WaitUntil(const Deadline& deadline, Done&& done, Sleep&& sleep) {
  while (!done()) {
    const uint32_t left = deadline.RemainingMs();
    if (left == 0) return false;
    sleep(left);
  }
  return true;
}

// A sleep for WaitUntil that looks again at least every `periodMs`: a poll, for a
// condition nothing signals.
inline auto SleepAtMost(uint32_t periodMs) {
  return [periodMs](uint32_t leftMs) { ::Sleep(leftMs < periodMs ? leftMs : periodMs); };
}

}  // namespace phoneapi
