/* event_log.c: a session of the event-log family in C, against the default simulated
 * world's DXIF phone. It implements IELogNotify in C, reads the whole log (ReadBegin,
 * ReadNext until a non-zero code, ReadEnd), then waits for the change notice the phone's
 * scenario sends a second after the handle opened and finds the changed entry among the
 * items read. Exit status 0 when every step succeeded, 1 when one failed. */
#include <stdio.h>
#include <windows.h>

#include "phoneapi.h"

#define MAX_ENTRIES 256

typedef struct LogWatcher {
  IELogNotify iface; /* first: the interface pointer is the object's address */
  HANDLE changed;    /* set when a change notice arrived */
  ELOG_CHANGE_INFO change;
} LogWatcher;

/* Slot 0, on the handle's worker thread: the record is the library's, valid only during
 * the call, so the watcher keeps a copy. */
static uint32_t OnLogNotify(IELogNotify* self, uint32_t reserved, ELOG_CHANGE_INFO* change) {
  LogWatcher* watcher = (LogWatcher*)self;
  (void)reserved;
  watcher->change = *change;
  SetEvent(watcher->changed);
  return 0;
}

static uint32_t OnLinkNotify(IELogNotify* self) {
  (void)self;
  return 0;
}

static const IELogNotifyVtbl kLogWatcherTable = {OnLogNotify, OnLinkNotify};

int main(void) {
  LogWatcher watcher;
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE phone = NULL, read = NULL;
  uint32_t ids[MAX_ENTRIES];
  wchar_t first[MAX_ENTRIES][32];
  unsigned count = 0, i;
  uint32_t rc, end = RC_OK;
  int failed = 0;

  watcher.iface.lpVtbl = &kLogWatcherTable;
  watcher.changed = CreateEventW(NULL, TRUE, FALSE, NULL);
  rc = ELOGAPI_Initialize(ELOGAPI_INTERFACE_VERSION, NULL);
  if (rc == RC_OK) rc = ELOGAPI_OpenHandle(L"351756051234567", &media, 0, &phone);
  if (rc != RC_OK) {
    printf("open failed: 0x%08X\n", (unsigned)rc);
    ELOGAPI_Terminate(NULL);
    return 1;
  }
  ELOGAPI_RegisterNotifyIF(phone, NOTIFY_REGISTER, &watcher.iface);

  rc = ELOGAPI_ReadBegin(phone, 0, &read);
  while (rc == RC_OK) {
    ELOG_ITEM item = {0};
    item.size = sizeof item;
    end = ELOGAPI_ReadNext(read, 0, &item);
    if (end != RC_OK) break; /* every non-zero code ends the read; the item holds nothing */
    if (count == 0)
      printf("first item: entry %u, kind %u, category %u, value %u, %04u-%02u-%02u %02u:%02u:%02u, %ls, %ls\n",
             (unsigned)item.entryId, (unsigned)item.kind, (unsigned)item.category, (unsigned)item.value,
             item.year, item.month, item.day, item.hour, item.minute, item.second,
             item.text1 ? item.text1 : L"-", item.text2 ? item.text2 : L"-");
    if (count < MAX_ENTRIES) {
      ids[count] = item.entryId;
      lstrcpynW(first[count], item.text1 ? item.text1 : L"-", 32);
    }
    ++count;
    ELOGAPI_FreeLogItem(&item); /* releases text1 and text2 */
  }
  ELOGAPI_ReadEnd(phone);
  if (rc != RC_OK) {
    printf("read failed: 0x%08X\n", (unsigned)rc);
    failed = 1;
  } else {
    /* A DXIF phone's read ends with the library's own code, or RC_UNEXPECTED_EXCEPTION
     * when the phone answers with no further entry, as the simulated one does. */
    printf("read %u items; the read ended with 0x%08X\n", count, (unsigned)end);
    failed |= count == 0;
  }

  if (WaitForSingleObject(watcher.changed, 5000) != WAIT_OBJECT_0) {
    printf("no change notice\n");
    failed = 1;
  } else {
    const wchar_t* text = NULL;
    for (i = 0; i < count && i < MAX_ENTRIES; ++i)
      if (ids[i] == watcher.change.entryId) text = first[i];
    printf("change %u of entry %u (%ls)\n", (unsigned)watcher.change.change, (unsigned)watcher.change.entryId,
           text ? text : L"not in the log read");
    failed |= text == NULL;
  }

  ELOGAPI_RegisterNotifyIF(phone, NOTIFY_UNREGISTER, &watcher.iface);
  ELOGAPI_CloseHandle(phone);
  ELOGAPI_Terminate(NULL);
  CloseHandle(watcher.changed);
  return failed ? 1 : 0;
}
