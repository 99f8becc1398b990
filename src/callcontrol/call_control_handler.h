#pragma once
// The abstract handler behind every call-control handle: one concrete class per message
// library (DXIF phones, Z7 phones over Kel). The exports call the operations after their
// argument checks: pointers readable, identifiers non-zero, record sizes 24.
#include <cstdint>

#include "api/handle_bases.h"
#include "callcontrol/call_control_notification.h"
#include "notify/notifying_handler.h"
#include "phoneapi.h"

namespace phoneapi {

class CCallControlHandler : public NotifyingHandler<CHandleBaseCC, _CALL_CONTROL_NTF, ICallControlNotify> {
 public:
  // Slots 7 to 11: the call operations.
  virtual uint32_t CreateCall(uint8_t callType, CCAPI_NUMBER_INFO* number, uint8_t* callId, uint32_t* status) = 0;
  virtual uint32_t AnswerCall(uint8_t callId, uint32_t* status) = 0;
  virtual uint32_t ReleaseCall(uint8_t callId, uint32_t* status) = 0;
  virtual uint32_t ControlCall(uint8_t callId, uint8_t operation, uint32_t* status) = 0;
  virtual uint32_t GetCallStatus(uint8_t callId, CCAPI_CALL_INFO* info, uint32_t* status) = 0;
};

}  // namespace phoneapi
