// servicesignal: asks every process on this machine that uses the service libraries to
// let go of them (unload) or to take them up again (reload), as an installer that
// replaces the libraries does. It signals the system-wide request event (as
// binding/request_events.h describes a request: set, held until a watcher resets it or a
// quarter of a second has passed, then reset) and exits. Only the system and
// administrators may signal the events.
//
//   servicesignal unload
//   servicesignal reload
//
// Exit status 0 when the event was signalled, 1 when it could not be, 2 on bad usage.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "base/win_handles.h"
#include "binding/request_events.h"
#include "binding/service_requests.h"

namespace {

constexpr char kHelp[] =
    "usage: servicesignal unload|reload\n"
    "\n"
    "Asks every process that uses PhoneAPI64.dll to let go of the service libraries\n"
    "(unload: they are unloaded, and calls answer RC_SERVICE_NOT_LOADED until a reload) or\n"
    "to load them again (reload), as an installer that replaces the libraries does. It\n"
    "signals the machine-wide request event and exits; each process acts on its own.\n"
    "Only administrators may signal the events.\n"
    "\n"
    "options:\n"
    "  --help   show this help (also -h)\n"
    "\n"
    "Exit status: 0 the request was signalled, 1 it could not be, 2 the command line was\n"
    "not understood.\n";

// Opens the request event, or creates it (with the access list the library gives it) when
// no process watches yet, and signals it as the watchers expect a request.
int SignalRequest(const char* request, const char* eventName) {
  bool created = false;
  phoneapi::UniqueHandle event = phoneapi::OpenRequestForSignalling(eventName, &created);
  const bool watched = !created;
  if (!event) {
    const DWORD error = ::GetLastError();
    std::fprintf(stderr, "servicesignal: cannot open the %s request event %s (error %lu%s)\n", request, eventName,
                 error, error == ERROR_ACCESS_DENIED ? ": only administrators may signal it" : "");
    return 1;
  }
  if (!phoneapi::SignalRequest(event.get())) {
    std::fprintf(stderr, "servicesignal: cannot signal the %s request event %s (error %lu)\n", request, eventName,
                 ::GetLastError());
    return 1;
  }
  std::printf("signalled the %s request (event %s)%s\n", request, eventName,
              watched ? "" : "; no process was watching for it yet");
  return 0;
}

// Reports a command line that was not understood.
int Usage(const char* problem, const char* word) {
  std::fprintf(stderr, "servicesignal: %s \"%s\"\nusage: servicesignal unload|reload (servicesignal --help explains)\n",
               problem, word);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "unload") == 0) return SignalRequest("unload", phoneapi::kUnloadRequestEventName);
  if (argc == 2 && std::strcmp(argv[1], "reload") == 0) return SignalRequest("reload", phoneapi::kReloadRequestEventName);
  if (argc < 2) {
    std::fputs("servicesignal: say which request: unload or reload\nusage: servicesignal unload|reload\n", stderr);
    return 2;
  }
  if (argc > 2) return Usage("unexpected operand", argv[2]);
  return Usage(argv[1][0] == '-' ? "unknown option" : "unknown request", argv[1]);
}
