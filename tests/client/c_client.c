/* A client written in C: it includes the public header, implements a notification
 * interface the way C implements such interfaces (a struct pointing to a table of
 * functions taking the object first) and calls a few exports through the import
 * library. Returns 0, or the line of the first check that failed. */
#include <string.h>

#include "phoneapi.h"

#define CHECK(condition) \
  do {                   \
    if (!(condition)) return __LINE__; \
  } while (0)

typedef struct CallWatcher {
  ICallControlNotify iface; /* first, so the interface pointer is the object's address */
  int calls;
} CallWatcher;

static uint32_t OnCallNotify(ICallControlNotify* self, uint32_t reserved, uint32_t kind, uint32_t value,
                             CCAPI_CALL_INFO* info) {
  (void)reserved, (void)kind, (void)value, (void)info;
  ((CallWatcher*)self)->calls++;
  return 0;
}

static uint32_t OnLinkNotify(ICallControlNotify* self) {
  ((CallWatcher*)self)->calls++;
  return 0;
}

static const ICallControlNotifyVtbl kCallWatcherTable = {OnCallNotify, OnLinkNotify};

/* The C tables have one pointer per slot of the C++ classes. */
_Static_assert(sizeof(IDINotifyVtbl) == 4 * sizeof(void*), "IDINotify has four slots");
_Static_assert(sizeof(ICallControlNotifyVtbl) == 2 * sizeof(void*), "ICallControlNotify has two slots");
_Static_assert(sizeof(IELogNotifyVtbl) == 2 * sizeof(void*), "IELogNotify has two slots");

int RunCClient(void) {
  uint32_t version = 0;
  CHECK(CCAPI_GetAPIVersion(&version) == RC_OK && version == CCAPI_INTERFACE_VERSION);
  CHECK(CCAPI_Initialize(CCAPI_INTERFACE_VERSION, NULL) == RC_OK);

  CallWatcher watcher = {{&kCallWatcherTable}, 0};
  CHECK(CCAPI_RegisterNotifyIF(NULL, NOTIFY_REGISTER, &watcher.iface) == RC_INVALID_HANDLE);

  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE phone = NULL;
  CHECK(CCAPI_OpenHandle(L"", &media, 0, &phone) == RC_INVALID_PARAMETER);
  CHECK(phone == NULL);

  CCAPI_CALL_INFO info;
  memset(&info, 0, sizeof info);
  info.size = sizeof info;
  CHECK(CCAPI_FreeCallInfoStruct(&info) == RC_OK);
  CHECK(CCAPI_FreeCallInfoStruct(&info) == RC_INVALID_PARAMETER);

  ELOG_ITEM item;
  memset(&item, 0, sizeof item);
  item.size = sizeof item;
  CHECK(ELOGAPI_FreeLogItem(&item) == RC_OK);

  CHECK(CCAPI_Terminate(NULL) == RC_OK);
  CHECK(watcher.calls == 0);
  return 0;
}
