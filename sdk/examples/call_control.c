/* call_control.c: a session of the call-control family in C, against the default
 * simulated world's Z7 phone. It implements ICallControlNotify in C (a struct whose first
 * member points to the table of functions), places a call, waits for the call the phone's
 * scenario rings, answers it, reads its status and ends both calls. Exit status 0 when
 * every step succeeded, 1 when one failed. */
#include <stdio.h>
#include <windows.h>

#include "phoneapi.h"

/* [interface in C] (the API reference shows the lines between these two marks) */
/* The client's object: the interface first, so that the interface pointer the library
 * gets is the object's address, then what the methods share with main. */
typedef struct CallWatcher {
  ICallControlNotify iface;
  CRITICAL_SECTION lock;
  CONDITION_VARIABLE changed;
  uint8_t ringing; /* the incoming call, 0 until one rings */
} CallWatcher;

/* Slot 0. Runs on the handle's worker thread, never on the thread that called the
 * library; info (may be NULL) is the library's and valid only during this call. */
static uint32_t OnCallNotify(ICallControlNotify* self, uint32_t reserved, uint32_t kind, uint32_t value,
                             CCAPI_CALL_INFO* info) {
  CallWatcher* watcher = (CallWatcher*)self;
  (void)reserved;
  EnterCriticalSection(&watcher->lock);
  printf("notification %u, value 0x%X, call %u\n", (unsigned)kind, (unsigned)value, info ? info->callId : 0u);
  if (kind == CC_NTF_CALL_STATUS && info && info->numberCount > 0 && info->numbers &&
      info->numbers[0].numberKind == 5) /* the caller's number: a call rings */
    watcher->ringing = info->callId;
  LeaveCriticalSection(&watcher->lock);
  WakeAllConditionVariable(&watcher->changed);
  return 0;
}

/* Slot 1: the service library's notice without data. */
static uint32_t OnLinkNotify(ICallControlNotify* self) {
  (void)self;
  return 0;
}

static const ICallControlNotifyVtbl kCallWatcherTable = {OnCallNotify, OnLinkNotify};
/* [interface in C] (the API reference shows the lines between these two marks) */

/* The call that rang, or 0 when none rang within five seconds. */
static uint8_t WaitForRing(CallWatcher* watcher) {
  const ULONGLONG until = GetTickCount64() + 5000;
  uint8_t ringing;
  EnterCriticalSection(&watcher->lock);
  while (watcher->ringing == 0 && GetTickCount64() < until)
    SleepConditionVariableCS(&watcher->changed, &watcher->lock, (DWORD)(until - GetTickCount64()));
  ringing = watcher->ringing;
  LeaveCriticalSection(&watcher->lock);
  return ringing;
}

int main(void) {
  CallWatcher watcher; /* borrowed by the library: alive while registered */
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE phone = NULL;
  CCAPI_NUMBER_INFO number = {0};
  CCAPI_CALL_INFO info = {0};
  uint8_t dialled = 0, ringing = 0;
  uint32_t status = 0;
  uint32_t rc;
  int failed = 0;

  watcher.iface.lpVtbl = &kCallWatcherTable;
  InitializeCriticalSection(&watcher.lock);
  InitializeConditionVariable(&watcher.changed);
  watcher.ringing = 0;

  rc = CCAPI_Initialize(CCAPI_INTERFACE_VERSION, NULL);
  if (rc == RC_OK) rc = CCAPI_OpenHandle(L"004402118888888", &media, 0, &phone);
  if (rc != RC_OK) {
    printf("open failed: 0x%08X\n", (unsigned)rc);
    CCAPI_Terminate(NULL);
    return 1;
  }
  CCAPI_RegisterNotifyIF(phone, NOTIFY_REGISTER, &watcher.iface);

  number.size = sizeof number;
  number.number = L"+4912345678";
  number.numberType = 1; /* 1 to 4; each platform encodes it its own way */
  rc = CCAPI_CreateCall(phone, 0, 0, &number, &dialled, &status);
  printf("dialled call %u, result 0x%08X\n", (unsigned)dialled, (unsigned)rc);
  failed |= rc != RC_OK;

  ringing = WaitForRing(&watcher);
  if (ringing == 0) {
    printf("no call rang\n");
    failed = 1;
  } else {
    rc = CCAPI_AnswerCall(phone, 0, ringing, &status);
    printf("answered call %u, result 0x%08X\n", (unsigned)ringing, (unsigned)rc);
    failed |= rc != RC_OK;
    info.size = sizeof info;
    info.callId = ringing;
    rc = CCAPI_GetCallStatus(phone, 0, &info, &status);
    if (rc == RC_OK) {
      printf("call %u: state %u, %u number(s)\n", (unsigned)info.callId, (unsigned)info.callState,
             (unsigned)info.numberCount);
      CCAPI_FreeCallInfoStruct(&info); /* releases the numbers the library attached */
    }
    failed |= rc != RC_OK;
    failed |= CCAPI_ReleaseCall(phone, 0, ringing, &status) != RC_OK;
  }
  if (dialled != 0) failed |= CCAPI_ReleaseCall(phone, 0, dialled, &status) != RC_OK;

  /* Once unregistering has returned, the library calls the object no more. */
  CCAPI_RegisterNotifyIF(phone, NOTIFY_UNREGISTER, &watcher.iface);
  CCAPI_CloseHandle(phone);
  CCAPI_Terminate(NULL);
  DeleteCriticalSection(&watcher.lock);
  return failed ? 1 : 0;
}
