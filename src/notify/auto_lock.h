#pragma once
// The locks of the notification machinery: a critical section that owns its platform
// object, and CAutoLock, the scoped owner through which every one of them is taken.
//
// Typical usage:
//   CriticalSection queueLock;            // initialized here, deleted with the owner
//   { CAutoLock lock(queueLock.get()); ... }  // left on every way out of the scope
//
// Critical sections are re-entrant: the thread that holds one may take it again, which the
// dispatch walk relies on when a client registers from inside a notification.
#include <windows.h>

#include <cstdint>

#include "api/pointer_check.h"

namespace phoneapi {

class CriticalSection {
 public:
  CriticalSection() { ::InitializeCriticalSection(&section_); }
  ~CriticalSection() { ::DeleteCriticalSection(&section_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  CRITICAL_SECTION* get() { return &section_; }

  // After the thread `threadId` was terminated: a lock it still held would stay owned by
  // a dead thread forever, so it is rebuilt unowned. Only for that case; nobody else may be
  // inside or waiting at that moment (the worker is the only long holder of our locks).
  void RecoverIfOwnedBy(uint32_t threadId) {
    if (threadId != 0 && static_cast<uint32_t>(reinterpret_cast<uintptr_t>(section_.OwningThread)) == threadId) {
      ::DeleteCriticalSection(&section_);
      ::InitializeCriticalSection(&section_);
    }
  }

 private:
  CRITICAL_SECTION section_;
};

// Enters the given critical section for the lifetime of the object; a null or unreadable
// pointer is skipped on both ends.
class CAutoLock {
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

}  // namespace phoneapi
