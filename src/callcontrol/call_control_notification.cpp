#include "callcontrol/call_control_notification.h"

#include "base/client_memory.h"
#include "base/pointer_check.h"

namespace phoneapi {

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
