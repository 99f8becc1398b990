// Call control through the built PhoneAPI64.dll on the simulated DXIF phone, as a client:
//   - CCAPI_AnswerCall round trips per second against the same 12-byte exchange sent to the
//     simulated DXIF library directly on a link of its own; the difference per call is what
//     the exported-call frame, the handler and the binding's wrapper add;
//   - the latency from the simulator raising an incoming call to the client's OnCallNotify,
//     against a bare event ping-pong between two threads measured in the same run. A record
//     needs two cross-thread wake-ups (the message library's delivery thread, then the
//     handle's worker) and the worker's ResetEvent, so that is the floor it is set against.
// Prints figures; asserts nothing.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_table.h"
#include "floors.h"
#include "phoneapi.h"
#include "simphone_loader.h"

namespace {

constexpr int kBatches = 10;
constexpr int kCallsPerBatch = 5000;
constexpr int kIncomingRounds = 300;
constexpr int kPingPongRounds = 2000;
constexpr char kWorld[] = "[phone BENCH1]\nplatform = 0x2000020\nconnection = media=4\n";

double TicksPerMicrosecond() {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(frequency.QuadPart) / 1e6;
}

int64_t Now() {
  LARGE_INTEGER ticks;
  ::QueryPerformanceCounter(&ticks);
  return ticks.QuadPart;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}
double Percentile99(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[std::min(values.size() - 1, values.size() * 99 / 100)];
}
double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / values.size();
}

// The 12-byte answer request as the phone receives it.
struct AnswerMessage {
  uint32_t size;
  uint32_t identifier;
  uint8_t callId;
  uint8_t operation;
  uint16_t cause;
};

// Microseconds per call of `call` over the batches (the simulator's journal is cleared
// between batches, outside the timing); the fastest batch counts, as the least disturbed.
template <typename Call>
double MicrosecondsPerCall(SimPhone& sim, Call&& call) {
  const double perUs = TicksPerMicrosecond();
  double best = 1e30;
  for (int batch = 0; batch < kBatches; ++batch) {
    sim.journal_clear();
    const int64_t start = Now();
    for (int i = 0; i < kCallsPerBatch; ++i) call();
    best = std::min(best, (Now() - start) / perUs / kCallsPerBatch);
  }
  return best;
}

// Stamps the moment each incoming call reaches the client.
class StampingSink : public ICallControlNotify {
 public:
  explicit StampingSink(HANDLE arrived) : arrived_(arrived) {}
  uint32_t OnCallNotify(uint32_t, uint32_t kind, uint32_t, CCAPI_CALL_INFO* info) override {
    if (kind != CC_NTF_CALL_STATUS || info == nullptr) return 0;
    stamp = Now();
    callId = info->callId;
    ::SetEvent(arrived_);
    return 0;
  }
  uint32_t OnLinkNotify() override { return 0; }
  volatile int64_t stamp = 0;
  volatile uint8_t callId = 0;

 private:
  HANDLE arrived_;
};

// Round trips of a bare event ping-pong between two threads, in microseconds each.
std::vector<double> PingPong() {
  HANDLE ping = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  struct Pair {
    HANDLE ping, pong;
  } pair{ping, pong};
  HANDLE partner = ::CreateThread(
      nullptr, 0,
      [](void* context) -> DWORD {
        auto* p = static_cast<Pair*>(context);
        for (int i = 0; i < kPingPongRounds; ++i) {
          if (::WaitForSingleObject(p->ping, 5000) != WAIT_OBJECT_0) return 1;
          ::SetEvent(p->pong);
        }
        return 0;
      },
      &pair, 0, nullptr);
  const double perUs = TicksPerMicrosecond();
  std::vector<double> rounds;
  for (int i = 0; i < kPingPongRounds; ++i) {
    const int64_t start = Now();
    ::SetEvent(ping);
    if (::WaitForSingleObject(pong, 5000) != WAIT_OBJECT_0) break;
    rounds.push_back((Now() - start) / perUs);
  }
  ::WaitForSingleObject(partner, 5000);
  for (HANDLE h : {partner, ping, pong}) ::CloseHandle(h);
  return rounds;
}

// Microseconds per ResetEvent of an event nobody waits for.
double ResetEventCost() {
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const int64_t start = Now();
  for (int i = 0; i < 2000; ++i) ::ResetEvent(event);
  const double us = (Now() - start) / TicksPerMicrosecond() / 2000;
  ::CloseHandle(event);
  return us;
}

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
  if (CCAPI_OpenHandle(L"BENCH1", &media, 0, &phone) != RC_OK) {
    std::printf("call control benchmark: the simulated phone does not open\n");
    return 1;
  }

  // The same library module the DLL loaded, with a link of the benchmark's own.
  HMODULE dxif = ::LoadLibraryA((SimPhone::ProgramFolder() + "sim\\TDMY_DXIFAPI.dll").c_str());
  auto initialize = reinterpret_cast<uint32_t (*)(uint32_t, uintptr_t)>(::GetProcAddress(dxif, "DXIFAPI_Initialize"));
  auto terminate = reinterpret_cast<uint32_t (*)(uintptr_t)>(::GetProcAddress(dxif, "DXIFAPI_Terminate"));
  auto openLink = reinterpret_cast<uint32_t (*)(const wchar_t*, uint32_t*, void**)>(::GetProcAddress(dxif, "DXIFAPI_OpenHandle"));
  auto closeLink = reinterpret_cast<uint32_t (*)(void*)>(::GetProcAddress(dxif, "DXIFAPI_CloseHandle"));
  auto send = reinterpret_cast<uint32_t (*)(void*, void*, uint32_t)>(::GetProcAddress(dxif, "DXIFAPI_SendMessage"));
  void* link = nullptr;
  uint32_t linkMedia = 4;
  if (!initialize || !send || initialize(10, 0) != 0 || openLink(L"BENCH1", &linkMedia, &link) != 0) {
    std::printf("call control benchmark: the simulated DXIF library cannot be driven directly\n");
    return 1;
  }

  // Both sides answer call 9, which the phone does not have: the same exchange, rejected
  // with its cause, every time.
  uint32_t status = 0;
  const double throughDll = MicrosecondsPerCall(sim, [&] { CCAPI_AnswerCall(phone, 0, 9, &status); });
  const double direct = MicrosecondsPerCall(sim, [&] {
    AnswerMessage m = {sizeof m, 0x402, 9, 0, 0};
    send(link, &m, 0);
  });
  closeLink(link);
  terminate(0);
  ::FreeLibrary(dxif);

  std::printf("call control benchmark (simulated DXIF phone, %d x %d calls, fastest batch)\n", kBatches, kCallsPerBatch);
  std::printf("  CCAPI_AnswerCall through the DLL: %8.3f us per call, %9.0f round trips/s\n", throughDll, 1e6 / throughDll);
  std::printf("  same exchange on the simulator:   %8.3f us per call, %9.0f round trips/s\n", direct, 1e6 / direct);
  std::printf("  frame, handler and wrapper add:   %8.3f us per call (goal: under 1 us)\n", throughDll - direct);
  // What the design adds to the exchange of its own: the handle-set lookup under the
  // set's lock and the pointer checks of the handle and of the status pointer.
  const double lookup = bench::BestOf(3, [] { return bench::LockPairUs(200000); });
  const double check = bench::BestOf(3, [] { return bench::PointerCheckUs(200000); });
  std::printf("  lock taken and released:          %8.3f us; pointer check %.3f us\n", lookup, check);
  bench::PrintRow({"call", "CCAPI_AnswerCall round trip, DXIF", throughDll, "us",
                   "the bare simulator call (DXIFAPI_SendMessage of the same record) + a lock + 2 pointer checks",
                   direct + lookup + 2 * check});

  // Incoming call to OnCallNotify.
  HANDLE arrived = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  StampingSink sink(arrived);
  CCAPI_RegisterNotifyIF(phone, NOTIFY_REGISTER, &sink);
  const double perUs = TicksPerMicrosecond();
  std::vector<double> latencies;
  for (int i = 0; i < kIncomingRounds; ++i) {
    sim.journal_clear();
    const int64_t raised = Now();
    uint32_t callId = 0;
    if (sim.event_incoming_call("BENCH1", "+4930999000", 0, &callId) != SIM_OK) break;
    if (::WaitForSingleObject(arrived, 5000) != WAIT_OBJECT_0) break;
    latencies.push_back((sink.stamp - raised) / perUs);
    CCAPI_ReleaseCall(phone, 0, static_cast<uint8_t>(callId), &status);  // keeps the call table from filling
  }
  CCAPI_RegisterNotifyIF(phone, NOTIFY_UNREGISTER, &sink);
  ::CloseHandle(arrived);
  CCAPI_CloseHandle(phone);
  CCAPI_Terminate(nullptr);

  const std::vector<double> rounds = PingPong();
  const double resetCost = ResetEventCost();
  const double pingPong = Median(rounds);
  const double floor = pingPong + resetCost;  // two wake-ups and the worker's ResetEvent
  const double latency = Median(latencies);
  std::printf("  incoming call to OnCallNotify:    median %8.1f us, mean %8.1f us, p99 %8.1f us (%zu calls)\n", latency,
              Mean(latencies), Percentile99(latencies), latencies.size());
  std::printf("  bare event ping-pong:             median %8.1f us per round trip (two wake-ups)\n", pingPong);
  std::printf("  ResetEvent:                       %8.1f us\n", resetCost);
  std::printf("  latency / ping-pong                = %.2f\n", latency / pingPong);
  std::printf("  latency / (ping-pong + ResetEvent) = %.2f (goal: within 1.25)\n", latency / floor);
  bench::PrintRow({"notification", "incoming call to OnCallNotify, DXIF", latency, "us",
                   "event ping-pong (two wake-ups) + ResetEvent", floor});
  return 0;
}

}  // namespace

int main() { return Run(); }
