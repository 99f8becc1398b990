#pragma once
// The library's two kinds of lock and their one idiom: a lock is taken by asking it for
// a guard, which holds it until the guard leaves scope (on every way out). Locks and
// guards can be neither copied nor moved.
//
// Typical usage:
//   SrwLock lock_;                          // constant-initialized: safe in process-wide objects
//   { auto guard = lock_.Acquire(); ... }
//   CriticalSection queueLock_;             // re-entrant; owns its platform object
//   { auto guard = queueLock_.Acquire(); ... }   // a CAutoLock
//
// - SrwLock: exclusive, not re-entrant, needs no run-time construction. For the bindings
//   and the handle sets, whose process-wide objects must work before any constructor runs.
// - CriticalSection: re-entrant, which the notification machinery relies on (a client
//   may register from inside a notification, while the dispatch walk holds the lock).
//   CAutoLock is its scoped owner.
#include <windows.h>

#include <cstdint>

#include "base/pointer_check.h"

namespace phoneapi {

class SrwLock {
 public:
  // Holds the lock exclusively for its lifetime.
  class [[nodiscard]] Guard {
   public:
    explicit Guard(SrwLock& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_.lock_); }
    ~Guard() { ::ReleaseSRWLockExclusive(&lock_.lock_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // Releases the lock while sleeping on `condition`, and holds it again on return.
    void Wait(CONDITION_VARIABLE& condition) { ::SleepConditionVariableSRW(&condition, &lock_.lock_, INFINITE, 0); }
    // The same for at most `milliseconds`; false when the time ran out without a wake-up.
    bool WaitFor(CONDITION_VARIABLE& condition, DWORD milliseconds) {
      return ::SleepConditionVariableSRW(&condition, &lock_.lock_, milliseconds, 0) != FALSE;
    }

   private:
    SrwLock& lock_;
  };

  constexpr SrwLock() = default;
  SrwLock(const SrwLock&) = delete;
  SrwLock& operator=(const SrwLock&) = delete;

  Guard Acquire() { return Guard(*this); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

// Enters the given critical section for the lifetime of the object; a null or unreadable
// pointer is skipped on both ends.
class [[nodiscard]] CAutoLock {
 public:
  explicit CAutoLock(CRITICAL_SECTION* section) : section_(IsReadablePointer(section) ? section : nullptr) {
    if (section_ != nullptr) ::EnterCriticalSection(section_);
  }
  virtual ~CAutoLock() {
    if (section_ != nullptr) ::LeaveCriticalSection(section_);
  }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CRITICAL_SECTION* section_;
};

// A critical section that owns its platform object.
class CriticalSection {
 public:
  CriticalSection() { ::InitializeCriticalSection(&section_); }
  ~CriticalSection() { ::DeleteCriticalSection(&section_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  CAutoLock Acquire() { return CAutoLock(&section_); }
  CRITICAL_SECTION* get() { return &section_; }

 private:
  CRITICAL_SECTION section_;
};

}  // namespace phoneapi
