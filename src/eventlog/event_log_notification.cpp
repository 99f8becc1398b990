#include "eventlog/event_log_notification.h"

#include <windows.h>

#include <new>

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

// Ordinary allocation, released by Process after delivery.
_ELOG_NOTIFY_DATA* NewLinkNotice() { return new (std::nothrow) _ELOG_NOTIFY_DATA{16, ELOG_NTF_LINK, nullptr}; }

// The change information is a zero-filled block of the process heap, released wiped.
_ELOG_NOTIFY_DATA* NewChangeNotice(uint32_t change, uint32_t entryId) {
  auto* info = static_cast<ELOG_CHANGE_INFO*>(HeapAllocZero(sizeof(ELOG_CHANGE_INFO)));
  if (info == nullptr) return nullptr;
  auto* record = new (std::nothrow) _ELOG_NOTIFY_DATA{16, ELOG_NTF_CHANGE, info};
  if (record == nullptr) {
    ReleaseBlock(info, true);
    return nullptr;
  }
  info->size = sizeof *info;
  info->change = change;
  info->entryId = entryId;
  return record;
}

}  // namespace phoneapi
