#include "callcontrol/dxif_call_control.h"

#include "base/client_memory.h"
#include "base/foreign_memory.h"
#include "base/result.h"
#include "binding/link_exchange.h"
#include "callcontrol/dxif_call_messages.h"
#include "callcontrol/dxif_call_replies.h"
#include "notify/notification_channel.h"

namespace phoneapi {
namespace {

// The operation code that DXIF phones do not take.
constexpr uint8_t kRefusedOperation = 6;

// The number type of the client's record as a DXIF phone encodes it; false for a type
// outside 1 to 4.
bool DxifNumberType(uint8_t clientType, uint8_t& phoneType) {
  switch (clientType) {
    case 1: phoneType = 0; return true;
    case 2: phoneType = 1; return true;
    case 3: phoneType = 2; return true;
    case 4: phoneType = 7; return true;
    default: return false;
  }
}

// The number block of a call creation and its string, when no library will release them.
void ReleaseNumberBlock(DxifCallNumber* block) {
  ReleaseString(block->number);
  ReleaseBlock(block, false);
}

}  // namespace

// 0x401 with a number block of our own, which the library's free call releases.
uint32_t CDxifCallControl::CreateCall(uint8_t callType, CCAPI_NUMBER_INFO* number, uint8_t* callId, uint32_t* status) {
  uint8_t phoneType = 0;
  if (!DxifNumberType(number->numberType, phoneType)) return RC_INVALID_PARAMETER;
  auto* block = static_cast<DxifCallNumber*>(HeapAllocZero(sizeof(DxifCallNumber)));
  if (block == nullptr) return RC_UNEXPECTED_EXCEPTION;
  block->size = sizeof(DxifCallNumber);
  block->numberKind = number->numberKind;
  block->numberAttribute = number->numberAttribute;
  block->numberType = phoneType;
  block->number = CopyString(number->number);

  DxifCallCreateMessage message = {};
  message.header.size = sizeof message;
  message.header.identifier = kMsgCallCreate;
  message.callType = callType;
  message.number = block;
  DxifExchange exchange(link_, &message.header);
  // Released whatever the send gave: a failed send may still have taken the block over.
  const uint32_t sent = exchange.Send(ReplyAfter::kAnySend);
  const uint8_t repliedCallId = message.callId;
  const uint32_t cause = message.cause;
  bool freeReached = false;
  const uint32_t freed = exchange.Release(freeReached);
  // A free that never reached a library (none loaded, or one without the entry point)
  // leaves the block ours alone.
  if (!freeReached) ReleaseNumberBlock(block);
  // The client's outputs are written once the message is released, so that one that
  // cannot be written (only its first byte readable) faults with nothing left to release.
  if (sent == RC_OK) {
    *callId = repliedCallId;
    *status = cause;
  } else if (sent == RC_REJECTED_BY_DEVICE) {
    *callId = 0xFF;
    *status = cause;
  }
  return sent != RC_OK ? sent : freed;
}

// 0x402: the phone answers the ringing call.
uint32_t CDxifCallControl::AnswerCall(uint8_t callId, uint32_t* status) {
  return ExchangeCallMessage(kMsgCallAnswer, callId, 0, status);
}

// 0x403: the phone ends the call.
uint32_t CDxifCallControl::ReleaseCall(uint8_t callId, uint32_t* status) {
  return ExchangeCallMessage(kMsgCallRelease, callId, 0, status);
}

// Every operation code but 6 goes to the phone unchanged.
uint32_t CDxifCallControl::ControlCall(uint8_t callId, uint8_t operation, uint32_t* status) {
  if (operation == kRefusedOperation) return RC_INVALID_PARAMETER;
  return ExchangeCallMessage(kMsgCallControl, callId, operation, status);
}

// The cause is valid after success and after the phone's rejection; the record carries
// no pointer, so nothing is freed.
uint32_t CDxifCallControl::ExchangeCallMessage(uint32_t identifier, uint8_t callId, uint8_t operation,
                                               uint32_t* status) {
  DxifCallMessage message = {};
  message.header.size = sizeof message;
  message.header.identifier = identifier;
  message.callId = callId;
  message.operation = operation;
  const uint32_t sent = link_.Send(&message.header);
  if (sent == RC_OK || sent == RC_REJECTED_BY_DEVICE) *status = message.cause;
  return sent;
}

// 0x405 names no call: the phone reports the call it chooses, and the reply says which.
// The client's record is filled under the exchange's guard, so that the reply is released
// even when the record cannot be written.
uint32_t CDxifCallControl::GetCallStatus(uint8_t, CCAPI_CALL_INFO* info, uint32_t* status) {
  DxifCallStatusMessage message = {};
  message.header.size = sizeof message;
  message.header.identifier = kMsgCallStatus;
  DxifExchange exchange(link_, &message.header);
  const uint32_t sent = exchange.Send();
  if (sent == RC_REJECTED_BY_DEVICE) *status = message.noCall;
  RETURN_IF_NOT_OK(sent);
  const uint32_t result = exchange.ReadGuarded([&] { return FillCallStatus(message, info, status); });
  exchange.Release();
  return result;
}

// Incoming messages of the call-control service become one record each; the library
// keeps its record, which is only read here.
uint32_t CDxifCallControl::MessageArrived(DxifMessageHeader* message) {
  _CALL_CONTROL_NTF* record = nullptr;
  RETURN_IF_NOT_OK(ConvertCallMessage(message, record));
  return record != nullptr ? QueueOrRelease(*this, record) : RC_OK;
}

// The link's notice becomes a record of kind 2 without call information.
uint32_t CDxifCallControl::LinkNotice() {
  _CALL_CONTROL_NTF* record = NewCallRecord(CC_NTF_LINK);
  if (record == nullptr) return RC_OK;
  return QueueOrRelease(*this, record);
}

}  // namespace phoneapi
