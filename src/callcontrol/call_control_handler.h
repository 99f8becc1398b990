#pragma once
// The abstract handler behind every call-control handle: one concrete class per message
// library (DXIF phones, Z7 phones over Kel). The exports call the operations after their
// argument checks: pointers readable, identifiers non-zero, record sizes 24.
#include <cstdint>

#include "api/handle_bases.h"
#include "callcontrol/call_control_ntf.h"
#include "notify/kel_notification.h"
#include "notify/notification_base.h"
#include "notify/notifying_handler.h"
#include "phoneapi.h"

namespace phoneapi {

class CCallControlHandler : public CHandleBaseCC, public CNotificationBase, public CKelNotification<_CALL_CONTROL_NTF> {
 public:
  // Stops the worker while Process is still there to call (normally Close did already).
  ~CCallControlHandler() override;
  // Slots 3 and 4: the handler's worker thread.
  virtual uint32_t StartWorker() { return StartHandlerWorker(*this); }
  virtual uint32_t StopWorker() { return StopHandlerWorker(*this); }
  // Slots 5 and 6: the link to the phone. `media` is OpenHandle's connection media value.
  virtual uint32_t Open(const wchar_t* serialNumber, uint32_t* media) = 0;
  virtual uint32_t Close() = 0;
  // Slots 7 to 11: the call operations.
  virtual uint32_t CreateCall(uint8_t callType, CCAPI_NUMBER_INFO* number, uint8_t* callId, uint32_t* status) = 0;
  virtual uint32_t AnswerCall(uint8_t callId, uint32_t* status) = 0;
  virtual uint32_t ReleaseCall(uint8_t callId, uint32_t* status) = 0;
  virtual uint32_t ControlCall(uint8_t callId, uint8_t operation, uint32_t* status) = 0;
  virtual uint32_t GetCallStatus(uint8_t callId, CCAPI_CALL_INFO* info, uint32_t* status) = 0;

  // Delivers one record to the registered interfaces in ascending address order under
  // the registration lock, then releases it (worker thread only).
  uint32_t Process(_CALL_CONTROL_NTF* record) override;
};

}  // namespace phoneapi
