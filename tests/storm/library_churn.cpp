#include "library_churn.h"

#include <string>

#include "storm_handle.h"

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

void RunChurningClients(StormRun& run, const std::atomic<bool>& done) {
  EventPusher pusher(run);
  run.RunClients([&](ClientContext& client) {
    for (int round = 0; round < kMaxClientRounds && !done.load() && !run.TimeIsUp(); ++round) {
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
}

void CheckChurnedEnd(StormRun& run) {
  SIM_COUNTERS c = {};
  Sim().ReadCounters(c);
  run.Note("calls on links dropped by an unload: " + std::to_string(c.closed_link_calls));
  if (c.bad_requests != 0) {
    run.Ledger().Violation(std::to_string(c.bad_requests) +
                           " requests reached a library before its Initialize or were malformed");
  }
  if (const uint32_t outside = CallsOutsideInitialize()) {
    run.Ledger().Violation(std::to_string(outside) + " calls reached a library that was not initialized");
  }
  run.CheckCleanEnd(StormRun::Allowed::kCallsOnDroppedLinks);
}

}  // namespace storm
