#pragma once
// The abstract handler behind every event-log handle: one concrete class per message
// library (DXIF phones, Z7 phones over Kel). The exports call the operations after their
// argument checks.
#include <cstdint>

#include "api/handle_bases.h"
#include "eventlog/elog_notify_data.h"
#include "notify/kel_notification.h"
#include "notify/notification_base.h"
#include "notify/notifying_handler.h"
#include "phoneapi.h"

namespace phoneapi {

class CEventLogHandler : public CHandleBaseEL, public CNotificationBase, public CKelNotification<_ELOG_NOTIFY_DATA> {
 public:
  // Stops the worker while Process is still there to call (normally Close did already).
  ~CEventLogHandler() override;
  // Slots 3 and 4: the handler's worker thread.
  virtual uint32_t StartWorker() { return StartHandlerWorker(*this); }
  virtual uint32_t StopWorker() { return StopHandlerWorker(*this); }
  // Slots 5 and 6: the link to the phone. `media` is OpenHandle's connection media value.
  virtual uint32_t Open(const wchar_t* serialNumber, uint32_t* media) = 0;
  virtual uint32_t Close() = 0;
  // Slots 7 to 9: a read of the phone's log.
  virtual uint32_t ReadBegin() = 0;
  virtual uint32_t ReadNext(ELOG_ITEM* item) = 0;
  virtual uint32_t ReadEnd() = 0;

  // Delivers one record to the registered interfaces in ascending address order under
  // the registration lock, then releases it (worker thread only).
  uint32_t Process(_ELOG_NOTIFY_DATA* record) override;
};

}  // namespace phoneapi
