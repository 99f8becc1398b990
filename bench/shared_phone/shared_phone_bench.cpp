// Call control through the built PhoneAPI64.dll when the phones are the phone service's
// (simphonesvc.exe, started by this program and tied to it), as a client:
//   - CCAPI_AnswerCall round trips through the service, against a bare round trip over the
//     same connection to the service (sim_service_ping) of about the same size, plus the
//     lock and pointer checks of the library's design: what the library and the
//     simulated libraries add to the transport;
//   - the latency from a ring of the service to the client's OnCallNotify, against the
//     service's ring of a second phone delivered to a bare interface that hands it through
//     a bare queue to a thread that calls a client method: the same transport and the same
//     two hand-offs, without the library.
// Each figure and its floor are measured in turn, five times: the round trips as whole
// batches, the rings one through the library and one to the bare interface at a time.
// Prints figures; asserts nothing.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench_table.h"
#include "call_round_trips.h"
#include "floors.h"
#include "phoneapi.h"
#include "simphone_loader.h"

namespace {

using namespace bench;

constexpr uint32_t kRepetitions = 5;
constexpr int kCallsThroughService = 400;
// The request of a call operation on the wire and its reply are about 42 and 24 bytes.
constexpr uint32_t kPingBytes = 34;
constexpr char kWorld[] =
    "[phone BENCH1]\nplatform = 0x2000020\nconnection = media=4\n"
    "[phone BENCH2]\nplatform = 0x2000020\nconnection = media=4\n";

// The world file the service loads, in the temporary folder, removed at the end.
class WorldFile {
 public:
  WorldFile() {
    char folder[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, folder);
    path_ = std::string(folder) + "bench-shared-world-" + std::to_string(::GetCurrentProcessId()) + ".txt";
    FILE* file = std::fopen(path_.c_str(), "wb");
    if (file) {
      std::fputs(kWorld, file);
      std::fclose(file);
    }
  }
  ~WorldFile() { ::DeleteFileA(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

int Run() {
  SimPhone sim = SimPhone::LoadBesideProgram();
  if (!sim) {
    std::printf("shared phone benchmark: %s\n", sim.error().c_str());
    return 1;
  }
  WorldFile world;
  uint32_t pid = 0;
  if (sim.service_start(world.path().c_str(), 1, &pid) != SIM_OK) {
    std::printf("shared phone benchmark: the phone service does not start: %s\n", sim.last_error());
    return 1;
  }
  sim.install_registry(nullptr);
  if (sim.mode() != SIM_MODE_SHARED) {
    std::printf("shared phone benchmark: this program does not use the phone service\n");
    return 1;
  }

  CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr);
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE phone = nullptr;
  DirectDxif dxif;
  void* bareLink = dxif.Ready() ? dxif.Open(L"BENCH2") : nullptr;
  if (CCAPI_OpenHandle(L"BENCH1", &media, 0, &phone) != RC_OK || bareLink == nullptr) {
    std::printf("shared phone benchmark: the phones of the service do not open\n");
    return 1;
  }

  // Call 9, which the phone does not have: the same exchange, rejected, every time.
  const double lookup = bench::BestOf(3, [] { return bench::LockPairUs(200000); });
  const double check = bench::BestOf(3, [] { return bench::PointerCheckUs(200000); });
  uint32_t status = 0;
  bench::Row roundTrip{"call", "AnswerCall round trip via service, DXIF", "us", "bare service round trip"};
  bench::Alternate(
      kRepetitions, roundTrip,
      [&] { return MicrosecondsPerCall(sim, [&] { CCAPI_AnswerCall(phone, 0, 9, &status); }, kCallsThroughService); },
      [&] { return MicrosecondsPerCall(sim, [&] { sim.service_ping(kPingBytes); }, kCallsThroughService) + lookup + 2 * check; });
  std::printf("shared phone benchmark (the phone service, process %u; %u x %d x %d calls, faster batch)\n", pid,
              kRepetitions, kBatches, kCallsThroughService);
  for (uint32_t r = 0; r < kRepetitions; ++r) {
    std::printf("  CCAPI_AnswerCall through the service %.1f us per call, a bare round trip to it %.1f us\n",
                roundTrip.figures[r], roundTrip.floors[r] - lookup - 2 * check);
  }

  Arrivals arrivals;
  LibrarySink librarySink(arrivals);
  BareSink bareSink(arrivals);
  CCAPI_RegisterNotifyIF(phone, NOTIFY_REGISTER, &librarySink);
  dxif.Register(bareLink, static_cast<IDxifNotification*>(&bareSink));
  bench::Row incoming{"notification", "ring via service to OnCallNotify, DXIF", "us", "bare service incoming call"};
  const bool arrived = AlternateIncomingCalls(
      kRepetitions, incoming,
      [&] {
        return IncomingLatencyOnceUs(sim, "BENCH1", arrivals,
                                     [&](uint32_t id) { CCAPI_ReleaseCall(phone, 0, static_cast<uint8_t>(id), &status); });
      },
      [&] {
        return IncomingLatencyOnceUs(sim, "BENCH2", arrivals, [&](uint32_t id) {
          sim.event_call_state("BENCH2", id, 0, 0, 0);
          sim.wait_idle(5000);
        });
      });
  CCAPI_RegisterNotifyIF(phone, NOTIFY_UNREGISTER, &librarySink);
  CCAPI_CloseHandle(phone);
  CCAPI_Terminate(nullptr);
  if (!arrived) return std::printf("  a ring did not arrive within 5 s\n"), 1;
  for (uint32_t r = 0; r < kRepetitions; ++r) {
    std::printf("  a ring of the service to OnCallNotify: median %.1f us; to the bare interface and its thread: %.1f us\n",
                incoming.figures[r], incoming.floors[r]);
  }
  sim.service_stop(5000);

  bench::PrintFloor("bare service round trip",
                    "a message of about the same size sent to the phone service and its reply over the same "
                    "connection (sim_service_ping), plus a lock taken and released and two pointer checks");
  bench::PrintFloor("bare service incoming call",
                    "the phone service's ring of a second phone, delivered to a bare interface that hands it through "
                    "a bare queue to a thread that calls a client method: the same transport and two hand-offs");
  bench::PrintRow(roundTrip);
  bench::PrintRow(incoming);
  return 0;
}

}  // namespace

int main() { return Run(); }
