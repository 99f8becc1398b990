#pragma once
// The abstract handler behind every call-control handle: one concrete class per message
// library (DXIF phones, Z7 phones over Kel). The exports call the operations after their
// argument checks: pointers readable, identifiers non-zero, record sizes 24.
#include <cstdint>

#include "callcontrol/call_control_notification.h"
#include "handles/handle_base.h"
#include "handles/notifying_handler.h"
#include "phoneapi.h"

namespace phoneapi {

// The handle base of every call-control handler: its handles are members of the
// call-control handle set.
class CHandleBaseCC : public HandleBase<Family::CallControl> {
 protected:
  using HandleBase::HandleBase;
};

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
