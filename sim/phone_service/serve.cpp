// The phone service's run (simphonesvc.exe calls it): it holds the simulated phones for
// every program of the user's session (one service per session; under Wine, per prefix)
// until a program stops it (sim_service_stop, "phonectl phone stop"), or the process it is
// tied to ends. sim_service_start ("phonectl phone start") starts it in the background,
// with:
//   --world FILE   the phones of FILE (the world format of default_world.txt)
//   --no-world     no phones
//   --tied PID     end when process PID ends
// Exit status: 0 stopped, 2 the world could not be loaded, 3 a service runs already,
// 4 the pipe could not be created, 5 the command line was not understood. It has no
// console and writes nothing: sim_service_start reports what went wrong.
#include <windows.h>

#include <string>

#include "../transport/session_pipe.h"
#include "serve.h"
#include "../world/world.h"
#include "phone_service.h"

using namespace simphone;

namespace {

enum ExitStatus { kStopped = 0, kBadWorld = 2, kRunsAlready = 3, kNoPipe = 4, kBadCommandLine = 5 };

struct Options {
  std::wstring world;
  bool noWorld = false;
  DWORD tied = 0;
};

bool Parse(int argc, wchar_t** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring word = argv[i];
    if (word == L"--world" && i + 1 < argc) {
      options->world = argv[++i];
    } else if (word == L"--no-world") {
      options->noWorld = true;
    } else if (word == L"--tied" && i + 1 < argc) {
      wchar_t* end = nullptr;
      const unsigned long pid = std::wcstoul(argv[++i], &end, 10);
      if (!end || *end || pid == 0) return false;
      options->tied = pid;
    } else {
      return false;
    }
  }
  return !(options->noWorld && !options->world.empty());
}

}  // namespace

extern "C" __declspec(dllexport) int simphone_serve(int argc, wchar_t** argv) {
  Options options;
  if (!Parse(argc, argv, &options)) return kBadCommandLine;
  // The process it is tied to, opened before anything else: a starter that is gone
  // already wants no service.
  UniqueHandle tied;
  if (options.tied) {
    tied.reset(::OpenProcess(SYNCHRONIZE, FALSE, options.tied));
    if (!tied) return kBadCommandLine;
  }
  // One service per session: the first to hold the mutex serves. (Wine does not refuse a
  // second "first" pipe instance, so the pipe alone cannot tell.)
  UserOnlySecurity security;
  UniqueHandle instance(::CreateMutexW(security.attributes(), TRUE, ServiceMutexName().c_str()));
  if (!instance || ::GetLastError() == ERROR_ALREADY_EXISTS) return kRunsAlready;

  World& world = World::Instance();
  // Never freed: a connection thread still ending, or the world's delivery thread, may
  // use it until the process ends, which follows at once.
  auto* service = new PhoneService(world, options.world);
  {
    auto guard = world.lock.Acquire();
    if (!options.world.empty() && LoadWorldFile(world, options.world) != SIM_OK) return kBadWorld;
  }
  std::string why;
  if (!service->Listen(&why)) return kNoPipe;
  service->Run(tied.get());
  return kStopped;
}
