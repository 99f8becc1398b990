// Unload and reload requests from a second process (servicesignal.exe, as an installer
// would send them) while client threads open, operate and close on both phones. The
// libraries come and go under the calls: a call may find its library not loaded
// (RC_SERVICE_NOT_LOADED) or its link dropped by the library's Terminate, but no call may
// reach a library that is loaded and not initialized, nothing may crash or hang, and at
// the end nothing is outstanding (no reply stays with a library unloaded before its
// release) and no library is left initialized.
#include <windows.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>

#include "child_process.h"
#include "library_churn.h"
#include "storms.h"

namespace storm {

bool UnloadReloadStorm(const StormSize& size) {
  StormRun run(size, "unload-reload");
  for (Family family : kFamilies) InitializeFamily(run, family);
  // The storm's rounds are pairs of requests; the clients go on until the last one.
  std::atomic<bool> signallerDone{false};
  std::thread signaller([&] {
    std::mt19937 random(size.seed + 5u);
    for (int pair = 0; pair < size.rounds && !run.TimeIsUp(); ++pair) {
      for (const char* request : {"unload", "reload"}) {
        // What servicesignal prints would break the storms' table: its output goes nowhere.
        if (phonetest::RunProgram("servicesignal.exe", request, phonetest::ChildOutput::Discarded) != 0) {
          run.Ledger().Violation(std::string("servicesignal ") + request);
        }
        ++run.Ledger().special;
        ::Sleep(static_cast<DWORD>(random() % 15));
      }
      ++run.Ledger().rounds;
    }
    signallerDone.store(true);
  });
  RunChurningClients(run, signallerDone);
  signaller.join();
  for (Family family : kFamilies) TerminateFamily(run, family);
  CheckChurnedEnd(run);
  return run.Report();
}

}  // namespace storm
