// Unload and reload requests from a second process (servicesignal.exe, as an installer
// would send them) while client threads open, operate and close on both phones. The
// libraries come and go under the calls: a call may find its library not loaded
// (RC_SERVICE_NOT_LOADED) or its link dropped by the library's Terminate, but no call may
// reach a library that is loaded and not initialized, nothing may crash or hang, and at
// the end nothing is outstanding (no reply stays with a library unloaded before its
// release) and no library is left initialized.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "child_process.h"
#include "storm_handle.h"
#include "storms.h"

namespace storm {

namespace {

// What the simulator answers a call on a link its library dropped at its Terminate.
constexpr uint32_t kLinkDropped = SIM_E_CLOSED_LINK;
constexpr int kMaxClientRounds = 100000;

// Calls that reached a simulated library while it was not initialized.
uint32_t CallsOutsideInitialize() {
  uint32_t found = 0;
  for (uint32_t i = 0, n = Sim().journal_count(); i < n; ++i) {
    SIM_JOURNAL_ENTRY entry = {};
    entry.size = sizeof entry;
    if (Sim().journal_get(i, &entry) == SIM_OK && entry.kind == SIM_JOURNAL_CALL &&
        entry.result == SIM_E_NOT_INITIALIZED) {
      ++found;
    }
  }
  return found;
}

}  // namespace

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
  {
    EventPusher pusher(run);
    run.RunClients([&](ClientContext& client) {
      for (int round = 0; round < kMaxClientRounds && !signallerDone.load() && !run.TimeIsUp(); ++round) {
        StormHandle handle(run, kFamilies[client.Pick(4)], static_cast<int>(client.Pick(kPhoneCount)),
                           {RC_SERVICE_NOT_LOADED, kLinkDropped});
        if (handle.Open()) {
          SinkState* sink = handle.NewSink(client);
          if (sink != nullptr) handle.Register(*sink);
          handle.Operate(client);
          handle.Close();
        }
      }
    });
    signaller.join();
  }
  for (Family family : kFamilies) TerminateFamily(run, family);
  {
    SIM_COUNTERS c = {};
    Sim().ReadCounters(c);
    run.Note("calls on links dropped by an unload: " + std::to_string(c.closed_link_calls));
    // The simulator counts every call before Initialize (or after the last Terminate) as
    // a bad request, over the whole storm; the journal keeps only its latest entries.
    if (c.bad_requests != 0) {
      run.Ledger().Violation(std::to_string(c.bad_requests) +
                             " requests reached a library before its Initialize or were malformed");
    }
  }
  if (const uint32_t outside = CallsOutsideInitialize()) {
    run.Ledger().Violation(std::to_string(outside) + " calls reached a library that was not initialized");
  }
  // An unload request waits for the exchanges in progress, so every reply was released
  // to the library that made it: nothing may be left outstanding.
  run.CheckCleanEnd(StormRun::Allowed::kCallsOnDroppedLinks);
  return run.Report();
}

}  // namespace storm
