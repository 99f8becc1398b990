#include "api/client_memory.h"
#include "eventlog/event_log_handler.h"

namespace phoneapi {

// Nested data first, then the record.
void ReleaseNotificationRecord(_ELOG_NOTIFY_DATA* record) {
  if (IsReadablePointer(record->data)) ReleaseBlock(record->data, true);
  delete record;
}

CEventLogHandler::~CEventLogHandler() { Stop(kDestructorStopTimeout); }

// Every interface sees the same change information; it is released after the last one.
uint32_t CEventLogHandler::Process(_ELOG_NOTIFY_DATA* record) {
  return DeliverAndRelease<IELogNotify>(*this, record, [](IELogNotify* sink, const _ELOG_NOTIFY_DATA& r) {
    if (r.kind == ELOG_NTF_LINK) {
      sink->OnLinkNotify();
    } else {
      sink->OnLogNotify(0, r.data);
    }
  });
}

}  // namespace phoneapi
