#pragma once
// The operations every notifying handler (device information, call control, event log)
// shares: its worker's start and stop, and the change of its client interface set.
//
// Typical usage (a family's abstract handler):
//   uint32_t StartWorker() override { return StartHandlerWorker(*this); }
//   uint32_t StopWorker() override { return StopHandlerWorker(*this); }
//
// `Handler` derives from CNotificationBase and from CKelNotification<T>.
#include <cstdint>

#include "api/call_frame.h"
#include "notify/notification_base.h"
#include "phoneapi.h"

namespace phoneapi {

// Starts the worker; success whatever the start gave (the handle then works without
// notifications), or the code of an exception that escaped.
template <class Handler>
uint32_t StartHandlerWorker(Handler& handler) {
  return GuardedCall([&]() -> uint32_t {
    handler.Start();
    return RC_OK;
  });
}

// Stops the worker within the stop time-out. When it had to be terminated, the locks it
// may have died holding (the queue lock, the registration lock inside a client call) are
// freed, so the close that follows cannot trip over them.
template <class Handler>
uint32_t StopHandlerWorker(Handler& handler) {
  return GuardedCall([&]() -> uint32_t {
    handler.Stop(Handler::kStopTimeout);
    const uint32_t terminated = handler.RecoverFromTerminatedWorker();
    if (terminated != 0) handler.RecoverRegistrationLock(terminated);
    return RC_OK;
  });
}

// The registration exports' last step. Their argument checks have already tested the
// interface pointer and that `flag` is NOTIFY_REGISTER or NOTIFY_UNREGISTER.
template <class Handler, class Interface>
uint32_t ChangeRegistration(Handler& handler, Interface* clientInterface, uint32_t flag) {
  if (flag == NOTIFY_REGISTER) {
    handler.RegisterInterface(clientInterface);
  } else {
    handler.UnregisterInterface(clientInterface);
  }
  return RC_OK;
}

}  // namespace phoneapi
