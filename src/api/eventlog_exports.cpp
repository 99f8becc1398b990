// The event-log operations: a read in three steps, the Free function, registration.
#include "api/call_frame.h"
#include "base/client_memory.h"
#include "base/pointer_check.h"
#include "eventlog/event_log_handler.h"
#include "handles/notifying_handler.h"
#include "phoneapi.h"

using namespace phoneapi;

/* In: handle, reserved 0, readHandle out. Out: *readHandle = handle on success. */
extern "C" uint32_t ELOGAPI_ReadBegin(PHONEAPI_HANDLE handle, int32_t reserved, PHONEAPI_HANDLE* readHandle) {
  return HandleOperation<CEventLogHandler>(handle, [&](CEventLogHandler& h) {
    if (reserved != 0) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(readHandle)) return RC_INVALID_POINTER;
    uint32_t result = h.ReadBegin();
    if (result == RC_OK) *readHandle = handle;
    return result;
  });
}

/* In: handle, reserved 0, item (size 80). Out: the next item, or a non-zero end code. */
extern "C" uint32_t ELOGAPI_ReadNext(PHONEAPI_HANDLE handle, int32_t reserved, ELOG_ITEM* item) {
  return HandleOperation<CEventLogHandler>(handle, [&](CEventLogHandler& h) {
    if (reserved != 0) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(item)) return RC_INVALID_POINTER;
    if (item->size != sizeof(ELOG_ITEM)) return RC_INVALID_PARAMETER;
    return h.ReadNext(item);
  });
}

/* In: handle. Releases the items the read stored. */
extern "C" uint32_t ELOGAPI_ReadEnd(PHONEAPI_HANDLE handle) {
  return HandleOperation<CEventLogHandler>(handle, [&](CEventLogHandler& h) { return h.ReadEnd(); });
}

/* In: item (size 80). Releases text2 and text1; the record stays the client's. */
extern "C" uint32_t ELOGAPI_FreeLogItem(ELOG_ITEM* item) {
  return GuardedCall([&] {
    if (!IsReadablePointer(item)) return RC_INVALID_POINTER;
    if (item->size != sizeof(ELOG_ITEM)) return RC_INVALID_PARAMETER;
    ReleaseString(TakeFromRecord(item->text2));
    ReleaseString(TakeFromRecord(item->text1));
    return RC_OK;
  });
}

/* In: handle, flags NOTIFY_REGISTER / NOTIFY_UNREGISTER, interface. */
extern "C" uint32_t ELOGAPI_RegisterNotifyIF(PHONEAPI_HANDLE handle, int32_t flags, IELogNotify* notify) {
  return HandleOperation<CEventLogHandler>(handle, [&](CEventLogHandler& h) {
    if (!IsReadablePointer(notify)) return RC_INVALID_POINTER;
    uint32_t flag = static_cast<uint32_t>(flags);
    if (flag != NOTIFY_REGISTER && flag != NOTIFY_UNREGISTER) return RC_INVALID_PARAMETER;
    return ChangeRegistration(h, notify, flag);
  });
}
