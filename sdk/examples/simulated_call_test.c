/* simulated_call_test.c: a test of application code in C against the simulated phones,
 * through the simulator's control interface and its C loader (sim/include). It builds a
 * world of its own, makes the phone ring, answers the call through a notification
 * interface written in C, makes the phone refuse the first answer, and checks what the
 * phone received and that the session left nothing open in the simulator. Exit status 0
 * when every check passed, 1 otherwise. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "phoneapi.h"
#include "simphone_c_loader.h"

static const char kSerial[] = "990001000000017";

/* Remembers the call that rings; runs on the handle's worker thread. */
typedef struct RingWatcher {
  ICallControlNotify iface;
  HANDLE rang;
  volatile LONG ringing;
} RingWatcher;

static uint32_t OnCallNotify(ICallControlNotify* self, uint32_t reserved, uint32_t kind, uint32_t value,
                             CCAPI_CALL_INFO* info) {
  RingWatcher* watcher = (RingWatcher*)self;
  (void)reserved, (void)value;
  if (kind == CC_NTF_CALL_STATUS && info && info->callState == 2) {
    InterlockedExchange(&watcher->ringing, info->callId);
    SetEvent(watcher->rang);
  }
  return 0;
}

static uint32_t OnLinkNotify(ICallControlNotify* self) {
  (void)self;
  return 0;
}

static const ICallControlNotifyVtbl kRingWatcherTable = {OnCallNotify, OnLinkNotify};

/* How many requests of the DXIF message `message` reached the phone. */
static uint32_t RequestsReceived(SimPhoneControl* sim, uint32_t message) {
  uint32_t n = 0, i;
  for (i = 0; i < sim->journal_count(); ++i) {
    SIM_JOURNAL_ENTRY entry;
    memset(&entry, 0, sizeof entry);
    entry.size = sizeof entry;
    if (sim->journal_get(i, &entry) == SIM_OK && entry.kind == SIM_JOURNAL_CALL && entry.message == message &&
        strcmp(entry.entry, "DXIFAPI_SendMessage") == 0)
      ++n;
  }
  return n;
}

int main(void) {
  SimPhoneControl sim;
  RingWatcher watcher;
  SIM_FAULT refuse;
  uint32_t media = PHONEAPI_MEDIA_ANY, incoming = 0, rc, first, second, answers, left;
  uint32_t firstStatus = 0, secondStatus = 0, status = 0;
  PHONEAPI_HANDLE phone = NULL;
  uint8_t ringing = 0;
  char key[16], call[256] = {0};
  int passed;

  if (!SimPhoneControl_LoadRegistered(&sim)) { /* the simulator that siminstall registered */
    printf("FAILED: %s\n", sim.error);
    return 1;
  }
  sim.reset(); /* this test's own world instead of the default one */
  if (sim.load_world_text("[phone 990001000000017]\n"
                          "platform = 0x2000020\n"
                          "connection = media=4 value1=1 value2=0 text1=\"USB cable\" text2=COM3\n") != SIM_OK) {
    printf("FAILED: %s\n", sim.last_error());
    return 1;
  }

  CCAPI_Initialize(CCAPI_INTERFACE_VERSION, NULL);
  rc = CCAPI_OpenHandle(L"990001000000017", &media, 0, &phone);
  if (rc != RC_OK) {
    printf("FAILED: CCAPI_OpenHandle 0x%08X\n", (unsigned)rc);
    return 1;
  }
  watcher.iface.lpVtbl = &kRingWatcherTable;
  watcher.rang = CreateEventW(NULL, TRUE, FALSE, NULL);
  watcher.ringing = 0;
  CCAPI_RegisterNotifyIF(phone, NOTIFY_REGISTER, &watcher.iface);

  /* The phone rings, as its library would announce an incoming call. */
  sim.event_incoming_call(kSerial, "+4940123456", 0, &incoming);
  if (WaitForSingleObject(watcher.rang, 5000) == WAIT_OBJECT_0) ringing = (uint8_t)watcher.ringing;
  printf("the phone rings: call %u\n", (unsigned)ringing);

  /* The phone refuses the next answer request with cause 0x12. */
  refuse = SimPhoneControl_MakeFault(SIM_LIB_DXIF, "DXIFAPI_SendMessage", SIM_FAULT_CAUSE);
  refuse.message = 0x402; /* a DXIF phone's answer request */
  refuse.code = SIM_DXIF_REJECTED;
  refuse.value = 0x12;
  sim.fault_add(&refuse);
  first = CCAPI_AnswerCall(phone, 0, ringing, &firstStatus);
  printf("first answer: result 0x%08X, cause 0x%X\n", (unsigned)first, (unsigned)firstStatus);
  second = CCAPI_AnswerCall(phone, 0, ringing, &secondStatus);
  printf("second answer: result 0x%08X, cause 0x%X\n", (unsigned)second, (unsigned)secondStatus);

  /* What the phone holds now and what reached it. */
  snprintf(key, sizeof key, "call.%u", (unsigned)ringing);
  sim.phone_get(kSerial, key, call, sizeof call);
  printf("the phone's call: %s\n", call);
  answers = RequestsReceived(&sim, 0x402);
  printf("answer requests the phone received: %u\n", (unsigned)answers);

  CCAPI_ReleaseCall(phone, 0, ringing, &status);
  CCAPI_RegisterNotifyIF(phone, NOTIFY_UNREGISTER, &watcher.iface);
  CCAPI_CloseHandle(phone);
  CCAPI_Terminate(NULL);
  CloseHandle(watcher.rang);
  sim.wait_idle(5000);
  left = sim.outstanding();
  printf("left open or unfreed in the simulator: %u\n", (unsigned)left);
  SimPhoneControl_Unload(&sim);

  passed = ringing != 0 && ringing == incoming && first == SIM_DXIF_REJECTED && firstStatus == 0x12 &&
           second == RC_OK && answers == 2 && left == 0;
  printf(passed ? "passed\n" : "FAILED\n");
  return passed ? 0 : 1;
}
