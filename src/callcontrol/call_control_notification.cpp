#include "callcontrol/call_control_notification.h"

#include <new>

#include "base/client_memory.h"
#include "base/pointer_check.h"

namespace phoneapi {

// Ordinary allocation, released by the delivery.
_CALL_CONTROL_NTF* NewCallRecord(uint32_t kind) {
  return new (std::nothrow) _CALL_CONTROL_NTF{sizeof(_CALL_CONTROL_NTF), kind, 0, nullptr};
}

CCAPI_CALL_INFO* NewCallInfo(uint8_t callId) {
  auto* info = static_cast<CCAPI_CALL_INFO*>(HeapAllocZero(sizeof(CCAPI_CALL_INFO)));
  if (info == nullptr) return nullptr;
  info->size = sizeof(CCAPI_CALL_INFO);
  info->callId = callId;
  return info;
}

// Nested data first, then the record.
void ReleaseNotificationRecord(_CALL_CONTROL_NTF* record) {
  CCAPI_CALL_INFO* info = record->info;
  if (IsReadablePointer(info)) {
    if (IsReadablePointer(info->numbers)) {
      for (uint32_t i = 0; i < info->numberCount; ++i) ReleaseString(info->numbers[i].number);
      ReleaseBlock(info->numbers, false);
    }
    ReleaseBlock(info, false);
  }
  delete record;
}

// A link notice carries no call; every other kind goes to OnCallNotify with the record's
// own call information, valid during the call only.
void DeliverNotification(ICallControlNotify* sink, const _CALL_CONTROL_NTF& r) {
  if (r.kind == CC_NTF_LINK) {
    sink->OnLinkNotify();
  } else {
    sink->OnCallNotify(0, r.kind, r.value, r.info);
  }
}

}  // namespace phoneapi
