#include "callcontrol/kel_call_replies.h"

#include "base/client_memory.h"
#include "base/foreign_memory.h"
#include "callcontrol/call_control_helpers.h"
#include "callcontrol/kel_cause.h"

namespace phoneapi {
namespace {

// One descriptor of the array, copied: each block's data is copied before use.
void ReadCallBlock(const KelCallBlock& block, BlockSource source, CallNumbers& numbers, CallBlockContents& contents) {
  switch (block.type) {
    case kKelBlockCallStatus:
      if (source != BlockSource::kStatusReply) break;
      [[fallthrough]];
    case kKelBlockCall: {
      KelCallData call = {};
      if (!ReadForeign(call, block.data)) break;
      contents.haveCall = true;
      contents.call = call;
      break;
    }
    case kKelBlockCaller:
      if (source != BlockSource::kCallIndication) break;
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

}  // namespace

bool ReadCallBlocks(const KelCallBlock* array, uint8_t count, BlockSource source, CallNumbers& numbers,
                    CallBlockContents& contents) {
  return ReadForeignArray(array, count, [&](const KelCallBlock& block) {
           ReadCallBlock(block, source, numbers, contents);
         }) == RC_OK;
}

uint32_t ReportedCause(uint32_t cause) { return cause == 0 ? 0 : MapKelCause(cause); }

uint32_t FillCallInfo(uint8_t replyCallId, const CallBlockContents& contents, CallNumbers& numbers,
                      CCAPI_CALL_INFO* info, uint32_t* status) {
  uint8_t flags = 0;
  uint8_t id = replyCallId;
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
}

uint32_t ConvertCallIndication(uint32_t messageIdentifier, const void* message, _CALL_CONTROL_NTF*& record) {
  record = nullptr;
  if (messageIdentifier != kKelCallIndication) return RC_OK;
  KelCallIndicationMessage indication = {};
  if (!ReadForeign(&indication, message, kKelCallIndicationMinSize)) return RC_OK;
  if (indication.blockCount == 0) return RC_OK;
  // A record shorter than its fields is the library's fault: nothing is read past it.
  if (indication.size < kKelCallIndicationMinSize) return RC_UNEXPECTED_EXCEPTION;

  _CALL_CONTROL_NTF* built = NewCallRecord(CC_NTF_CALL_STATUS);
  if (built == nullptr) return RC_UNEXPECTED_EXCEPTION;
  CCAPI_CALL_INFO* info = NewCallInfo(indication.callId);  // flag bits and all
  if (info == nullptr) {
    ReleaseNotificationRecord(built);
    return RC_UNEXPECTED_EXCEPTION;
  }
  built->info = info;

  CallNumbers numbers;
  CallBlockContents contents;
  if (!ReadCallBlocks(indication.blocks, indication.blockCount, BlockSource::kCallIndication, numbers, contents)) {
    ReleaseNotificationRecord(built);
    return RC_UNEXPECTED_EXCEPTION;
  }
  if (contents.haveCall) {
    info->callType = contents.call.callType;
    info->callState = contents.call.callState;
    info->callStateDetail = contents.call.callStateDetail;
  }
  numbers.PlaceInto(info);
  built->value = contents.haveCause ? ReportedCause(contents.cause) : 0;
  record = built;
  return RC_OK;
}

}  // namespace phoneapi
