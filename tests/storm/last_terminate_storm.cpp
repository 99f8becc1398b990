// The last Terminate of a family while client threads are inside its handlers. Each round
// takes one family: a client initializes it and opens several handles on both phones with
// an interface registered on each, client threads keep calling operations on those handles,
// and the last Terminate comes in the middle. Terminate closes what it finds idle and
// leaves a handler that a call is inside to the last call leaving it. Once Terminate has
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

}  // namespace

bool LastTerminateStorm(const StormSize& size) {
  StormRun run(size, "terminate");
  EventPusher pusher(run);
  std::mt19937 random(size.seed);
  for (int round = 0; round < size.rounds && !run.TimeIsUp(); ++round) {
    ++run.Ledger().rounds;
    const Family family = kFamilies[round % 4];
    InitializeFamily(run, family);
    ClientContext opener(run, -1, size.seed + static_cast<uint32_t>(round));
    std::vector<std::unique_ptr<StormHandle>> handles;
    for (int phone = 0; phone < kPhoneCount; ++phone) {
      for (int i = 0; i < kHandlesPerPhone; ++i) {
        auto handle = std::make_unique<StormHandle>(run, family, phone, std::vector<uint32_t>{RC_INVALID_HANDLE});
        if (!handle->Open()) continue;
        if (SinkState* sink = handle->NewSink(opener)) handle->Register(*sink);
        handles.push_back(std::move(handle));
      }
    }
    if (handles.empty()) {
      run.Ledger().Violation(std::string("no handle of ") + NameOf(family) + " opened");
      TerminateFamily(run, family);
      continue;
    }
    // The clients pause just before the last Terminate, so that its wait for calls in
    // progress finds none, and resume as it starts closing: their calls then run into
    // handlers the close-all has not reached yet, which it must leave to the last call
    // out instead of destroying them under it.
    std::atomic<bool> terminated{false};
    std::atomic<bool> pause{false};
    std::atomic<int> started{0};
    std::atomic<int> paused{0};
    std::thread terminator([&] {
      run.Clients().Add(::GetCurrentThreadId());
      for (int i = 0; i < 2000 && started.load() < size.threads; ++i) ::Sleep(1);
      ::Sleep(static_cast<DWORD>(2 + random() % 10));
      pause.store(true);
      for (int i = 0; i < 2000 && paused.load() < size.threads; ++i) ::Sleep(1);
      pause.store(false);
      TerminateFamily(run, family);
      for (auto& handle : handles) handle->ForgetRegistrations();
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
        if (!pausedOnce && pause.load()) {
          pausedOnce = true;
          ++paused;
          for (int i = 0; i < 2000 && pause.load(); ++i) ::Sleep(1);
        }
        const bool before = !terminated.load();
        if (!before) ++after;
        handles[client.Pick(static_cast<uint32_t>(handles.size()))]->Operate(client);
        // A call that began before Terminate returned and ended after it was inside the
        // handler (or on its way in) while the family closed its handles.
        if (before && terminated.load()) ++run.Ledger().special;
      }
      if (!pausedOnce) ++paused;
    });
    terminator.join();
    // The family's handles are gone now: refused as not open, whoever closed them.
    for (auto& handle : handles) {
      if (handle->Close() != RC_INVALID_HANDLE) run.Ledger().Violation("a handle outlived its family's last Terminate");
    }
  }
  pusher.Stop();
  run.CheckCleanEnd(false);
  return run.Report();
}

}  // namespace storm
