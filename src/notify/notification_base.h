#pragma once
// The set of client notification interfaces of one handler, and the walk that delivers a
// record to them.
//
// Typical usage (a family's Process):
//   return DeliverAndRelease(*this, record,
//       [](ICallControlNotify* sink, const _CALL_CONTROL_NTF& r) { sink->OnLinkNotify(); });
//
// Client interfaces are borrowed pointers: never reference counted, never deleted; the
// client keeps each valid until it unregisters it or closes the handle.
//
// Threading contract: registration runs on client threads, the walk on the handler's
// worker thread, both under the registration lock, so a walk sees the set before or after
// a change. The lock is re-entrant: a client may register or unregister (any interface,
// the one being called included) from inside a notification; the walk then goes on with
// the next pointer above the last one visited. Never taken together with the queue lock.
#include <cstdint>
#include <set>

#include "base/fault_guard.h"
#include "base/locks.h"
#include "base/pointer_check.h"
#include "phoneapi.h"

namespace phoneapi {

class CNotificationBase {
 public:
  CNotificationBase();
  virtual ~CNotificationBase();
  CNotificationBase(const CNotificationBase&) = delete;
  CNotificationBase& operator=(const CNotificationBase&) = delete;

  // Adds an interface; one already there stays once.
  void RegisterInterface(void* clientInterface);
  // Removes an interface; one that is not there changes nothing.
  void UnregisterInterface(void* clientInterface);
  // True when the interface is registered (for the handler's own checks and for tests).
  bool IsRegistered(void* clientInterface);

  // Calls visit(pointer) for each readable registered pointer in ascending address order,
  // each call guarded, until `closed()` says the handler was closed by one of those calls;
  // the caller holds the registration lock.
  template <typename Visit, typename Closed>
  void ForEachInterfaceLocked(Visit&& visit, Closed&& closed) {
    bool first = true;
    uintptr_t last = 0;
    for (;;) {
      if (closed()) return;
      // Looked up afresh on every step: the previous call may have removed its own entry.
      auto next = first ? interfaces_.begin() : interfaces_.upper_bound(last);
      if (next == interfaces_.end()) return;
      first = false;
      last = *next;
      void* clientInterface = reinterpret_cast<void*>(last);
      if (!IsReadablePointer(clientInterface)) continue;
      GuardedCall([&] { visit(clientInterface); });
    }
  }

  CriticalSection& RegistrationLock() { return registrationLock_; }

  // After the worker `threadId` was terminated (possibly inside a client call, under the
  // registration lock): frees the lock again for the close that follows.
  void RecoverRegistrationLock(uint32_t threadId) { registrationLock_.RecoverIfOwnedBy(threadId); }

 private:
  std::set<uintptr_t> interfaces_;  // ordered by unsigned pointer value
  CriticalSection registrationLock_;
};

// The dispatch walk of a family's Process: under the registration lock, deliver(sink,
// record) to every registered interface in ascending address order (each guarded), then
// release the record with its family's ReleaseNotificationRecord. 0x80100012 for a null or
// unreadable record, which is then neither delivered nor released.
// A client may close the handle from inside a notification; once that close has returned
// the client may free its interfaces, so when `closed()` turns true the walk calls no
// further interface (the record is still released).
template <typename Interface, typename Record, typename Deliver, typename Closed>
uint32_t DeliverAndRelease(CNotificationBase& registry, Record* record, Deliver&& deliver, Closed&& closed) {
  if (!IsReadablePointer(record)) return RC_INVALID_POINTER;
  auto guard = registry.RegistrationLock().Acquire();
  registry.ForEachInterfaceLocked(
      [&](void* clientInterface) { deliver(static_cast<Interface*>(clientInterface), *record); }, closed);
  return GuardedCall([record] { ReleaseNotificationRecord(record); });
}
template <typename Interface, typename Record, typename Deliver>
uint32_t DeliverAndRelease(CNotificationBase& registry, Record* record, Deliver&& deliver) {
  return DeliverAndRelease<Interface>(registry, record, deliver, [] { return false; });
}

}  // namespace phoneapi
