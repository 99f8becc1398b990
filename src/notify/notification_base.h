#pragma once
// The set of client notification interfaces of one handler.
//
// Typical usage (a registration export's last step):
//   handler.RegisterInterface(sink);     // never waits
//   handler.UnregisterInterface(sink);   // returns once no call to `sink` is in progress
//
// Client interfaces are borrowed pointers: never reference counted, never deleted; the
// client keeps each valid until it unregisters it or closes the handle.
//
// Threading contract (see interface_registry.h): registration runs on client threads, the
// delivery on the handler's worker, and no lock is held while a client's method runs. A
// client may register or unregister (any interface, the one being called included) from
// inside a notification; an interface registered during the delivery of a record hears
// from the next record on, one unregistered is not called again. Unregistering an
// interface whose method is running on another thread waits for it, at most the worker's
// stop time-out, and not at all on a worker thread of the library; the result says when
// the method was still running as the unregistration returned.
#include <cstdint>
#include <memory>

#include "notify/interface_registry.h"

namespace phoneapi {

class CNotificationBase {
 public:
  CNotificationBase();
  virtual ~CNotificationBase();
  CNotificationBase(const CNotificationBase&) = delete;
  CNotificationBase& operator=(const CNotificationBase&) = delete;

  // Adds an interface; one already there stays once.
  void RegisterInterface(void* clientInterface);
  // Removes an interface; one that is not there changes nothing. Waits (bounded) for a
  // call to it in progress on another thread; on a worker thread of the library it does
  // not wait (that call may be waiting for the very notification this thread is in).
  // RC_OK, or RC_NOTIFICATION_STILL_RUNNING when such a call was still in progress as it
  // returned.
  uint32_t UnregisterInterface(void* clientInterface);
  // True when the interface is registered (for the handler's own checks and for tests).
  bool IsRegistered(void* clientInterface);

  // The registry, shared with the handler's worker.
  const std::shared_ptr<InterfaceRegistry>& Registry() const { return registry_; }

 private:
  const std::shared_ptr<InterfaceRegistry> registry_;
};

}  // namespace phoneapi
