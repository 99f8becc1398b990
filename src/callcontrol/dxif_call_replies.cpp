#include "callcontrol/dxif_call_replies.h"

#include "base/client_memory.h"
#include "base/fault_guard.h"
#include "base/foreign_memory.h"
#include "base/pointer_check.h"
#include "callcontrol/call_control_helpers.h"
#include "callcontrol/call_numbers.h"

namespace phoneapi {
namespace {

// Call information for an incoming call identifier: its flag bits stripped.
CCAPI_CALL_INFO* NewIncomingCallInfo(uint8_t callIdByte) {
  uint8_t flags = 0;
  uint8_t callId = callIdByte;
  StripCallIdFlags(callId, flags);
  return NewCallInfo(callId);
}

// Fills `record` from an incoming 0x4FC, 0x4FD or 0x4FE.
uint32_t ReadCallMessage(const DxifMessageHeader* message, uint32_t identifier, _CALL_CONTROL_NTF* record) {
  DxifCallMessage m = {};
  if (!ReadForeign(&m, message, kCallMessageMinSize)) return RC_UNEXPECTED_EXCEPTION;
  record->kind = identifier == kMsgCallCause ? CC_NTF_CALL_CAUSE
                 : identifier == kMsgCallFlags ? CC_NTF_CALL_FLAGS
                                               : CC_NTF_LINK;
  record->value = m.cause;
  record->info = NewIncomingCallInfo(m.callId);
  // The message's own flag byte, not the bit stripped from the identifier.
  if (record->info != nullptr && identifier == kMsgCallFlags) record->info->callFlags = m.operation;
  return RC_OK;
}

// Fills `record` from an incoming 0x4FA or 0x4FF: the call and a copy of each number. What
// was built before a failure stays in the record for its release.
uint32_t ReadCallInfoMessage(const DxifMessageHeader* message, _CALL_CONTROL_NTF* record) {
  DxifCallInfoMessage m = {};
  if (!ReadForeign(&m, message, kCallInfoMinSize)) return RC_UNEXPECTED_EXCEPTION;
  record->kind = CC_NTF_CALL_STATUS;
  record->value = m.cause;
  CCAPI_CALL_INFO* info = NewIncomingCallInfo(m.callId);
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

// The bytes a message of `identifier` must hold; 0 for an identifier that is not handled.
uint32_t MinimumSizeOf(uint32_t identifier) {
  switch (identifier) {
    case kMsgCallEvent: return kCallEventMinSize;
    case kMsgCallLinkEvent:
    case kMsgCallCause:
    case kMsgCallFlags: return kCallMessageMinSize;
    case kMsgCallChanged:
    case kMsgCallIncoming: return kCallInfoMinSize;
    default: return 0;
  }
}

}  // namespace

uint32_t ConvertCallMessage(const DxifMessageHeader* message, _CALL_CONTROL_NTF*& record) {
  record = nullptr;
  DxifMessageHeader header = {};
  if (!ReadForeign(header, message)) return RC_OK;
  const uint32_t minimum = MinimumSizeOf(header.identifier);
  if (minimum == 0) return RC_OK;
  _CALL_CONTROL_NTF* built = NewCallRecord(0);
  if (built == nullptr) return RC_NO_MEMORY;
  // A record shorter than its fields is the library's fault: nothing is read past it.
  uint32_t read = header.size < minimum ? RC_UNEXPECTED_EXCEPTION : RC_OK;
  if (read == RC_OK) {
    read = GuardedCall([&]() -> uint32_t {
      switch (header.identifier) {
        case kMsgCallEvent: built->kind = CC_NTF_CALL_EVENT; return RC_OK;
        case kMsgCallChanged:
        case kMsgCallIncoming: return ReadCallInfoMessage(message, built);
        default: return ReadCallMessage(message, header.identifier, built);
      }
    });
  }
  if (read != RC_OK) {
    ReleaseNotificationRecord(built);
    return read;
  }
  record = built;
  return RC_OK;
}

uint32_t FillCallStatus(const DxifCallStatusMessage& reply, CCAPI_CALL_INFO* info, uint32_t* status) {
  if (reply.noCall != 0) {
    info->callId = info->callType = info->callState = info->callStateDetail = info->callFlags = 0xFF;
    info->numberCount = 0;
    info->numbers = nullptr;
    return RC_OK;
  }
  uint8_t flags = 0;
  uint8_t id = reply.callId;
  StripCallIdFlags(id, flags);
  info->callId = id;
  info->callFlags = flags;
  info->callType = reply.callType;
  info->callState = reply.callState;
  info->callStateDetail = reply.callStateDetail;
  *status = 0;
  if (!IsReadablePointer(reply.number)) return RC_OK;
  *static_cast<CCAPI_NUMBER_INFO* volatile*>(&info->numbers) = nullptr;
  auto* entry = static_cast<CCAPI_NUMBER_INFO*>(HeapAllocZero(sizeof(CCAPI_NUMBER_INFO)));
  if (entry == nullptr) return RC_UNEXPECTED_EXCEPTION;
  entry->size = sizeof(CCAPI_NUMBER_INFO);
  entry->numberKind = kNumberKindCaller;
  entry->numberAttribute = reply.numberAttribute;
  entry->numberType = reply.numberType;
  entry->number = CopyString(reply.number);
  info->numberCount = 1;
  info->numbers = entry;
  return RC_OK;
}

}  // namespace phoneapi
