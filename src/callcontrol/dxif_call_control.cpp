#include "callcontrol/dxif_call_control.h"

#include <new>

#include "base/client_memory.h"
#include "base/fault_guard.h"
#include "base/foreign_memory.h"
#include "base/pointer_check.h"
#include "base/result.h"
#include "binding/link_reply.h"
#include "binding/service_binding.h"
#include "callcontrol/call_control_helpers.h"
#include "callcontrol/dxif_call_messages.h"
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

// A call information block of the process heap with size 24 and the call identifier
// stripped of its flag bits; null when it cannot be allocated.
CCAPI_CALL_INFO* NewCallInfo(uint8_t callIdByte) {
  auto* info = static_cast<CCAPI_CALL_INFO*>(HeapAllocZero(sizeof(CCAPI_CALL_INFO)));
  if (info == nullptr) return nullptr;
  info->size = sizeof(CCAPI_CALL_INFO);
  uint8_t flags = 0;
  info->callId = callIdByte;
  StripCallIdFlags(info->callId, flags);
  return info;
}

// Fills `record` from an incoming 0x4FC, 0x4FD or 0x4FE.
uint32_t ReadCallMessage(const DxifMessageHeader* message, uint32_t identifier, _CALL_CONTROL_NTF* record) {
  DxifCallMessage m = {};
  if (!ReadForeign(&m, message, kCallMessageMinSize)) return RC_UNEXPECTED_EXCEPTION;
  record->kind = identifier == kMsgCallCause ? CC_NTF_CALL_CAUSE
                 : identifier == kMsgCallFlags ? CC_NTF_CALL_FLAGS
                                               : CC_NTF_LINK;
  record->value = m.cause;
  record->info = NewCallInfo(m.callId);
  // The message's own flag byte, not the bit stripped from the identifier.
  if (record->info != nullptr && identifier == kMsgCallFlags) record->info->callFlags = m.operation;
  return RC_OK;
}

// Fills `record` from an incoming 0x4FA or 0x4FF: the call and a copy of each number. A
// number array that is missing, cannot be read as far as its count says (past its heap
// block, or into unreadable memory), or cannot be allocated fails the message; what was
// built so far stays in the record for its release.
uint32_t ReadCallInfoMessage(const DxifMessageHeader* message, _CALL_CONTROL_NTF* record) {
  DxifCallInfoMessage m = {};
  if (!ReadForeign(&m, message, kCallInfoMinSize)) return RC_UNEXPECTED_EXCEPTION;
  record->kind = CC_NTF_CALL_STATUS;
  record->value = m.cause;
  CCAPI_CALL_INFO* info = NewCallInfo(m.callId);
  record->info = info;
  if (info == nullptr) return RC_OK;  // delivered without call information
  info->callType = m.callType;
  info->callState = m.callState;
  info->callStateDetail = m.callStateDetail;
  if (m.numberCount == 0) return RC_OK;
  if (!IsReadablePointer(m.numbers)) return RC_UNEXPECTED_EXCEPTION;
  const uint8_t count = static_cast<uint8_t>(m.numberCount);
  if (count == 0) return RC_OK;  // a count of 0x100, 0x200 ...: no entry
  auto* numbers = static_cast<CCAPI_NUMBER_INFO*>(HeapAllocZero(count * sizeof(CCAPI_NUMBER_INFO)));
  if (numbers == nullptr) return RC_UNEXPECTED_EXCEPTION;
  // Count and array first: a failure below leaves zero-filled entries the release skips.
  info->numbers = numbers;
  info->numberCount = count;
  CCAPI_NUMBER_INFO* entry = numbers;
  return ReadForeignArray(m.numbers, count, [&](const DxifCallNumber& block) {
    entry->size = sizeof(CCAPI_NUMBER_INFO);
    entry->numberKind = static_cast<uint8_t>(block.numberKind);
    entry->numberAttribute = block.numberAttribute;
    entry->numberType = block.numberType;
    entry->number = CopyString(block.number);
    ++entry;
  });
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
  ServiceExchange exchange(DxifBinding());
  const uint32_t sent = link_.Send(&message.header);
  const uint8_t repliedCallId = message.callId;
  const uint32_t cause = message.cause;
  // Released whatever the send gave: a failed send may still have taken the block over.
  bool freeReached = false;
  const uint32_t freed = link_.Free(&message.header, freeReached);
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
uint32_t CDxifCallControl::GetCallStatus(uint8_t, CCAPI_CALL_INFO* info, uint32_t* status) {
  DxifCallStatusMessage message = {};
  message.header.size = sizeof message;
  message.header.identifier = kMsgCallStatus;
  ServiceExchange exchange(DxifBinding());
  const uint32_t sent = link_.Send(&message.header);
  if (sent == RC_REJECTED_BY_DEVICE) *status = message.noCall;
  RETURN_IF_NOT_OK(sent);

  DxifReply reply(link_, &message.header);
  // The client's record is filled under a guard, so that the reply is released even when
  // the record cannot be written. The guard holds nothing to release: the reply's owner
  // lives outside it, and the entry is allocated only once nothing more can fault.
  const uint32_t result = GuardedCall([&]() -> uint32_t {
    if (message.noCall != 0) {
      info->callId = info->callType = info->callState = info->callStateDetail = info->callFlags = 0xFF;
      info->numberCount = 0;
      info->numbers = nullptr;
      return RC_OK;
    }
    uint8_t flags = 0;
    uint8_t id = message.callId;
    StripCallIdFlags(id, flags);
    info->callId = id;
    info->callFlags = flags;
    info->callType = message.callType;
    info->callState = message.callState;
    info->callStateDetail = message.callStateDetail;
    *status = 0;
    if (!IsReadablePointer(message.number)) return RC_OK;
    // The numbers field is written before the entry exists: a record that ends before it
    // (only its first bytes writable) faults with nothing allocated.
    *static_cast<CCAPI_NUMBER_INFO* volatile*>(&info->numbers) = nullptr;
    auto* entry = static_cast<CCAPI_NUMBER_INFO*>(HeapAllocZero(sizeof(CCAPI_NUMBER_INFO)));
    if (entry == nullptr) return RC_UNEXPECTED_EXCEPTION;
    entry->size = sizeof(CCAPI_NUMBER_INFO);
    entry->numberKind = 5;
    entry->numberAttribute = message.numberAttribute;
    entry->numberType = message.numberType;
    entry->number = CopyString(message.number);
    info->numberCount = 1;
    info->numbers = entry;
    return RC_OK;
  });
  reply.Release();
  return result;
}

// Incoming messages of the call-control service become one record each; the library
// keeps its record, which is only read here.
uint32_t CDxifCallControl::MessageArrived(DxifMessageHeader* message) {
  DxifMessageHeader header = {};
  if (!ReadForeign(header, message)) return RC_OK;
  uint32_t minimum = 0;
  switch (header.identifier) {
    case kMsgCallEvent: minimum = kCallEventMinSize; break;
    case kMsgCallLinkEvent:
    case kMsgCallCause:
    case kMsgCallFlags: minimum = kCallMessageMinSize; break;
    case kMsgCallChanged:
    case kMsgCallIncoming: minimum = kCallInfoMinSize; break;
    default: return RC_OK;
  }
  // A message that finds no record to become is answered RC_NO_MEMORY, the DXIF
  // library's code for it; a record without room for its call information still goes.
  auto* record = new (std::nothrow) _CALL_CONTROL_NTF{sizeof(_CALL_CONTROL_NTF), 0, 0, nullptr};
  if (record == nullptr) return RC_NO_MEMORY;
  // A record shorter than its fields is the library's fault: nothing is read past it.
  uint32_t read = header.size < minimum ? RC_UNEXPECTED_EXCEPTION : RC_OK;
  if (read == RC_OK) {
    read = GuardedCall([&]() -> uint32_t {
      switch (header.identifier) {
        case kMsgCallEvent: record->kind = CC_NTF_CALL_EVENT; return RC_OK;
        case kMsgCallChanged:
        case kMsgCallIncoming: return ReadCallInfoMessage(message, record);
        default: return ReadCallMessage(message, header.identifier, record);
      }
    });
  }
  if (read != RC_OK) {
    ReleaseNotificationRecord(record);
    return read;
  }
  return QueueOrRelease(*this, record);
}

// The link's notice becomes a record of kind 2 without call information.
uint32_t CDxifCallControl::LinkNotice() {
  auto* record = new (std::nothrow) _CALL_CONTROL_NTF{sizeof(_CALL_CONTROL_NTF), CC_NTF_LINK, 0, nullptr};
  if (record == nullptr) return RC_OK;
  return QueueOrRelease(*this, record);
}

}  // namespace phoneapi
