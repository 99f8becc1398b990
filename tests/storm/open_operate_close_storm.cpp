// Client threads, each round on a family and a phone picked at random: open a handle,
// perhaps register an interface, operate, perhaps unregister, close; while both phones
// push notifications. Families that do not serve a phone must refuse it cleanly.
#include "storm_handle.h"
#include "storms.h"

namespace storm {

bool OpenOperateCloseStorm(const StormSize& size) {
  StormRun run(size, "open-close");
  for (Family family : kFamilies) InitializeFamily(run, family);
  {
    EventPusher pusher(run);
    run.RunClients([&](ClientContext& client) {
      for (int round = 0; client.KeepGoing(round); ++round) {
        StormHandle handle(run, kFamilies[client.Pick(4)], static_cast<int>(client.Pick(kPhoneCount)));
        if (handle.Open()) {
          SinkState* sink = handle.NewSink(client);
          const bool registers = sink != nullptr && client.Pick(4) != 0;
          if (registers) handle.Register(*sink);
          handle.Operate(client);
          // Half the handles are closed with their interface still registered.
          if (registers && client.Pick(2) == 0) handle.Unregister(*sink);
          handle.Close();
        }
        ++run.Ledger().rounds;
      }
    });
  }
  for (Family family : kFamilies) TerminateFamily(run, family);
  run.CheckCleanEnd(StormRun::Allowed::kNothing);
  return run.Report();
}

}  // namespace storm
