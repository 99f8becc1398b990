#include "callcontrol/kel_call_control_z7.h"

#include <new>

#include "base/client_memory.h"
#include "base/fault_guard.h"
#include "base/foreign_memory.h"
#include "base/pointer_check.h"
#include "base/result.h"
#include "binding/link_reply.h"
#include "binding/service_binding.h"
#include "callcontrol/call_control_helpers.h"
#include "callcontrol/call_numbers.h"
#include "callcontrol/kel_call_messages.h"
#include "callcontrol/kel_cause.h"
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

// What a status reply or a call indication says about its call.
struct CallBlockContents {
  bool haveCall = false;
  KelCallData call = {};
  bool haveCause = false;
  uint32_t cause = 0;
};

// Which block types a message carries its call and numbers in.
enum class BlockSource { StatusReply, CallIndication };

// One descriptor of a reply's or an incoming message's block array, copied: numbers into
// `numbers`, the call and the cause into `contents`. Each block is copied before use; a
// block whose data is null or unreadable (or shorter than its type's fields) is skipped.
void ReadCallBlock(const KelCallBlock& block, BlockSource source, CallNumbers& numbers, CallBlockContents& contents) {
  switch (block.type) {
    case kKelBlockCallStatus:
      if (source != BlockSource::StatusReply) break;
      [[fallthrough]];
    case kKelBlockCall: {
      KelCallData call = {};
      if (!ReadForeign(call, block.data)) break;
      contents.haveCall = true;
      contents.call = call;
      break;
    }
    case kKelBlockCaller:
      if (source != BlockSource::CallIndication) break;
      [[fallthrough]];
    case kKelBlockNumber: {
      KelNumberData data = {};
      if (!ReadForeign(data, block.data)) break;
      const uint8_t kind = block.type == kKelBlockCaller ? kNumberKindCaller : kNumberKindDialled;
      numbers.Add(kind, data.byte4, data.byte5, CopyString(data.number));
      break;
    }
    case kKelBlockOtherNumber: {
      KelNumberData data = {};
      if (!ReadForeign(data, block.data)) break;
      numbers.Add(kNumberKindOther, data.byte6, data.byte4, CopyString(data.number));
      break;
    }
    case kKelBlockCause: {
      KelCauseData data = {};
      if (!ReadForeign(data, block.data)) break;
      contents.haveCause = true;
      contents.cause = data.cause;  // a later cause block replaces an earlier one
      break;
    }
    default: break;
  }
}

// The block array of a reply or an incoming message, descriptor by descriptor in array
// order. An array that cannot be read as far as its count says (a null array, one that
// runs into unreadable memory or past its heap block) is the library's fault and fails
// the read; what was gathered stays in `numbers` for its release.
bool ReadCallBlocks(const KelCallBlock* array, uint8_t count, BlockSource source, CallNumbers& numbers,
                    CallBlockContents& contents) {
  return ReadForeignArray(array, count, [&](const KelCallBlock& block) {
           ReadCallBlock(block, source, numbers, contents);
         }) == RC_OK;
}

// The cause as clients see it; 0 stays 0.
uint32_t ReportedCause(uint32_t cause) { return cause == 0 ? 0 : MapKelCause(cause); }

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
  ServiceExchange exchange(KelBinding());
  const uint32_t sent = link_.Send(kKelCallCreate, &message);
  const uint8_t repliedCallId = message.callId;
  bool freeReached = false;
  const uint32_t freed = link_.Free(kKelCallCreate, &message, freeReached);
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
// reply is released whatever the send or the reading gave.
uint32_t CKelCallControlZ7::StatusExchange(uint8_t callId, CCAPI_CALL_INFO* info, uint32_t* status,
                                           uint8_t selector) {
  KelCallStatusMessage message = {};
  message.size = sizeof message;
  message.callId = callId;
  message.selector = selector;
  ServiceExchange exchange(KelBinding());
  const uint32_t sent = link_.Send(kKelCallStatus, &message);
  KelReply reply(link_, kKelCallStatus, &message);  // released whatever the send gave
  CallNumbers numbers;  // releases what is not placed, on every way out
  uint32_t read = RC_OK;
  CallBlockContents contents;
  if (sent == RC_OK && message.blockCount != 0 &&
      !ReadCallBlocks(message.blocks, message.blockCount, BlockSource::StatusReply, numbers, contents)) {
    read = RC_UNEXPECTED_EXCEPTION;  // nothing of the reply reaches the client's record
  } else if (sent == RC_OK && message.blockCount != 0) {
    // The client's record is written under a guard, so that the reply is released even
    // when the record cannot be written. The guard holds nothing to release: the reply's
    // and the numbers' owners live outside it.
    read = GuardedCall([&]() -> uint32_t {
      uint8_t flags = 0;
      uint8_t id = message.callId;
      StripCallIdFlags(id, flags);
      info->callId = id;
      if (contents.haveCall) {
        info->callType = contents.call.callType;
        info->callState = contents.call.callState;
        info->callStateDetail = contents.call.callStateDetail;
      }
      if (contents.haveCause) *status = ReportedCause(contents.cause);
      numbers.PlaceInto(info);
      return RC_OK;
    });
  }
  const uint32_t freed = reply.Release();
  RETURN_IF_NOT_OK(sent);
  return read != RC_OK ? read : freed;
}

// The connection's notice becomes a record of kind 2 without call information.
uint32_t CKelCallControlZ7::LinkNotice() {
  auto* record = new (std::nothrow) _CALL_CONTROL_NTF{sizeof(_CALL_CONTROL_NTF), CC_NTF_LINK, 0, nullptr};
  if (record == nullptr) return RC_OK;
  return QueueOrRelease(*this, record);
}

// KEL_CC_CALL_IND becomes a record of kind 5 with the call, its numbers and the cause.
// The library keeps its record, which is only read here.
uint32_t CKelCallControlZ7::MessageArrived(uint32_t messageIdentifier, void* record) {
  if (messageIdentifier != kKelCallIndication) return RC_OK;
  KelCallIndicationMessage message = {};
  if (!ReadForeign(&message, record, kKelCallIndicationMinSize)) return RC_OK;
  if (message.blockCount == 0) return RC_OK;
  // A record shorter than its fields is the library's fault: nothing is read past it.
  if (message.size < kKelCallIndicationMinSize) return RC_UNEXPECTED_EXCEPTION;

  // Neither the record nor its call information can be left out: the Kel library hears
  // 0x80100010 when either cannot be allocated, and nothing is queued.
  auto* notification = new (std::nothrow) _CALL_CONTROL_NTF{sizeof(_CALL_CONTROL_NTF), CC_NTF_CALL_STATUS, 0, nullptr};
  if (notification == nullptr) return RC_UNEXPECTED_EXCEPTION;
  auto* info = static_cast<CCAPI_CALL_INFO*>(HeapAllocZero(sizeof(CCAPI_CALL_INFO)));
  if (info == nullptr) {
    ReleaseNotificationRecord(notification);
    return RC_UNEXPECTED_EXCEPTION;
  }
  notification->info = info;
  info->size = sizeof(CCAPI_CALL_INFO);
  info->callId = message.callId;  // flag bits and all

  CallNumbers numbers;
  CallBlockContents contents;
  if (!ReadCallBlocks(message.blocks, message.blockCount, BlockSource::CallIndication, numbers, contents)) {
    ReleaseNotificationRecord(notification);
    return RC_UNEXPECTED_EXCEPTION;
  }
  if (contents.haveCall) {
    info->callType = contents.call.callType;
    info->callState = contents.call.callState;
    info->callStateDetail = contents.call.callStateDetail;
  }
  numbers.PlaceInto(info);
  notification->value = contents.haveCause ? ReportedCause(contents.cause) : 0;
  return QueueOrRelease(*this, notification);
}

}  // namespace phoneapi
