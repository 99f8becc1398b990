#pragma once
// The core that every notifying family (device information, call control, event log)
// puts between its handle base and its own operations: the two faces of its notification
// channel (notify/notification_channel.h: the client interface set, the worker with its
// record queue, whose Process delivers one record to the registered interfaces), the
// worker's start and stop, and the record of how the handler is closed, which its handle
// set keeps (CloseUnderGuard, handle_base.h).
//
// Typical usage (a family's abstract handler; CHandleBaseCC is the family's handle base,
// handle_base.h):
//   class CCallControlHandler
//       : public NotifyingHandler<CHandleBaseCC, _CALL_CONTROL_NTF, ICallControlNotify> {
//     // the family's operations, slots 7 and up
//   };
// Beside the record type, found by argument-dependent lookup:
//   void ReleaseNotificationRecord(_CALL_CONTROL_NTF* record);   // frees it and its data
//   void DeliverNotification(ICallControlNotify* sink, const _CALL_CONTROL_NTF& record);
//
// Slot order of the primary table (shared by every handler of the family): the handle
// base's slots, then StartWorker and StopWorker (3 and 4), then Open and Close (5 and 6),
// then the family's operations; nothing else may declare or override a virtual operation
// here (tests/api/handler_shape_test.cpp pins the slots).
//
// Threading contract: Start/StopWorker and Open/Close run on the thread that opens or
// closes the handle (or, for a close from inside a notification, on the worker). The
// worker delivers through the queue it shares with this core, never through the handler
// object itself, so a worker abandoned inside a client's method after the stop time-out
// may return after the handler has been destroyed.
#include <cstdint>

#include "handles/handle_base.h"
#include "notify/notification_channel.h"
#include "phoneapi.h"

namespace phoneapi {

template <class HandleBaseType, class Record, class Interface>
class NotifyingHandler : public HandleBaseType, public CNotificationBase, public CKelNotification<Record> {
 public:
  using ClientInterface = Interface;

  NotifyingHandler()
      : HandleBaseType(&CloseUnderGuard<NotifyingHandler>), CKelNotification<Record>(Registry(), &DeliverTo) {}

  // Slot 3: starts the worker; success whatever the start gave (the handle then works
  // without notifications). Neither the start nor the stop throws.
  virtual uint32_t StartWorker() {
    this->Start();
    return RC_OK;
  }
  // Slot 4: stops the worker within the stop time-out; a worker still inside a client's
  // method then is abandoned (it delivers nothing more and ends once the method returns).
  // RC_OK, or RC_NOTIFICATION_STILL_RUNNING when it was left inside a method on another
  // thread.
  virtual uint32_t StopWorker() {
    const uint32_t stopped = this->Stop(CKelNotification<Record>::kStopTimeout);
    return stopped == RC_NOTIFICATION_STILL_RUNNING ? stopped : RC_OK;
  }
  // Slots 5 and 6: the link to the phone. `media` is OpenHandle's connection media value.
  virtual uint32_t Open(const wchar_t* serialNumber, uint32_t* media) = 0;
  virtual uint32_t Close() = 0;

 private:
  // The family's call of one interface, for the worker's queue.
  static void DeliverTo(void* clientInterface, const Record& record) {
    DeliverNotification(static_cast<Interface*>(clientInterface), record);
  }
};

// The registration exports' last step. Their argument checks have already tested the
// interface pointer and that `flag` is NOTIFY_REGISTER or NOTIFY_UNREGISTER.
template <class Handler, class Interface>
uint32_t ChangeRegistration(Handler& handler, Interface* clientInterface, uint32_t flag) {
  if (flag != NOTIFY_REGISTER) return handler.UnregisterInterface(clientInterface);
  handler.RegisterInterface(clientInterface);
  return RC_OK;
}

}  // namespace phoneapi
