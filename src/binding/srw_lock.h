#pragma once
// An exclusive lock that needs no run-time construction, so that process-wide objects
// holding one are initialized before any code of the library runs. Neither copyable nor
// movable; meets BasicLockable, so it is taken with std::lock_guard.
#include <windows.h>

namespace phoneapi {

class SrwLock {
 public:
  constexpr SrwLock() = default;
  SrwLock(const SrwLock&) = delete;
  SrwLock& operator=(const SrwLock&) = delete;
  void lock() { ::AcquireSRWLockExclusive(&lock_); }
  void unlock() { ::ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

}  // namespace phoneapi
