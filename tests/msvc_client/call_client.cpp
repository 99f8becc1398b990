// A client built for MSVC's ABI (clang for x86_64-pc-windows-msvc, no C runtime, linked by
// lld-link against PhoneAPI64.lib): a C++ ICallControlNotify, with the slots the header
// promises for every compiler, hears a call and a link notice on both simulated phones.
// Exit status 0, or the line of the first check that failed.
#include "call_client_support.h"

namespace {

class CallListener : public ICallControlNotify {
 public:
  uint32_t OnCallNotify(uint32_t reserved, uint32_t kind, uint32_t value, CCAPI_CALL_INFO* info) override {
    HeardCall(reserved, kind, value, info);
    return 0;
  }
  uint32_t OnLinkNotify() override {
    HeardLink();
    return 0;
  }
};

}  // namespace

// An abstract class's table names this for its pure slots; never called here.
extern "C" int _purecall() { ExitProcess(98); }

extern "C" void mainCRTStartup() {
  CallListener listener;
  ExitProcess(static_cast<unsigned>(RunCallScenario(&listener)));
}
