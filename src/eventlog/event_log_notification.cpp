#include "eventlog/elog_notify_data.h"

#include "base/client_memory.h"
#include "base/pointer_check.h"

namespace phoneapi {

// Nested data first, then the record.
void ReleaseNotificationRecord(_ELOG_NOTIFY_DATA* record) {
  if (IsReadablePointer(record->data)) ReleaseBlock(record->data, true);
  delete record;
}

// Every interface sees the same change information; it is released after the last one.
void DeliverNotification(IELogNotify* sink, const _ELOG_NOTIFY_DATA& r) {
  if (r.kind == ELOG_NTF_LINK) {
    sink->OnLinkNotify();
  } else {
    sink->OnLogNotify(0, r.data);
  }
}

}  // namespace phoneapi
