#pragma once
// The event-log notification record, built by the link callbacks on the message
// library's threads, queued on the handler's worker and released after delivery (or,
// still queued, when the handler is destroyed). The record comes from ordinary
// allocation; its change information is a zero-filled block of the process heap.
#include <cstddef>
#include <cstdint>

#include "phoneapi.h"

namespace phoneapi {

struct _ELOG_NOTIFY_DATA {
  uint32_t size;  // 16
  uint32_t kind;  // ELOG_NTF_CHANGE or ELOG_NTF_LINK
  ELOG_CHANGE_INFO* data;  // kind ELOG_NTF_CHANGE; null for a link notice
};
static_assert(sizeof(_ELOG_NOTIFY_DATA) == 16, "_ELOG_NOTIFY_DATA size");
static_assert(offsetof(_ELOG_NOTIFY_DATA, kind) == 4, "kind offset");
static_assert(offsetof(_ELOG_NOTIFY_DATA, data) == 8, "data offset");

// A link notice (kind ELOG_NTF_LINK, no data); null when it cannot be allocated.
_ELOG_NOTIFY_DATA* NewLinkNotice();
// A change notice with its zero-filled change information set to `change` and
// `entryId`; null (nothing left allocated) when either allocation fails.
_ELOG_NOTIFY_DATA* NewChangeNotice(uint32_t change, uint32_t entryId);

// Frees the record: the change information (wiped), then the record itself.
void ReleaseNotificationRecord(_ELOG_NOTIFY_DATA* record);
// Hands one record to one registered client interface (worker thread, under the guard).
void DeliverNotification(IELogNotify* sink, const _ELOG_NOTIFY_DATA& record);

}  // namespace phoneapi
