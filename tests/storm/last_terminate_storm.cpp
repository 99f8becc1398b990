// The last Terminate of a family while client threads are inside its handlers. Each round
// takes one family: a client initializes it and opens several handles on both phones with
// an interface registered on each, client threads keep calling operations on those handles,
// and the last Terminate comes in the middle, from a client thread or, in some rounds,
// from inside a notification on a handler's worker. Terminate closes every handler at once,
// beside the calls inside it, and destroys it once they have left (or leaves that to the
// last of them). Once Terminate has
// returned no interface of the family hears anything more, every later call is refused as
// not open, and when the calls are over every handle is gone.
#include <atomic>
#include <memory>
#include <vector>

#include "storm_handle.h"
#include "storms.h"

namespace storm {

namespace {

constexpr int kHandlesPerPhone = 2;
// A call still inside a handler when the close-all closes its link answers what the
// simulator answers a call on a closed link.
constexpr uint32_t kLinkClosed = SIM_E_CLOSED_LINK;
constexpr int kInsideWaitMs = 5000;

// The choreography of one round. The clients pause just before the last Terminate, so that
// its wait for calls in progress finds none, and resume as it starts: their calls then run
// into handlers the close-all has not reached yet, which it must leave to the last call
// out instead of destroying them under it. A Terminate asked of the notifications is made
// by the first sink that hears one after it was asked.
struct RoundControl {
  std::atomic<bool> pause{false};
  std::atomic<bool> asked{false};
  std::atomic<bool> claimed{false};
  std::atomic<int> done{0};
};

}  // namespace

bool LastTerminateStorm(const StormSize& size) {
  StormRun run(size, "terminate");
  EventPusher pusher(run);
  std::mt19937 random(size.seed);
  // Owns the sinks of every round until the storm's end.
  ClientContext keeper(run, -1, size.seed);
  std::atomic<int> terminatesInside{0};
  for (int round = 0; round < size.rounds && !run.TimeIsUp(); ++round) {
    ++run.Ledger().rounds;
    const Family family = kFamilies[round % 4];
    InitializeFamily(run, family);
    // Every other round of a notifying family, the last Terminate comes from inside a
    // notification, on a handler's worker, instead of from a client thread.
    const bool fromInside = (round / 4) % 2 == 1 && (family == Family::CallControl || family == Family::EventLog);
    auto handles = std::make_shared<std::vector<std::unique_ptr<StormHandle>>>();
    auto control = std::make_shared<RoundControl>();
    for (int phone = 0; phone < kPhoneCount; ++phone) {
      for (int i = 0; i < kHandlesPerPhone; ++i) {
        auto handle = std::make_unique<StormHandle>(run, family, phone, std::vector<uint32_t>{RC_INVALID_HANDLE, kLinkClosed});
        if (!handle->Open()) continue;
        if (SinkState* sink = handle->NewSink(keeper)) {
          sink->then = [handles, control, family, &run] {
            if (!control->asked.load() || control->claimed.exchange(true)) return;
            control->pause.store(false);
            TerminateFamily(run, family, true);
            for (auto& h : *handles) h->ForgetRegistrations();
            ++control->done;
          };
          handle->Register(*sink);
        }
        handles->push_back(std::move(handle));
      }
    }
    if (handles->empty()) {
      run.Ledger().Violation(std::string("no handle of ") + NameOf(family) + " opened");
      TerminateFamily(run, family);
      continue;
    }
    std::atomic<bool> terminated{false};
    std::atomic<int> started{0};
    std::atomic<int> paused{0};
    std::thread terminator([&] {
      run.Clients().Add(::GetCurrentThreadId());
      for (int i = 0; i < 2000 && started.load() < size.threads; ++i) ::Sleep(1);
      ::Sleep(static_cast<DWORD>(2 + random() % 10));
      control->pause.store(true);
      for (int i = 0; i < 2000 && paused.load() < size.threads; ++i) ::Sleep(1);
      if (fromInside) {
        control->asked.store(true);
        for (int i = 0; i < kInsideWaitMs && !control->claimed.load(); ++i) ::Sleep(1);
      }
      // Unless a notification took it, the Terminate comes from here.
      if (!control->claimed.exchange(true)) {
        control->pause.store(false);
        TerminateFamily(run, family);
        for (auto& handle : *handles) handle->ForgetRegistrations();
      } else {
        for (int i = 0; i < kInsideWaitMs && control->done.load() == 0; ++i) ::Sleep(1);
        if (control->done.load() == 0) run.Ledger().Violation("a Terminate from inside a notification did not return");
        ++terminatesInside;
      }
      terminated.store(true);
      run.Clients().Remove(::GetCurrentThreadId());
    });
    run.RunClients([&](ClientContext& client) {
      ++started;
      // Calls go on until Terminate has returned and a few more after it; each call the
      // handler was gone for is refused as not open.
      int after = 0;
      bool pausedOnce = false;
      for (int call = 0; call < 100000 && after < 20 && !run.TimeIsUp(); ++call) {
        if (!pausedOnce && control->pause.load()) {
          pausedOnce = true;
          ++paused;
          for (int i = 0; i < 2000 && control->pause.load(); ++i) ::Sleep(1);
        }
        const bool before = !terminated.load();
        if (!before) ++after;
        (*handles)[client.Pick(static_cast<uint32_t>(handles->size()))]->Operate(client);
        // A call that began before Terminate returned and ended after it was inside the
        // handler (or on its way in) while the family closed its handles.
        if (before && terminated.load()) ++run.Ledger().special;
      }
      if (!pausedOnce) ++paused;
    });
    terminator.join();
    // The family's handles are gone now: refused as not open, whoever closed them.
    for (auto& handle : *handles) {
      if (handle->Close() != RC_INVALID_HANDLE) run.Ledger().Violation("a handle outlived its family's last Terminate");
    }
  }
  pusher.Stop();
  run.Note(std::to_string(terminatesInside.load()) + " of the last Terminates came from inside a notification");
  run.CheckCleanEnd(StormRun::Allowed::kCallsOnClosedLinks);
  return run.Report();
}

}  // namespace storm
