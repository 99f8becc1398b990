// Clients whose notification closes the handle it arrived on. Two interfaces are
// registered; the one at the lower address closes the handle when it hears its first
// notification. Once that close has returned the handle is gone for its client, which may
// free its interfaces, so the other interface must not hear that notification (or any
// later one). A client that hears nothing in time closes the handle itself, racing a
// close from inside that may just be starting; of the closes tried exactly one succeeds.
#include <atomic>
#include <memory>

#include "storm_handle.h"
#include "storms.h"

namespace storm {

namespace {

// How long a client waits for its first notification before it closes the handle itself.
constexpr DWORD kWaitForNotificationMs = 1000;
constexpr DWORD kWaitForCloseMs = 5000;

// What the round's two closers share; held by the sink's reaction too, so that a late
// notification (a fault the storm reports) still finds it alive.
struct CloseRace {
  std::atomic<bool> insideTried{false};
  std::atomic<bool> insideReturned{false};
  std::atomic<int> succeeded{0};
};

// Waits (bounded) until `condition` holds.
template <typename Condition>
bool WaitFor(Condition condition, DWORD limitMs) {
  const ULONGLONG until = ::GetTickCount64() + limitMs;
  while (!condition()) {
    if (::GetTickCount64() >= until) return false;
    ::Sleep(1);
  }
  return true;
}

}  // namespace

bool CloseInsideNotificationStorm(const StormSize& size) {
  StormRun run(size, "close-inside");
  for (Family family : kFamilies) InitializeFamily(run, family);
  {
    EventPusher pusher(run);
    run.RunClients([&](ClientContext& client) {
      for (int round = 0; client.KeepGoing(round); ++round) {
        ++run.Ledger().rounds;
        const Family family = client.Pick(2) == 0 ? Family::CallControl : Family::EventLog;
        auto handle = std::make_shared<StormHandle>(run, family, static_cast<int>(client.Pick(kPhoneCount)),
                                                    std::vector<uint32_t>{RC_INVALID_HANDLE});
        if (!handle->Open()) continue;
        SinkState* first = handle->NewSink(client);
        SinkState* second = handle->NewSink(client);
        SinkState* closer = first < second ? first : second;
        auto race = std::make_shared<CloseRace>();
        closer->then = [handle, race, &run] {
          if (race->insideTried.exchange(true)) return;
          if (handle->Close() == RC_OK) {
            ++race->succeeded;
            ++run.Ledger().special;
          }
          race->insideReturned.store(true);
        };
        handle->Register(*second);
        handle->Register(*first);
        WaitFor([&] { return race->insideReturned.load(); }, kWaitForNotificationMs);
        if (!race->insideReturned.load()) {
          if (handle->Close() == RC_OK) ++race->succeeded;
        }
        // A close from inside that won finishes on the worker; it must return.
        if (race->insideTried.load() &&
            !WaitFor([&] { return race->insideReturned.load(); }, kWaitForCloseMs)) {
          run.Ledger().Violation("a close from inside a notification did not return within 5 s");
          continue;
        }
        if (race->succeeded.load() != 1) {
          run.Ledger().Violation("of the closes of one handle " + std::to_string(race->succeeded.load()) +
                                 " succeeded");
        }
      }
    });
  }
  for (Family family : kFamilies) TerminateFamily(run, family);
  run.CheckCleanEnd(StormRun::Allowed::kNothing);
  return run.Report();
}

}  // namespace storm
