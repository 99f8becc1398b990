// The phone service commands: start, stop and ask the simulated phones' service
// (simphonesvc.exe), which holds one set of phones for every program of the user's
// session. While it runs, every program's simulated service libraries use its phones: a
// call placed by one phonectl run is there for the next, a watch hears what another
// program and the console do. Without it each program has phones of its own.
#include <string>

#include "command.h"
#include "report.h"
#include "simulator_world.h"

namespace phonectl {
namespace {

constexpr uint32_t kStopTimeoutMs = 5000;
constexpr char kStartHint[] = "\"phonectl phone start\" starts it";

// The registered simulator, when it has a phone service; else the report says why not.
bool Simulator(const Invocation& invocation, const SimulatorWorld& world) {
  if (!world) {
    invocation.report.Problem(world.why());
    return false;
  }
  if (!PHONECTL_SIM_ENTRY(world, sim_service_start)) {
    invocation.report.Problem("the registered simulator has no phone service (simphone.dll is older than phonectl)");
    return false;
  }
  return true;
}

std::string Duration(uint64_t ms) {
  const uint64_t s = ms / 1000;
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
}

// The service's state as fields of the report (the programs connected: those that use
// its phones, not the command asking).
void ReportStatus(Report& report, const SIM_SERVICE_STATUS& status) {
  report.Value("process_id", "phone service process", status.process_id);
  report.Text("world", "world", status.world[0] ? status.world : "(no phones)");
  report.Shown("uptime_ms", "running for", Duration(status.uptime_ms), std::to_string(status.uptime_ms));
  report.Value("programs", "programs connected", status.programs);
  report.Value("links", "links open", status.links);
  report.Value("phones", "phones", status.phones);
  report.Value("calls", "calls", status.calls);
  report.Value("unplugged", "phones unplugged", status.unplugged);
}

void RunStart(const Invocation& invocation) {
  SimulatorWorld world = SimulatorWorld::Registered();
  if (!Simulator(invocation, world)) return;
  const std::string file = ToUtf8(invocation.line.Text("--world").c_str());
  uint32_t pid = 0;
  const uint32_t rc =
      PHONECTL_SIM_ENTRY(world, sim_service_start)(invocation.line.Has("--world") ? file.c_str() : nullptr, 0, &pid);
  if (rc == SIM_OK) {
    SIM_SERVICE_STATUS status{};
    status.size = sizeof status;
    if (PHONECTL_SIM_ENTRY(world, sim_service_status)(&status) == SIM_OK) ReportStatus(invocation.report, status);
    invocation.report.Note("every program of this session now uses its phones; \"phonectl phone stop\" ends it");
  }
  invocation.report.InternalResult("starting the phone service", "sim_service_start", rc);
  if (rc == SIM_E_SERVICE_RUNNING) {
    invocation.report.Hint("\"phonectl phone status\" shows it; \"phonectl phone stop\" ends it");
  }
}

void RunStop(const Invocation& invocation) {
  SimulatorWorld world = SimulatorWorld::Registered();
  if (!Simulator(invocation, world)) return;
  uint32_t rc = PHONECTL_SIM_ENTRY(world, sim_service_stop)(kStopTimeoutMs);
  if (rc == SIM_E_TIMEOUT) {
    // It is gone all the same: ended after it did not end by itself.
    invocation.report.Text("ended", "ended", PHONECTL_SIM_ENTRY(world, sim_last_error)());
    rc = SIM_OK;
  } else if (rc == SIM_OK) {
    invocation.report.Text("ended", "ended", "stopped; the programs that used it were told");
  }
  if (rc == SIM_E_NO_SERVICE) invocation.report.Hint(kStartHint);
  invocation.report.InternalResult("stopping the phone service", "sim_service_stop", rc);
}

void RunStatus(const Invocation& invocation) {
  SimulatorWorld world = SimulatorWorld::Registered();
  if (!Simulator(invocation, world)) return;
  SIM_SERVICE_STATUS status{};
  status.size = sizeof status;
  const uint32_t rc = PHONECTL_SIM_ENTRY(world, sim_service_status)(&status);
  if (rc == SIM_OK) {
    ReportStatus(invocation.report, status);
  }
  if (rc == SIM_E_NO_SERVICE) invocation.report.Hint(kStartHint);
  invocation.report.InternalResult("asking the phone service", "sim_service_status", rc);
}

constexpr Option kStartOptions[] = {
    TextOption("--world", "FILE",
               "the phones of world file FILE (default: SIMPHONE_WORLD, else the\n"
               "simulator's default_world.txt)"),
};

constexpr Command kCommands[] = {
    {"phone start", PhoneUse::kNone, {}, kStartOptions, "start the phone service that every program shares",
     "Starts the phone service (simphonesvc.exe beside the simulated libraries) in the\n"
     "background, with the phones of FILE, and waits until it answers. While it runs, the\n"
     "simulated service libraries of every program of this session use its phones: a call\n"
     "dialled by one program is in another's status and notifications, and the console\n"
     "commands (\"phonectl phone --help\") ring the phone and change it for all of them.\n"
     "A world file that cannot be loaded is refused, naming the file and the line; a second\n"
     "start says that one runs (exit status 1). Under Wine, one service serves one prefix.\n",
     RunStart},
    {"phone stop", PhoneUse::kNone, {}, {}, "stop the phone service",
     "Stops the phone service: every program's connection to it ends at once (their calls\n"
     "to the simulated libraries then fail with SIM_E_NO_SERVICE until a service runs\n"
     "again). A service that does not end within 5 s is ended.\n",
     RunStop},
    {"phone status", PhoneUse::kNone, {}, {}, "show whether the phone service runs, and its state",
     "Shows the running phone service: its process, its world file, how long it has run,\n"
     "the programs connected, the links they have open, its phones and their calls. Exit\n"
     "status 1 when no service runs.\n",
     RunStatus},
};

}  // namespace

CommandFamily PhoneServiceCommands() { return {"phone service", kCommands}; }

}  // namespace phonectl
