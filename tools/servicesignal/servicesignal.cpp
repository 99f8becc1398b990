// servicesignal: asks every process on this machine that uses the service libraries to
// let go of them (unload) or to take them up again (reload), as an installer that
// replaces the libraries does. It signals the system-wide request event and exits.
//
//   servicesignal unload
//   servicesignal reload
//
// Exit code 0 when the event was signalled, 1 when it could not be, 2 on bad usage.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "base/win_handles.h"
#include "binding/service_requests.h"

namespace {

// Opens the request event, or creates it when no process watches yet.
int SignalRequest(const char* eventName) {
  phoneapi::UniqueHandle event(::OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName));
  if (!event) event.reset(::CreateEventA(nullptr, TRUE, FALSE, eventName));
  if (!event) {
    std::fprintf(stderr, "servicesignal: cannot open %s (error %lu)\n", eventName, ::GetLastError());
    return 1;
  }
  return ::SetEvent(event.get()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "unload") == 0) return SignalRequest(phoneapi::kUnloadRequestEventName);
  if (argc == 2 && std::strcmp(argv[1], "reload") == 0) return SignalRequest(phoneapi::kReloadRequestEventName);
  std::fprintf(stderr, "usage: servicesignal unload|reload\n");
  return 2;
}
