#pragma once
// The client interfaces registered with one handler, and the bookkeeping of the calls to
// them that are in progress.
//
// Typical usage (the worker's walk over one record):
//   InterfaceWalk walk;
//   for (void* sink = registry.NextCall(walk); sink != nullptr; sink = registry.NextCall(walk)) {
//     ... call the client ...
//   }
//   registry.EndWalk(walk);   // when the walk is left early
//
// A walk visits the interfaces in ascending address order, as they were registered when
// it began: one registered later hears from the next record on, one unregistered before
// its turn is skipped. Each step ends the call to the previous interface and begins the one
// to the next in one go.
//
// Threading contract: every operation takes the registry's lock only for its own change or
// look, never while a client's method runs, so registering never waits for a delivery.
// Unregistering waits (bounded) until no call to that interface is in progress on another
// thread, so that once it returns the interface is never called again and the client may
// free it; a call in progress on the unregistering thread itself (an interface that
// unregisters from inside its own notification) is not waited for. A wait that ends with a
// call still in progress says so in its result: the client must not free the interface
// until that call has returned.
//
// Shared by reference between a handler and its worker thread: a worker abandoned inside a
// client's method after its stop time-out still finds the registry when the method returns.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "base/locks.h"

namespace phoneapi {

// Where a walk over the registered interfaces stands.
struct InterfaceWalk {
  bool started = false;
  uint64_t registeredBefore = 0;  // interfaces registered from this number on are not visited
  void* position = nullptr;       // the interface visited last
  bool inCall = false;            // a call to it is in progress
  bool last = false;              // no interface of the walk comes after it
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
  // RC_OK, or RC_NOTIFICATION_STILL_RUNNING when a call to it was still in progress on
  // another thread when the wait ended (0 ms: at once).
  uint32_t Unregister(void* clientInterface, uint32_t waitMs);
  // Unregistrations waiting for a call in progress now (for tests and diagnostics).
  uint32_t WaitingUnregistrations();
  bool Contains(void* clientInterface);

  // Ends the walk's call in progress, and begins a call on the calling thread to the next
  // interface of the walk that is still registered: the one it gives; null at the end.
  void* NextCall(InterfaceWalk& walk);
  // Ends the walk's call in progress, for a walk left before its end.
  void EndWalk(InterfaceWalk& walk);
  // Ends the walk's call in progress and begins a new walk in the same step, for the next
  // record: as EndWalk followed by NextCall on a fresh walk, with one look at the registry
  // instead of two. Never throws when the walk is in a call (the call it ends makes room
  // for the one it begins).
  void* RestartWalk(InterfaceWalk& walk);

 private:
  struct Registered {
    void* clientInterface;
    uint64_t number;  // the order of registration
  };
  struct CallInProgress {
    void* clientInterface;
    DWORD thread;
  };
  // Under the lock: ends the walk's call in progress, waking an unregistration waiting for it.
  void EndCallLocked(InterfaceWalk& walk);
  // Under the lock: begins a call to the first interface of the walk at or after `next`
  // that it visits; null at the end.
  void* BeginNextLocked(InterfaceWalk& walk, std::vector<Registered>::iterator next);
  // Under the lock: a call to `clientInterface` on a thread other than `self`.
  bool CalledElsewhere(void* clientInterface, DWORD self) const;

  SrwLock lock_;
  CONDITION_VARIABLE callEnded_ = CONDITION_VARIABLE_INIT;
  std::vector<Registered> interfaces_;  // ascending by address, each once
  uint64_t nextNumber_ = 1;
  std::vector<CallInProgress> inProgress_;
  uint32_t waiters_ = 0;  // unregistrations asleep on callEnded_
};

}  // namespace phoneapi
