#pragma once
// The client interfaces registered with one handler, and the bookkeeping of the calls to
// them that are in progress.
//
// Typical usage (the worker's walk over one record):
//   InterfaceSnapshot registered;
//   registry.Snapshot(registered);
//   for (void* sink : registered) {
//     if (!registry.BeginCall(sink)) continue;   // unregistered meanwhile
//     ... call the client ...
//     registry.EndCall(sink);
//   }
//
// Threading contract: every operation takes the registry's lock only for its own change or
// look, never while a client's method runs, so registering never waits for a delivery.
// Unregistering waits (bounded) until no call to that interface is in progress on another
// thread, so that once it returns the interface is never called again and the client may
// free it; a call in progress on the unregistering thread itself (an interface that
// unregisters from inside its own notification) is not waited for.
//
// Shared by reference between a handler and its worker thread: a worker abandoned inside a
// client's method after its stop time-out still finds the registry when the method returns.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "base/locks.h"

namespace phoneapi {

// The registered interfaces at one moment, in ascending address order. Room for a few is
// kept inline, so that the walk of a record allocates nothing in the usual case.
class InterfaceSnapshot {
 public:
  InterfaceSnapshot() = default;
  InterfaceSnapshot(const InterfaceSnapshot&) = delete;
  InterfaceSnapshot& operator=(const InterfaceSnapshot&) = delete;

  void Add(void* clientInterface);
  void* const* begin() const { return overflow_.empty() ? inline_ : overflow_.data(); }
  void* const* end() const { return begin() + count_; }
  size_t size() const { return count_; }

 private:
  static constexpr size_t kInline = 8;
  void* inline_[kInline] = {};
  std::vector<void*> overflow_;  // all of them, once there are more than kInline
  size_t count_ = 0;
};

class InterfaceRegistry {
 public:
  InterfaceRegistry() = default;
  InterfaceRegistry(const InterfaceRegistry&) = delete;
  InterfaceRegistry& operator=(const InterfaceRegistry&) = delete;

  // Adds an interface; one already there stays once. Never waits.
  void Register(void* clientInterface);
  // Removes an interface (one that is not there changes nothing), then waits up to
  // `waitMs` until no call to it is in progress on another thread. After the time-out it
  // returns all the same: the interface is no longer registered and no new call begins.
  void Unregister(void* clientInterface, uint32_t waitMs);
  bool Contains(void* clientInterface);

  // The registered interfaces now, ascending.
  void Snapshot(InterfaceSnapshot& snapshot);
  // Counts a call to `clientInterface` on the calling thread as in progress, when the
  // interface is still registered; false (and nothing counted) when it is not.
  bool BeginCall(void* clientInterface);
  // Ends a call begun by BeginCall and wakes an unregistration waiting for it.
  void EndCall(void* clientInterface);

 private:
  struct CallInProgress {
    void* clientInterface;
    DWORD thread;
  };
  // Under the lock: a call to `clientInterface` on a thread other than `self`.
  bool CalledElsewhere(void* clientInterface, DWORD self) const;

  SrwLock lock_;
  CONDITION_VARIABLE callEnded_ = CONDITION_VARIABLE_INIT;
  std::set<void*> interfaces_;  // ordered by address
  std::vector<CallInProgress> inProgress_;
  uint32_t waiters_ = 0;  // unregistrations asleep on callEnded_
};

}  // namespace phoneapi
