// Registration changes from inside notifications. On each handle three interfaces are
// changed only from inside their own notifications: the one that hears a record registers
// the next of the three and unregisters the one after it, so the set changes under the walk
// that delivers the record (entries added above and below the one being called, entries
// removed before the walk reaches them). Meanwhile the client thread registers and
// unregisters two interfaces of its own. An interface unregistered by a call that has
// returned hears nothing more, not even the rest of the record being delivered; none hears
// one record twice.
#include <memory>

#include "storm_handle.h"
#include "storms.h"

namespace storm {

namespace {

constexpr int kWorkerSinks = 3;
constexpr int kClientSteps = 40;

}  // namespace

bool RegistrationInsideNotificationStorm(const StormSize& size) {
  StormRun run(size, "registration");
  for (Family family : kFamilies) InitializeFamily(run, family);
  {
    EventPusher pusher(run);
    run.RunClients([&](ClientContext& client) {
      for (int round = 0; client.KeepGoing(round); ++round) {
        ++run.Ledger().rounds;
        const Family family = client.Pick(2) == 0 ? Family::CallControl : Family::EventLog;
        const int phone = static_cast<int>(client.Pick(kPhoneCount));
        StormHandle handle(run, family, phone);
        if (!handle.Open()) continue;
        // The worker's view tolerates the refusal a close in progress gives.
        auto inside = std::make_shared<StormHandle>(run, family, phone, std::vector<uint32_t>{RC_INVALID_HANDLE});
        inside->Adopt(handle.value());
        SinkState* workerSinks[kWorkerSinks];
        for (SinkState*& sink : workerSinks) sink = handle.NewSink(client);
        for (int i = 0; i < kWorkerSinks; ++i) {
          SinkState* next = workerSinks[(i + 1) % kWorkerSinks];
          SinkState* after = workerSinks[(i + 2) % kWorkerSinks];
          workerSinks[i]->then = [inside, next, after, &run] {
            if (!next->registered.load()) inside->Register(*next);
            if (after->registered.load()) inside->Unregister(*after);
            ++run.Ledger().special;
          };
        }
        handle.Register(*workerSinks[0]);
        SinkState* own[2] = {handle.NewSink(client), handle.NewSink(client)};
        for (int step = 0; step < kClientSteps; ++step) {
          SinkState* sink = own[client.Pick(2)];
          if (sink->registered.load()) {
            handle.Unregister(*sink);
          } else {
            handle.Register(*sink);
          }
          if (client.Pick(3) == 0) ::Sleep(1);
        }
        handle.Close();
      }
    });
  }
  for (Family family : kFamilies) TerminateFamily(run, family);
  run.CheckCleanEnd(StormRun::Allowed::kNothing);
  return run.Report();
}

}  // namespace storm
