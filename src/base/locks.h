#pragma once
// The library's lock and its one idiom: a lock is taken by asking it for a guard, a
// CAutoLock, which holds it until the guard leaves scope (on every way out, a C++
// exception included). Locks and guards can be neither copied nor moved, and a guard
// always holds its lock: there is no null or unreadable lock to skip.
//
// Typical usage:
//   SrwLock lock_;                          // constant-initialized: safe in process-wide objects
//   { auto guard = lock_.Acquire(); ... }   // a CAutoLock
//   guard.WaitUntil(condition_, deadline, [&] { return ready_; });   // a bounded wait (base/deadline.h)
//
// The lock is exclusive and not re-entrant. No lock of the library is ever taken twice on
// one thread: none is held while client code or a service library runs (a client may call
// any export from inside a notification), so a slim reader/writer lock, which needs no
// run-time construction and no deletion, serves every one of them.
#include <windows.h>

#include "base/deadline.h"

namespace phoneapi {

class SrwLock;

// Holds an SrwLock exclusively for its lifetime; the scoped owner of every lock.
class [[nodiscard]] CAutoLock {
 public:
  explicit CAutoLock(SrwLock& lock);
  ~CAutoLock();
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

  // Lets the lock go while sleeping on `condition` for at most `milliseconds`, and holds
  // it again on return; false when the time ran out without a wake-up.
  bool WaitFor(CONDITION_VARIABLE& condition, DWORD milliseconds);
  // Sleeps on `condition`, the lock let go, until `done()` holds (looked at under the
  // lock) or `deadline` has passed; true when `done()` held.
  template <class Done>
  bool WaitUntil(CONDITION_VARIABLE& condition, const Deadline& deadline, Done&& done) {
    return phoneapi::WaitUntil(deadline, done, [&](uint32_t leftMs) { WaitFor(condition, leftMs); });
  }

 private:
  SrwLock& lock_;
};

class SrwLock {
 public:
  constexpr SrwLock() = default;
  SrwLock(const SrwLock&) = delete;
  SrwLock& operator=(const SrwLock&) = delete;

  CAutoLock Acquire() { return CAutoLock(*this); }

 private:
  friend class CAutoLock;
  SRWLOCK lock_ = SRWLOCK_INIT;
};

inline CAutoLock::CAutoLock(SrwLock& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_.lock_); }
inline CAutoLock::~CAutoLock() { ::ReleaseSRWLockExclusive(&lock_.lock_); }
inline bool CAutoLock::WaitFor(CONDITION_VARIABLE& condition, DWORD milliseconds) {
  return ::SleepConditionVariableSRW(&condition, &lock_.lock_, milliseconds, 0) != FALSE;
}

}  // namespace phoneapi
