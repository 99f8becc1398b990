#pragma once
// The call-control handler for phones of the DXIF platform: each call operation is one
// exchange of a 0x04xx request over the handler's DXIF link, and the incoming call
// messages and link notices become notification records for the handler's worker.
//
// Lifecycle: the DXIF-linked handler's (handles/linked_handler.h).
//
// Threading: the operations run on client threads, without a lock of their own; each uses
// its own record on the stack, and only Open and Close change the link handle. The two
// callback methods run on the DXIF library's threads: they read the library's record
// (under a fault guard, so a malformed one costs a result code, not the process), build
// one record and Push it; they never touch the link or a record after the push.
#include "callcontrol/call_control_handler.h"
#include "handles/linked_handler.h"

namespace phoneapi {

class CDxifCallControl : public DxifLinkedHandler<CCallControlHandler> {
 public:
  uint32_t CreateCall(uint8_t callType, CCAPI_NUMBER_INFO* number, uint8_t* callId, uint32_t* status) override;
  uint32_t AnswerCall(uint8_t callId, uint32_t* status) override;
  uint32_t ReleaseCall(uint8_t callId, uint32_t* status) override;
  uint32_t ControlCall(uint8_t callId, uint8_t operation, uint32_t* status) override;
  uint32_t GetCallStatus(uint8_t callId, CCAPI_CALL_INFO* info, uint32_t* status) override;

  // IDXIFAPINotification: an incoming call message, and the link's notice.
  uint32_t MessageArrived(DxifMessageHeader* message) override;
  uint32_t LinkNotice() override;

 private:
  // One 12-byte exchange (answer, release, control) with the cause written to status.
  uint32_t ExchangeCallMessage(uint32_t identifier, uint8_t callId, uint8_t operation, uint32_t* status);
};

}  // namespace phoneapi
