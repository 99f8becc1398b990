#pragma once
// The world's one lock and its condition variable (slim reader/writer lock, used
// exclusively). Neither copyable nor movable.
#include <windows.h>

namespace simphone {

class WorldLock {
 public:
  WorldLock() = default;
  WorldLock(const WorldLock&) = delete;
  WorldLock& operator=(const WorldLock&) = delete;

  // Holds the lock for the guard's lifetime; Unlocked() lets a wait or a callback run
  // without it and takes it back afterwards.
  class Guard {
   public:
    explicit Guard(WorldLock& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_.srw_); }
    ~Guard() { ReleaseSRWLockExclusive(&lock_.srw_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    // Waits for a wake-up (at most ms); false on time-out.
    bool Wait(DWORD ms) { return SleepConditionVariableSRW(&lock_.cv_, &lock_.srw_, ms, 0) != 0; }
    template <class F>
    auto Unlocked(F&& f) {
      struct Relock {
        WorldLock& l;
        ~Relock() { AcquireSRWLockExclusive(&l.srw_); }
      } relock{lock_};
      ReleaseSRWLockExclusive(&lock_.srw_);
      return f();
    }

   private:
    WorldLock& lock_;
  };

  Guard Acquire() { return Guard(*this); }
  // Waits for a wake-up (at most ms) by a caller that holds the lock through a guard it
  // cannot hand on; false on time-out.
  bool WaitWhileHeld(DWORD ms) { return SleepConditionVariableSRW(&cv_, &srw_, ms, 0) != 0; }
  void WakeAll() { WakeAllConditionVariable(&cv_); }

 private:
  SRWLOCK srw_ = SRWLOCK_INIT;
  CONDITION_VARIABLE cv_ = CONDITION_VARIABLE_INIT;
};

}  // namespace simphone
