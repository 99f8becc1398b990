// The system-wide request events signalled at random, from this process and from a seed,
// while client threads open, operate and close on both phones: set and left set, set and
// reset at once, held for a while, both at once, toggled in bursts, and signalled as
// servicesignal does (binding/request_events.h). The libraries come and go under the
// calls; the invariants are those of the unload-reload storm (library_churn.h).
#include <windows.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>

#include "base/win_handles.h"
#include "binding/request_events.h"
#include "binding/service_requests.h"
#include "library_churn.h"
#include "storms.h"

namespace storm {

namespace {

// One pattern of the signaller, drawn from the seed.
void SignalAtRandom(std::mt19937& random, HANDLE unload, HANDLE reload) {
  HANDLE events[] = {unload, reload};
  HANDLE event = events[random() % 2];
  switch (random() % 6) {
    case 0: ::SetEvent(event); break;                         // left set for the next pattern
    case 1: ::SetEvent(event); ::ResetEvent(event); break;    // a pulse
    case 2: ::SetEvent(event); ::Sleep(random() % 30); ::ResetEvent(event); break;
    case 3: ::SetEvent(unload); ::SetEvent(reload); break;    // both at once
    case 4:                                                   // a burst of toggles
      for (uint32_t i = 0, n = 2 + random() % 20; i < n; ++i) {
        ::SetEvent(events[random() % 2]);
        ::ResetEvent(events[random() % 2]);
      }
      break;
    default: phoneapi::SignalRequest(event); break;           // as servicesignal signals
  }
}

}  // namespace

bool RequestEventStorm(const StormSize& size) {
  StormRun run(size, "request-events");
  for (Family family : kFamilies) InitializeFamily(run, family);
  bool created = false;
  phoneapi::UniqueHandle unload = phoneapi::OpenRequestForSignalling(phoneapi::kUnloadRequestEventName, &created);
  phoneapi::UniqueHandle reload = phoneapi::OpenRequestForSignalling(phoneapi::kReloadRequestEventName, &created);
  if (!unload || !reload) run.Ledger().Violation("the request events cannot be opened to signal them");
  std::atomic<bool> signallerDone{false};
  std::thread signaller([&] {
    std::mt19937 random(size.seed + 7u);
    for (int round = 0; round < size.rounds && !run.TimeIsUp() && unload && reload; ++round) {
      SignalAtRandom(random, unload.get(), reload.get());
      ++run.Ledger().special;
      ::Sleep(static_cast<DWORD>(random() % 10));
      ++run.Ledger().rounds;
    }
    // Let go of the libraries' requests: a reload last, so that the clients' last rounds
    // find them loaded as often as not.
    if (unload) ::ResetEvent(unload.get());
    if (reload) phoneapi::SignalRequest(reload.get());
    signallerDone.store(true);
  });
  RunChurningClients(run, signallerDone);
  signaller.join();
  for (Family family : kFamilies) TerminateFamily(run, family);
  CheckChurnedEnd(run);
  return run.Report();
}

}  // namespace storm
