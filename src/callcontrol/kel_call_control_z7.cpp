#include "callcontrol/kel_call_control_z7.h"

#include "base/client_memory.h"
#include "base/foreign_memory.h"
#include "base/result.h"
#include "binding/link_exchange.h"
#include "callcontrol/kel_call_messages.h"
#include "callcontrol/kel_call_replies.h"
#include "notify/notification_channel.h"

namespace phoneapi {
namespace {

// The number type of the client's record as a Z7 phone encodes it; false outside 1 to 4.
bool KelNumberType(uint8_t clientType, uint8_t& phoneType) {
  if (clientType < 1 || clientType > 4) return false;
  phoneType = static_cast<uint8_t>(clientType - 1);
  return true;
}

// The control message of each operation code 1 to 6; 0 for any other code.
uint32_t ControlMessage(uint8_t operation) {
  switch (operation) {
    case 1: return 0x107;
    case 2: return 0x108;
    case 3: return 0x109;
    case 4: return 0x105;
    case 5: return 0x106;
    case 6: return 0x10A;
    default: return 0;
  }
}

// Releases the blocks of a call creation that no library took over.
void ReleaseCreateBlocks(KelCallBlock* blocks) {
  auto* number = static_cast<KelNumberData*>(blocks[1].data);
  if (number != nullptr) ReleaseString(number->number);
  ReleaseBlock(blocks[0].data, false);
  ReleaseBlock(blocks[1].data, false);
  ReleaseBlock(blocks, false);
}

}  // namespace

// The connection subscribes to the incoming call message.
CKelCallControlZ7::CKelCallControlZ7() : LinkedHandler(kKelCallIndication) {}

// 0x101 with a call block and a number block of our own; KelFreeMessage releases both.
uint32_t CKelCallControlZ7::CreateCall(uint8_t callType, CCAPI_NUMBER_INFO* number, uint8_t* callId,
                                       uint32_t* status) {
  uint8_t phoneType = 0;
  if (!KelNumberType(number->numberType, phoneType)) return RC_INVALID_PARAMETER;
  auto* blocks = static_cast<KelCallBlock*>(HeapAllocZero(2 * sizeof(KelCallBlock)));
  if (blocks == nullptr) return RC_UNEXPECTED_EXCEPTION;
  // A block whose data cannot be allocated goes out without data; the phone judges it.
  auto* call = static_cast<KelCallData*>(HeapAllocZero(sizeof(KelCallData)));
  if (call != nullptr) *call = KelCallData{sizeof(KelCallData), callType, 1, 0, 0};
  blocks[0] = KelCallBlock{sizeof(KelCallBlock), kKelBlockCall, 0, call};
  auto* dialled = static_cast<KelNumberData*>(HeapAllocZero(sizeof(KelNumberData)));
  if (dialled != nullptr) {
    dialled->size = sizeof(KelNumberData);
    dialled->byte4 = number->numberAttribute;
    dialled->byte5 = phoneType;
    dialled->number = CopyString(number->number);
  }
  blocks[1] = KelCallBlock{sizeof(KelCallBlock), kKelBlockNumber, 0, dialled};

  KelCallCreateMessage message = {};
  message.size = sizeof message;
  message.blockCount = 2;
  message.blocks = blocks;
  KelExchange exchange(link_, kKelCallCreate, &message);
  const uint32_t sent = exchange.Send(ReplyAfter::kAnySend);
  const uint8_t repliedCallId = message.callId;
  bool freeReached = false;
  const uint32_t freed = exchange.Release(freeReached);
  // No library took the blocks over (none loaded, or one without the entry point), so
  // nothing else will ever release them.
  if (!freeReached) ReleaseCreateBlocks(blocks);
  // The client's outputs are written once the message is released, so that one that
  // cannot be written (only its first byte readable) faults with nothing left to release.
  if (sent == RC_OK) {
    *callId = repliedCallId;
    *status = 0;
  }
  return sent != RC_OK ? sent : freed;
}

// 0x102: the phone answers the ringing call.
uint32_t CKelCallControlZ7::AnswerCall(uint8_t callId, uint32_t* status) {
  return SendCallRequest(kKelCallAnswer, callId, status);
}

// 0x103: the phone ends the call.
uint32_t CKelCallControlZ7::ReleaseCall(uint8_t callId, uint32_t* status) {
  return SendCallRequest(kKelCallRelease, callId, status);
}

// Each operation code has a message of its own; other codes are refused unsent.
uint32_t CKelCallControlZ7::ControlCall(uint8_t callId, uint8_t operation, uint32_t* status) {
  const uint32_t identifier = ControlMessage(operation);
  if (identifier == 0) return RC_INVALID_PARAMETER;
  return SendCallRequest(identifier, callId, status);
}

// Nothing is read back from these requests: only the send's result counts.
uint32_t CKelCallControlZ7::SendCallRequest(uint32_t identifier, uint8_t callId, uint32_t* status) {
  KelCallRequestMessage message = {};
  message.size = sizeof message;
  message.callId = callId;
  const uint32_t sent = link_.Send(identifier, &message);
  if (sent == RC_OK) *status = 0;
  return sent;
}

// A reply without numbers to the first selector is asked again with the second.
uint32_t CKelCallControlZ7::GetCallStatus(uint8_t callId, CCAPI_CALL_INFO* info, uint32_t* status) {
  uint32_t result = StatusExchange(callId, info, status, kKelStatusSelectorFirst);
  if (result == RC_OK && info->numberCount == 0) result = StatusExchange(callId, info, status, kKelStatusSelectorRetry);
  return result;
}

// The reply's blocks are read before anything is written to the client's record, and the
// reply is released whatever the send or the reading gave. The client's record is written
// under the exchange's guard, so that the reply is released even when the record cannot be
// written; the reply's and the numbers' owners live outside it.
uint32_t CKelCallControlZ7::StatusExchange(uint8_t callId, CCAPI_CALL_INFO* info, uint32_t* status,
                                           uint8_t selector) {
  KelCallStatusMessage message = {};
  message.size = sizeof message;
  message.callId = callId;
  message.selector = selector;
  KelExchange exchange(link_, kKelCallStatus, &message);
  const uint32_t sent = exchange.Send(ReplyAfter::kAnySend);
  CallNumbers numbers;  // releases what is not placed, on every way out
  uint32_t read = RC_OK;
  CallBlockContents contents;
  if (sent == RC_OK && message.blockCount != 0) {
    if (ReadCallBlocks(message.blocks, message.blockCount, BlockSource::kStatusReply, numbers, contents)) {
      read = exchange.ReadGuarded([&] { return FillCallInfo(message.callId, contents, numbers, info, status); });
    } else {
      read = RC_UNEXPECTED_EXCEPTION;  // nothing of the reply reaches the client's record
    }
  }
  const uint32_t freed = exchange.Release();
  RETURN_IF_NOT_OK(sent);
  return read != RC_OK ? read : freed;
}

// The connection's notice becomes a record of kind 2 without call information.
uint32_t CKelCallControlZ7::LinkNotice() {
  _CALL_CONTROL_NTF* record = NewCallRecord(CC_NTF_LINK);
  if (record == nullptr) return RC_OK;
  return QueueOrRelease(*this, record);
}

// KEL_CC_CALL_IND becomes a record of kind 5 with the call, its numbers and the cause.
// The library keeps its record, which is only read here.
uint32_t CKelCallControlZ7::MessageArrived(uint32_t messageIdentifier, void* message) {
  _CALL_CONTROL_NTF* record = nullptr;
  RETURN_IF_NOT_OK(ConvertCallIndication(messageIdentifier, message, record));
  return record != nullptr ? QueueOrRelease(*this, record) : RC_OK;
}

}  // namespace phoneapi
