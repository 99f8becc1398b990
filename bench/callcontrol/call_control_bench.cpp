// Call control through the built PhoneAPI64.dll on the simulated DXIF phone, as a client:
//   - CCAPI_AnswerCall round trips against the same 12-byte exchange sent to the simulated
//     DXIF library directly on a link of its own; the difference per call is what the
//     exported-call frame, the handler and the binding's wrapper add;
//   - the latency from the simulator raising an incoming call to the client's OnCallNotify,
//     against the simulator's own delivery of an incoming call to a bare interface on a
//     second phone, handed on through a bare queue to a thread that calls a client method
//     (bench/support/bare_delivery.h): the same two hand-offs with nothing of the library.
// Each figure and its floor are measured in turn, five times: the round trips as whole
// batches, the incoming calls one call through the library and one to the bare interface
// at a time. Prints figures; asserts nothing.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_table.h"
#include "call_round_trips.h"
#include "floors.h"
#include "phoneapi.h"
#include "simphone_loader.h"

namespace {

using namespace bench;

constexpr uint32_t kRepetitions = 5;
// The library's phone, and the phone of the bare interface: an incoming call goes to the
// links of its own phone only.
constexpr char kWorld[] =
    "[phone BENCH1]\nplatform = 0x2000020\nconnection = media=4\n"
    "[phone BENCH2]\nplatform = 0x2000020\nconnection = media=4\n";

int Run() {
  SimPhone sim = SimPhone::LoadBesideProgram();
  if (!sim) {
    std::printf("call control benchmark: %s\n", sim.error().c_str());
    return 1;
  }
  sim.reset();
  sim.load_world_text(kWorld);
  sim.install_registry(nullptr);

  CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr);
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE phone = nullptr;
  DirectDxif dxif;
  void* link = dxif.Ready() ? dxif.Open(L"BENCH1") : nullptr;
  void* bareLink = dxif.Ready() ? dxif.Open(L"BENCH2") : nullptr;
  if (CCAPI_OpenHandle(L"BENCH1", &media, 0, &phone) != RC_OK || link == nullptr || bareLink == nullptr) {
    std::printf("call control benchmark: the simulated phones do not open\n");
    return 1;
  }

  // Both sides answer call 9, which the phone does not have: the same exchange, rejected
  // with its cause, every time. What the design adds of its own: the handle-set lookup
  // under the set's lock and the pointer checks of the handle and of the status pointer.
  const double lookup = bench::BestOf(3, [] { return bench::LockPairUs(200000); });
  const double check = bench::BestOf(3, [] { return bench::PointerCheckUs(200000); });
  uint32_t status = 0;
  bench::Row roundTrip{"call", "CCAPI_AnswerCall round trip, DXIF", "us", "bare call"};
  bench::Alternate(
      kRepetitions, roundTrip, [&] { return MicrosecondsPerCall(sim, [&] { CCAPI_AnswerCall(phone, 0, 9, &status); }); },
      [&] {
        return MicrosecondsPerCall(sim, [&] {
                 AnswerMessage m = {sizeof m, 0x402, 9, 0, 0};
                 dxif.Send(link, &m);
               }) + lookup + 2 * check;
      });
  std::printf("call control benchmark (simulated DXIF phone, %u x %d x %d calls, faster batch)\n", kRepetitions,
              kBatches, kCallsPerBatch);
  for (uint32_t r = 0; r < kRepetitions; ++r) {
    const double direct = roundTrip.floors[r] - lookup - 2 * check;
    std::printf("  CCAPI_AnswerCall %.3f us per call, the same exchange on the simulator %.3f us: the library adds %.3f us\n",
                roundTrip.figures[r], direct, roundTrip.figures[r] - direct);
  }
  std::printf("  lock taken and released %.3f us; pointer check %.3f us\n", lookup, check);

  // Incoming call to OnCallNotify, and to the bare interface's client method.
  Arrivals arrivals;
  LibrarySink librarySink(arrivals);
  BareSink bareSink(arrivals);
  CCAPI_RegisterNotifyIF(phone, NOTIFY_REGISTER, &librarySink);
  dxif.Register(bareLink, static_cast<IDxifNotification*>(&bareSink));
  bench::Row incoming{"notification", "incoming call to OnCallNotify, DXIF", "us", "bare incoming call"};
  const bool arrived = AlternateIncomingCalls(
      kRepetitions, incoming,
      [&] {
        // Ended through the library, which keeps the phone's call table from filling.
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
  if (!arrived) {
    std::printf("  an incoming call did not arrive within 5 s\n");
    return 1;
  }
  for (uint32_t r = 0; r < kRepetitions; ++r) {
    std::printf("  incoming call to OnCallNotify: median %.1f us; to the bare interface and its thread: %.1f us\n",
                incoming.figures[r], incoming.floors[r]);
  }

  bench::PrintFloor("bare call",
                    "the same 12-byte record sent straight to the simulated DXIF library (DXIFAPI_SendMessage) on a "
                    "link of the benchmark's own, plus a lock taken and released and two pointer checks");
  bench::PrintFloor("bare incoming call",
                    "the simulator's delivery of an incoming call to a bare interface on a second phone, which hands "
                    "it through a bare queue to a thread that calls a client method: the library's two hand-offs");
  bench::PrintRow(roundTrip);
  bench::PrintRow(incoming);
  return 0;
}

}  // namespace

int main() { return Run(); }
