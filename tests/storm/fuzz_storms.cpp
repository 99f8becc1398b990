// fuzz_storms: the concurrency storms of PhoneAPI64.dll against the simulated phones.
//
//   fuzz_storms --short [--storm NAME] [--seed N]   a short round of each storm (seconds)
//   fuzz_storms --full  [--storm NAME] [--seed N]   8 client threads x 1,000 rounds and more
//
// Columns: rounds done, exported calls checked, notifications heard, events the phones
// pushed, and what each storm counts of its own: closes from inside a notification that
// succeeded (close-inside), calls in flight across a last Terminate (terminate), requests
// signalled (unload-reload), signalling patterns of the request events (request-events),
// registration changes made inside notifications (registration),
// methods that gave up waiting for their client's main thread and closes past a method
// blocked beyond the stop time-out (main-thread).
// Prints the seed and one line per storm; exit code 0 when every invariant held, 1 when
// one was broken, 2 on bad usage, 3 when a storm hung (its threads did not end in time).
// Names: open-close, close-inside, terminate, unload-reload, request-events, registration,
// main-thread. The unload-reload and request-events storms signal system-wide events that
// every process of the machine (of the Wine server) sees; run them alone.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crash_guard.h"
#include "storms.h"

namespace {

using storm::StormSize;

struct StormEntry {
  const char* name;
  bool (*run)(const StormSize&);
  StormSize shortSize;
  StormSize fullSize;
};

// Sizes: threads, rounds, time limit. Rounds are per client thread, except for terminate
// (one last Terminate per round), unload-reload (one unload and one reload request per
// round) and request-events (one signalling pattern per round), the clients calling until
// the last.
const StormEntry kStorms[] = {
    {"open-close", &storm::OpenOperateCloseStorm, {8, 100, 20000}, {8, 1000, 300000}},
    {"close-inside", &storm::CloseInsideNotificationStorm, {8, 20, 20000}, {8, 1000, 180000}},
    {"terminate", &storm::LastTerminateStorm, {8, 8, 30000}, {8, 200, 180000}},
    {"unload-reload", &storm::UnloadReloadStorm, {8, 6, 20000}, {8, 300, 180000}},
    {"request-events", &storm::RequestEventStorm, {8, 40, 20000}, {8, 3000, 180000}},
    {"registration", &storm::RegistrationInsideNotificationStorm, {8, 16, 20000}, {8, 1000, 180000}},
    {"main-thread", &storm::MainThreadStorm, {8, 10, 20000}, {8, 500, 180000}},
};

int Usage() {
  std::fprintf(stderr, "usage: fuzz_storms --short|--full [--storm NAME] [--seed N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  phonetest::InstallCrashGuard();
  bool full = false;
  bool sized = false;
  const char* only = nullptr;
  uint32_t seed = ::GetTickCount() & 0xFFFF;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--short") == 0) {
      sized = true;
    } else if (std::strcmp(argv[i], "--full") == 0) {
      sized = full = true;
    } else if (std::strcmp(argv[i], "--storm") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
    } else {
      return Usage();
    }
  }
  if (!sized) return Usage();
  std::printf("fuzz_storms seed %u (repeat with --seed %u)\n", seed, seed);
  storm::PrintTableHeader(full ? "full" : "short");
  bool allHeld = true;
  bool ranOne = false;
  for (const StormEntry& entry : kStorms) {
    if (only != nullptr && std::strcmp(only, entry.name) != 0) continue;
    StormSize size = full ? entry.fullSize : entry.shortSize;
    size.seed = seed;
    allHeld = entry.run(size) && allHeld;
    ranOne = true;
  }
  if (!ranOne) return Usage();
  phonetest::EndTestProgram(allHeld ? 0 : 1);
}
