/* What both MSVC-ABI call clients share (one in C++, one in C): the few kernel32
 * functions they use, declared here because there is no Windows SDK and no C runtime; the
 * simulator's control functions, looked up in bin\sim\simphone.dll; and the scenario
 * itself, which opens a call-control handle on each simulated phone, registers the
 * client's interface, lets the simulator ring a call and send a link notice, and checks
 * what the interface heard.
 *
 * The client's interface methods write what they hear into `g_heard` and signal its event;
 * the scenario waits for each at most 5 s. RunCallScenario returns 0, or the line of the
 * first check that failed (after printing it). */
#ifndef CALL_CLIENT_SUPPORT_H
#define CALL_CLIENT_SUPPORT_H

#include "phoneapi.h"

#ifdef __cplusplus
extern "C" {
#endif

__declspec(dllimport) int __stdcall CloseHandle(void* handle);
__declspec(dllimport) void* __stdcall CreateEventA(void* attributes, int manualReset, int initialState, const char* name);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);
__declspec(dllimport) unsigned long __stdcall GetCurrentThreadId(void);
__declspec(dllimport) unsigned long __stdcall GetModuleFileNameA(void* module, char* path, unsigned long size);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* path);
__declspec(dllimport) int __stdcall SetEvent(void* event);
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* handle, unsigned long milliseconds);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size, unsigned long* written,
                                              void* overlapped);

/* The compiler may call these for copies and zero-fills even without a C runtime. */
void* memset(void* target, int value, size_t size) {
  volatile unsigned char* p = (volatile unsigned char*)target;
  while (size--) *p++ = (unsigned char)value;
  return target;
}
void* memcpy(void* target, const void* source, size_t size) {
  volatile unsigned char* t = (volatile unsigned char*)target;
  const unsigned char* s = (const unsigned char*)source;
  while (size--) *t++ = *s++;
  return target;
}

#ifdef __cplusplus
}
#endif

/* What the client's interface heard, written on the handle's worker thread. */
typedef struct Heard {
  void* event;          /* signalled after each notification */
  unsigned calls;       /* OnCallNotify */
  unsigned links;       /* OnLinkNotify */
  unsigned long thread; /* the thread of the last one */
  uint32_t reserved, kind, value;
  int hadInfo;
  uint32_t infoSize;
  uint8_t callId, callType, callState, numberCount, numberKind;
  wchar_t number[32];
} Heard;
static Heard g_heard;

/* Called by both clients' OnCallNotify: copies what the record holds while it is valid. */
static void HeardCall(uint32_t reserved, uint32_t kind, uint32_t value, const CCAPI_CALL_INFO* info) {
  g_heard.reserved = reserved;
  g_heard.kind = kind;
  g_heard.value = value;
  g_heard.hadInfo = info != 0;
  if (info != 0) {
    g_heard.infoSize = info->size;
    g_heard.callId = info->callId;
    g_heard.callType = info->callType;
    g_heard.callState = info->callState;
    g_heard.numberCount = info->numberCount;
    if (info->numberCount > 0 && info->numbers != 0) {
      unsigned i = 0;
      g_heard.numberKind = info->numbers[0].numberKind;
      for (; info->numbers[0].number != 0 && info->numbers[0].number[i] != 0 && i < 31; ++i) {
        g_heard.number[i] = info->numbers[0].number[i];
      }
      g_heard.number[i] = 0;
    }
  }
  g_heard.thread = GetCurrentThreadId();
  g_heard.calls++;
  SetEvent(g_heard.event);
}

static void HeardLink(void) {
  g_heard.thread = GetCurrentThreadId();
  g_heard.links++;
  SetEvent(g_heard.event);
}

static void Print(const char* text) {
  unsigned long n = 0, written = 0;
  while (text[n] != 0) ++n;
  WriteFile(GetStdHandle((unsigned long)-12), text, n, &written, 0);
}

static void PrintNumber(unsigned value) {
  char digits[12];
  int i = 11;
  digits[i] = 0;
  do {
    digits[--i] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0 && i > 0);
  Print(digits + i);
}

#define CHECK(condition)                                   \
  do {                                                     \
    if (!(condition)) {                                    \
      Print("check failed at line ");                      \
      PrintNumber(__LINE__);                               \
      Print(": " #condition "\n");                         \
      return __LINE__;                                     \
    }                                                      \
  } while (0)

/* The simulator's control functions this scenario uses. */
typedef struct SimControl {
  uint32_t (*reset)(void);
  uint32_t (*load_world_text)(const char* text);
  uint32_t (*install_registry)(const char* folder);
  uint32_t (*event_incoming_call)(const char* serial, const char* number, uint32_t callType, uint32_t* callId);
  uint32_t (*event_link_notice)(const char* serial);
  uint32_t (*wait_idle)(uint32_t timeoutMs);
  uint32_t (*outstanding)(void);
} SimControl;

/* Loads bin\sim\simphone.dll beside this program's bin folder; 0 on success. */
static int LoadSimulator(SimControl* sim) {
  char path[600];
  unsigned long n = GetModuleFileNameA(0, path, 512);
  while (n > 0 && path[n - 1] != '\\' && path[n - 1] != '/') --n;
  const char* tail = "sim\\simphone.dll";
  for (unsigned i = 0; tail[i] != 0; ++i) path[n++] = tail[i];
  path[n] = 0;
  void* module = LoadLibraryA(path);
  CHECK(module != 0);
  *(void**)&sim->reset = GetProcAddress(module, "sim_reset");
  *(void**)&sim->load_world_text = GetProcAddress(module, "sim_load_world_text");
  *(void**)&sim->install_registry = GetProcAddress(module, "sim_install_registry");
  *(void**)&sim->event_incoming_call = GetProcAddress(module, "sim_event_incoming_call");
  *(void**)&sim->event_link_notice = GetProcAddress(module, "sim_event_link_notice");
  *(void**)&sim->wait_idle = GetProcAddress(module, "sim_wait_idle");
  *(void**)&sim->outstanding = GetProcAddress(module, "sim_outstanding");
  CHECK(sim->reset && sim->load_world_text && sim->install_registry && sim->event_incoming_call &&
        sim->event_link_notice && sim->wait_idle && sim->outstanding);
  return 0;
}

/* One handle on one phone: an incoming call and a link notice, heard with the right
 * arguments on a thread of the library's, then everything closed. */
static int CheckPhone(const SimControl* sim, const char* serial, const wchar_t* wideSerial, ICallControlNotify* notify) {
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE phone = 0;
  uint32_t callId = 0;
  const wchar_t* expected = L"+4930777100";
  unsigned i = 0;
  g_heard.calls = g_heard.links = 0;
  CHECK(CCAPI_Initialize(CCAPI_INTERFACE_VERSION, 0) == RC_OK);
  CHECK(CCAPI_OpenHandle(wideSerial, &media, 0, &phone) == RC_OK);
  CHECK(CCAPI_RegisterNotifyIF(phone, NOTIFY_REGISTER, notify) == RC_OK);

  CHECK(sim->event_incoming_call(serial, "+4930777100", 3, &callId) == 0);
  CHECK(WaitForSingleObject(g_heard.event, 5000) == 0);
  CHECK(g_heard.calls == 1 && g_heard.links == 0);
  CHECK(g_heard.thread != GetCurrentThreadId());
  CHECK(g_heard.reserved == 0);
  CHECK(g_heard.kind == CC_NTF_CALL_STATUS);
  CHECK(g_heard.value == 0);
  CHECK(g_heard.hadInfo && g_heard.infoSize == sizeof(CCAPI_CALL_INFO));
  CHECK(g_heard.callId == callId);
  CHECK(g_heard.callType == 3);
  CHECK(g_heard.numberCount == 1 && g_heard.numberKind == 5);
  for (; expected[i] != 0; ++i) CHECK(g_heard.number[i] == expected[i]);
  CHECK(g_heard.number[i] == 0);

  CHECK(sim->event_link_notice(serial) == 0);
  CHECK(WaitForSingleObject(g_heard.event, 5000) == 0);
  CHECK(g_heard.calls == 1 && g_heard.links == 1);

  CHECK(CCAPI_RegisterNotifyIF(phone, NOTIFY_UNREGISTER, notify) == RC_OK);
  uint32_t status = 0;
  CHECK(CCAPI_ReleaseCall(phone, 0, (uint8_t)callId, &status) == RC_OK);
  CHECK(CCAPI_CloseHandle(phone) == RC_OK);
  CHECK(CCAPI_Terminate(0) == RC_OK);
  CHECK(sim->wait_idle(5000) == 0);
  CHECK(sim->outstanding() == 0);
  return 0;
}

static int RunCallScenario(ICallControlNotify* notify) {
  SimControl sim;
  int failed = LoadSimulator(&sim);
  if (failed != 0) return failed;
  g_heard.event = CreateEventA(0, 0, 0, 0);
  CHECK(g_heard.event != 0);
  CHECK(sim.reset() == 0);
  CHECK(sim.load_world_text("[phone MS100]\nplatform = 0x2000020\nconnection = media=4\n"
                            "[phone MS700]\nplatform = 0x1000001\nconnection = media=2\n") == 0);
  CHECK(sim.install_registry(0) == 0);
  failed = CheckPhone(&sim, "MS100", L"MS100", notify);
  if (failed == 0) failed = CheckPhone(&sim, "MS700", L"MS700", notify);
  CloseHandle(g_heard.event);
  return failed;
}

#endif
