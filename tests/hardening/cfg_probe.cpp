// cfg_probe: whether an indirect call through a corrupted function pointer is stopped where
// Control Flow Guard applies. Built as the shipped modules are, it does for itself and for
// PhoneAPI64.dll what Windows' loader does (cfg_checker.h), then:
//
//   cfg_probe legit                   its own indirect calls and a session of the library
//                                     (open, calls, a notification into the program,
//                                     close) through the checks; prints what was checked
//   cfg_probe corrupted-here          calls through a pointer corrupted to point one byte
//                                     into a function of its own
//   cfg_probe corrupted-by-library    has the library call a notification method whose
//                                     slot was corrupted the same way
//
// A refused call ends the process with STATUS_STACK_BUFFER_OVERRUN before the target runs;
// "reached" on stdout would say that it ran. It first prints whether the loader left the
// library's dispatch pointer at the library's own pass-through (Wine does).
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "cfg_checker.h"
#include "phoneapi.h"
#include "simphone_loader.h"

namespace {

constexpr char kDxifPhone[] = "351756051234567";
constexpr char kWorld[] =
    "[phone 351756051234567]\nplatform = 0x2000020\nconnection = media=16\nbattery = 82,1\n";

// Whether the function behind the corrupted pointer ran.
void Reached() {
  std::puts("reached");
  std::fflush(stdout);
}

__attribute__((noinline)) int Twice(int value) { return 2 * value; }

// A notification interface laid out as a C client lays it out: an object whose first
// member points at its table of methods.
struct TableClient {
  const void* const* table;
};
HANDLE gLinkNoticed = nullptr;
uint32_t OnCallNotify(ICallControlNotify*, uint32_t, uint32_t, uint32_t, CCAPI_CALL_INFO*) { return 0; }
__attribute__((noinline)) uint32_t OnLinkNotify(ICallControlNotify*) {
  Reached();
  ::SetEvent(gLinkNoticed);
  return 0;
}

// One byte into a function: never a call target, and never one that Windows lets pass.
const void* OneByteInto(const void* function) { return static_cast<const char*>(function) + 1; }

int Fail(const char* what) {
  std::printf("cfg_probe: %s\n", what);
  return 1;
}

// Opens a call-control handle on the DXIF phone, registers `client`, has the phone send
// its link notice and waits for the notification; then closes. 0 when all of it worked.
int NotifiedSession(ICallControlNotify* client, SimPhone& sim) {
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE handle = nullptr;
  if (CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr) != RC_OK) return Fail("CCAPI_Initialize failed");
  if (CCAPI_OpenHandle(L"351756051234567", &media, 0, &handle) != RC_OK) return Fail("CCAPI_OpenHandle failed");
  if (CCAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, client) != RC_OK) return Fail("register failed");
  if (sim.event_link_notice(kDxifPhone) != SIM_OK) return Fail("the link notice was not sent");
  if (::WaitForSingleObject(gLinkNoticed, 5000) != WAIT_OBJECT_0) return Fail("no link notice arrived");
  CCAPI_RegisterNotifyIF(handle, NOTIFY_UNREGISTER, client);
  if (CCAPI_CloseHandle(handle) != RC_OK) return Fail("CCAPI_CloseHandle failed");
  CCAPI_Terminate(nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: cfg_probe legit|corrupted-here|corrupted-by-library");
  const char* mode = argv[1];
  HMODULE library = ::GetModuleHandleW(L"PhoneAPI64.dll");
  std::printf("the loader left the library's own dispatch: %s\n",
              cfgprobe::DispatchIsModulesOwn(library) ? "yes" : "no");
  if (!cfgprobe::InstallCallTargetCheck(::GetModuleHandleW(nullptr)) || !cfgprobe::InstallCallTargetCheck(library)) {
    return Fail("the checks could not be installed");
  }
  SimPhone sim = SimPhone::LoadBesideProgram();
  if (!sim) return Fail(sim.error().c_str());
  if (sim.reset() != SIM_OK || sim.load_world_text(kWorld) != SIM_OK || sim.install_registry(nullptr) != SIM_OK) {
    return Fail("the simulator could not be set up");
  }
  gLinkNoticed = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::fflush(stdout);

  int (*volatile twice)(int) = &Twice;
  const void* table[] = {reinterpret_cast<const void*>(&OnCallNotify), reinterpret_cast<const void*>(&OnLinkNotify)};
  if (std::strcmp(mode, "corrupted-here") == 0) {
    twice = reinterpret_cast<int (*)(int)>(const_cast<void*>(OneByteInto(reinterpret_cast<const void*>(&Twice))));
    twice(21);
    Reached();
    return 0;
  }
  if (std::strcmp(mode, "corrupted-by-library") == 0) table[1] = OneByteInto(table[1]);
  else if (std::strcmp(mode, "legit") != 0) return Fail("unknown mode");

  if (twice(21) != 42) return Fail("the call through a valid pointer went wrong");
  TableClient client{table};
  if (int failed = NotifiedSession(reinterpret_cast<ICallControlNotify*>(&client), sim)) return failed;
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE handle = nullptr;
  uint32_t first = 0, second = 0;
  if (DIAPI_OpenHandle(L"351756051234567", &media, 0, &handle) != RC_OK ||
      DIAPI_GetBatteryInfo(handle, 0, &first, &second) != RC_OK || DIAPI_CloseHandle(handle) != RC_OK) {
    return Fail("the device-information session failed");
  }
  std::printf("checked %llu indirect calls, none refused; outstanding in the simulator: %u\n",
              static_cast<unsigned long long>(cfgprobe::CheckedCalls()), sim.outstanding());
  return 0;
}
