// Clients of a runtime that runs every notification on the client's own main thread (a GUI
// toolkit, another language's foreign-function interface): each sink hands its work to the
// thread of its client and waits there, giving up after a short while as such runtimes do,
// while that very thread keeps calling the library: operations, registering and
// unregistering other interfaces, unregistering the waiting interface, closing the handle.
// Besides them, one handle's notification method blocks past the worker's stop time-out
// while other threads register and call on the handle and its client closes it.
// Nothing may wait for ever, no interface is called after its unregistration or its
// handle's close has returned, a method that returns late meets live memory, and at the end
// nothing is outstanding.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "main_thread_queue.h"
#include "storm_handle.h"
#include "storms.h"

namespace storm {

namespace {

constexpr int kClientSteps = 12;
constexpr int kZ7Index = 1;  // kPhones[1], the Z7 phone
// How long a sink waits for its client's main thread before it gives up.
constexpr auto kHandOverLimit = std::chrono::milliseconds(100);
// A method that blocks this long outlasts the worker's stop time-out of 30 s.
constexpr DWORD kBlockPastStopMs = 32000;

// The handle whose notification method blocks past the stop time-out: other client
// threads register and call on it meanwhile, and its client closes it, which must return
// once the stop time-out has passed; the method returns later.
void BlockPastTheStopTimeOut(StormRun& run, ClientContext& client) {
  StormHandle handle(run, Family::CallControl, kZ7Index,
                     {RC_INVALID_HANDLE, SIM_E_CLOSED_LINK, RC_NOTIFICATION_STILL_RUNNING});
  if (!handle.Open()) return;
  SinkState* blocking = handle.NewSink(client);
  auto letGo = std::make_shared<HANDLE>(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  auto inside = std::make_shared<std::atomic<bool>>(false);
  blocking->then = [letGo, inside] {
    if (inside->exchange(true)) return;
    ::WaitForSingleObject(*letGo, kBlockPastStopMs);
  };
  handle.Register(*blocking);
  for (int i = 0; i < 200 && !inside->load(); ++i) {
    ++run.linkNoticesPushed[kZ7Index];  // counted before it is queued, as the pusher does
    Sim().event_link_notice(kPhones[kZ7Index].text);
    ::Sleep(10);
  }
  if (!inside->load()) {
    run.Ledger().Violation("the blocking notification never came");
  } else {
    std::atomic<bool> closed{false};
    std::vector<std::thread> others;
    for (int t = 0; t < 2; ++t) {
      others.emplace_back([&, t] {
        ClientContext mine(run, 100 + t, run.Size().seed + 77u + t);
        StormHandle view(run, Family::CallControl, kZ7Index, {RC_INVALID_HANDLE, SIM_E_CLOSED_LINK});
        view.Adopt(handle.value());
        SinkState* sink = view.NewSink(mine);
        while (!closed.load()) {
          if (view.Register(*sink) == RC_OK) view.Unregister(*sink);
          view.Operate(mine);
          ::Sleep(5);
        }
      });
    }
    // Gives up on the blocked worker after the stop time-out, and says so.
    if (handle.Close() != RC_NOTIFICATION_STILL_RUNNING) {
      run.Ledger().Violation("the close of a handle whose method outlasted the stop time-out did not say so");
    }
    closed = true;
    for (std::thread& t : others) t.join();
    ++run.Ledger().special;
  }
  ::SetEvent(*letGo);  // the method returns now, into memory that is still there
  ::Sleep(50);
  ::CloseHandle(*letGo);
}

}  // namespace

bool MainThreadStorm(const StormSize& size) {
  StormRun run(size, "main-thread");
  InitializeFamily(run, Family::CallControl);
  InitializeFamily(run, Family::EventLog);
  {
    EventPusher pusher(run);
    ClientContext blocker(run, -2, size.seed + 3u);
    std::thread blockerThread([&] {
      run.Clients().Add(::GetCurrentThreadId());
      BlockPastTheStopTimeOut(run, blocker);
      run.Clients().Remove(::GetCurrentThreadId());
    });
    run.RunClients([&](ClientContext& client) {
      phonetest::MainThreadQueue main;  // this client thread is the client's main thread
      for (int round = 0; client.KeepGoing(round); ++round) {
        ++run.Ledger().rounds;
        const Family family = client.Pick(2) == 0 ? Family::CallControl : Family::EventLog;
        StormHandle handle(run, family, static_cast<int>(client.Pick(kPhoneCount)), {SIM_E_CLOSED_LINK});
        if (!handle.Open()) continue;
        SinkState* waiting = handle.NewSink(client);
        waiting->then = [&main, &run] {
          if (!main.RunOnMain([] {}, kHandOverLimit)) ++run.Ledger().special;
        };
        handle.Register(*waiting);
        SinkState* other = handle.NewSink(client);
        for (int step = 0; step < kClientSteps; ++step) {
          switch (client.Pick(5)) {
            case 0: main.RunPending(); break;
            case 1: other->registered.load() ? handle.Unregister(*other) : handle.Register(*other); break;
            case 2: waiting->registered.load() ? handle.Unregister(*waiting) : handle.Register(*waiting); break;
            default: handle.Operate(client); break;
          }
        }
        handle.Close();
        main.RunPending();
      }
    });
    blockerThread.join();
  }
  TerminateFamily(run, Family::CallControl);
  TerminateFamily(run, Family::EventLog);
  run.CheckCleanEnd(StormRun::Allowed::kCallsOnClosedLinks);
  return run.Report();
}

}  // namespace storm
