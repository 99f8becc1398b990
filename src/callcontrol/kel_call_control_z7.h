#pragma once
// The call-control handler for Z7 phones, reached over a Kel connection: each call
// operation is one exchange of a Kel message (0x101 to 0x10A; the status may take two),
// and the subscribed incoming call message 0x10C and the connection's notice become
// notification records for the handler's worker.
//
// Lifecycle: the Kel-linked handler's (handles/linked_handler.h); the connection subscribes
// to 0x10C.
//
// Threading: the operations run on client threads, each on a record of its own; only
// Open and Close change the connection. The IKelNotify methods run on the Kel library's
// threads, possibly several at once: each reads the library's record through fault-safe
// copies, builds its own notification record and Pushes it.
#include "callcontrol/call_control_handler.h"
#include "handles/linked_handler.h"

namespace phoneapi {

struct KelCallStatusMessage;

class CKelCallControlZ7 : public KelLinkedHandler<CCallControlHandler> {
 public:
  CKelCallControlZ7();

  uint32_t CreateCall(uint8_t callType, CCAPI_NUMBER_INFO* number, uint8_t* callId, uint32_t* status) override;
  uint32_t AnswerCall(uint8_t callId, uint32_t* status) override;
  uint32_t ReleaseCall(uint8_t callId, uint32_t* status) override;
  uint32_t ControlCall(uint8_t callId, uint8_t operation, uint32_t* status) override;
  uint32_t GetCallStatus(uint8_t callId, CCAPI_CALL_INFO* info, uint32_t* status) override;

  // IKelNotify: the connection's notice, and an incoming message of a subscribed identifier.
  uint32_t LinkNotice() override;
  uint32_t MessageArrived(uint32_t messageIdentifier, void* record) override;

 private:
  // One 24-byte request naming the call; 0 to status when the send succeeded.
  uint32_t SendCallRequest(uint32_t identifier, uint8_t callId, uint32_t* status);
  // One 0x104 exchange with the given selector, its reply read into info and status.
  uint32_t StatusExchange(uint8_t callId, CCAPI_CALL_INFO* info, uint32_t* status, uint8_t selector);
};

}  // namespace phoneapi
