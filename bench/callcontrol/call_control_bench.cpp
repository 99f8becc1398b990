// Call control through the built PhoneAPI64.dll on the simulated DXIF phone, as a client:
//   - CCAPI_AnswerCall round trips against the same 12-byte exchange sent to the simulated
//     DXIF library directly on a link of its own; the difference per call is what the
//     exported-call frame, the handler and the binding's wrapper add;
//   - the latency from the simulator raising an incoming call to the client's OnCallNotify,
//     against the simulator's own delivery of an incoming call to a bare interface on a
//     second phone, handed on through a bare queue to a thread that calls a client method
//     (bench/support/bare_delivery.h): the same two hand-offs with nothing of the library.
// Each figure and its floor are measured in turn, five times. Prints figures; asserts
// nothing.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bare_delivery.h"
#include "bench_table.h"
#include "floors.h"
#include "phoneapi.h"
#include "simphone_loader.h"

namespace {

constexpr uint32_t kRepetitions = 5;
constexpr int kBatches = 2;
constexpr int kCallsPerBatch = 5000;
constexpr int kIncomingRounds = 60;
constexpr uint32_t kIncomingCall = 0x4FF;  // the DXIF message that announces an incoming call
constexpr uint32_t kLinkRegister = 0x10;
// The library's phone, and the phone of the bare interface: an incoming call goes to the
// links of its own phone only.
constexpr char kWorld[] =
    "[phone BENCH1]\nplatform = 0x2000020\nconnection = media=4\n"
    "[phone BENCH2]\nplatform = 0x2000020\nconnection = media=4\n";

// The 12-byte answer request as the phone receives it.
struct AnswerMessage {
  uint32_t size;
  uint32_t identifier;
  uint8_t callId;
  uint8_t operation;
  uint16_t cause;
};

// The start of an incoming call-information message, as far as the bare interface reads it.
struct CallInfoMessageStart {
  uint32_t size;
  uint32_t identifier;
  uint32_t zero;
  uint8_t callId;
};
static_assert(offsetof(CallInfoMessageStart, callId) == 12, "the call's identifier follows the header");

// The simulated DXIF library driven directly, on links of the benchmark's own.
class DirectDxif {
 public:
  DirectDxif() : module_(::LoadLibraryA((SimPhone::ProgramFolder() + "sim\\TDMY_DXIFAPI.dll").c_str())) {
    initialize_ = Entry<uint32_t (*)(uint32_t, uintptr_t)>("DXIFAPI_Initialize");
    terminate_ = Entry<uint32_t (*)(uintptr_t)>("DXIFAPI_Terminate");
    open_ = Entry<uint32_t (*)(const wchar_t*, uint32_t*, void**)>("DXIFAPI_OpenHandle");
    close_ = Entry<uint32_t (*)(void*)>("DXIFAPI_CloseHandle");
    send_ = Entry<uint32_t (*)(void*, void*, uint32_t)>("DXIFAPI_SendMessage");
    register_ = Entry<uint32_t (*)(void*, uint32_t, void*)>("DXIFAPI_RegisterNotificationIF");
    ready_ = initialize_ && terminate_ && open_ && close_ && send_ && register_ && initialize_(10, 0) == 0;
  }
  ~DirectDxif() {
    for (void* link : links_) close_(link);
    if (ready_) terminate_(0);
    if (module_) ::FreeLibrary(module_);
  }
  bool Ready() const { return ready_; }
  void* Open(const wchar_t* serial) {
    uint32_t media = 4;
    void* link = nullptr;
    if (open_(serial, &media, &link) != 0) return nullptr;
    links_.push_back(link);
    return link;
  }
  uint32_t Send(void* link, void* record) { return send_(link, record, 0); }
  uint32_t Register(void* link, void* sink) { return register_(link, kLinkRegister, sink); }

 private:
  template <typename F>
  F Entry(const char* name) {
    return module_ ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module_, name))) : nullptr;
  }
  HMODULE module_;
  uint32_t (*initialize_)(uint32_t, uintptr_t) = nullptr;
  uint32_t (*terminate_)(uintptr_t) = nullptr;
  uint32_t (*open_)(const wchar_t*, uint32_t*, void**) = nullptr;
  uint32_t (*close_)(void*) = nullptr;
  uint32_t (*send_)(void*, void*, uint32_t) = nullptr;
  uint32_t (*register_)(void*, uint32_t, void*) = nullptr;
  bool ready_ = false;
  std::vector<void*> links_;
};

// Microseconds per call of `call`, the faster of the batches (the simulator's journal is
// cleared between batches, outside the timing).
template <typename Call>
double MicrosecondsPerCall(SimPhone& sim, Call&& call) {
  double best = 1e30;
  for (int batch = 0; batch < kBatches; ++batch) {
    sim.journal_clear();
    best = std::min(best, bench::MeanUs(kCallsPerBatch, [&](uint32_t) { call(); }));
  }
  return best;
}

// Where both paths end: the client's method, which stamps the first arrival of each call
// (the call's identifier is known only once the raise has returned, perhaps after the
// arrival).
class Arrivals {
 public:
  Arrivals() : arrived_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~Arrivals() { ::CloseHandle(arrived_); }
  void Clear() {
    ::AcquireSRWLockExclusive(&lock_);
    stamps_.clear();
    ::ReleaseSRWLockExclusive(&lock_);
  }
  void Arrived(uint32_t callId) {
    const double now = bench::NowUs();
    ::AcquireSRWLockExclusive(&lock_);
    stamps_.emplace(callId, now);
    ::ReleaseSRWLockExclusive(&lock_);
    ::SetEvent(arrived_);
  }
  // Microseconds from `raisedUs` to the arrival of `callId`; negative when it did not
  // come within 5 s.
  double Wait(uint32_t callId, double raisedUs) {
    for (const double deadline = raisedUs + 5e6;;) {
      ::AcquireSRWLockExclusive(&lock_);
      const auto found = stamps_.find(callId);
      const double stamp = found == stamps_.end() ? -1 : found->second;
      ::ReleaseSRWLockExclusive(&lock_);
      if (stamp >= 0) return stamp - raisedUs;
      const double left = deadline - bench::NowUs();
      if (left <= 0 || ::WaitForSingleObject(arrived_, static_cast<DWORD>(left / 1000) + 1) == WAIT_FAILED) return -1;
    }
  }

 private:
  HANDLE arrived_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::map<uint32_t, double> stamps_;
};

class LibrarySink : public ICallControlNotify {
 public:
  explicit LibrarySink(Arrivals& arrivals) : arrivals_(arrivals) {}
  uint32_t OnCallNotify(uint32_t, uint32_t kind, uint32_t, CCAPI_CALL_INFO* info) override {
    if (kind == CC_NTF_CALL_STATUS && info != nullptr) arrivals_.Arrived(info->callId);
    return 0;
  }
  uint32_t OnLinkNotify() override { return 0; }

 private:
  Arrivals& arrivals_;
};

// The simulated library's callback interface (two slots), implemented bare: an incoming
// call is handed on to the bare delivery's thread, everything else ignored.
class IDxifNotification {
 public:
  virtual uint32_t MessageArrived(void* message) = 0;
  virtual uint32_t LinkNotice() = 0;
};
struct IncomingRecord {
  uint32_t callId;
};
class BareSink : public IDxifNotification {
 public:
  explicit BareSink(Arrivals& arrivals)
      : delivery_([&arrivals](const IncomingRecord& r) { arrivals.Arrived(r.callId); }) {}
  uint32_t MessageArrived(void* message) override {
    const auto* start = static_cast<const CallInfoMessageStart*>(message);
    if (start->identifier == kIncomingCall) delivery_.Push(new IncomingRecord{start->callId});
    return 0;
  }
  uint32_t LinkNotice() override { return 0; }

 private:
  bench::BareDelivery<IncomingRecord> delivery_;
};

// Median microseconds from raising an incoming call on `serial` to its arrival at the
// client; `end` ends each call afterwards, outside the timing. Negative when one was lost.
template <class End>
double IncomingLatencyUs(SimPhone& sim, const char* serial, Arrivals& arrivals, End end) {
  std::vector<double> latencies;
  for (int i = 0; i < kIncomingRounds; ++i) {
    sim.journal_clear();
    arrivals.Clear();
    uint32_t callId = 0;
    const double raised = bench::NowUs();
    if (sim.event_incoming_call(serial, "+4930999000", 0, &callId) != SIM_OK) return -1;
    const double latency = arrivals.Wait(callId, raised);
    if (latency < 0) return -1;
    latencies.push_back(latency);
    end(callId);
  }
  return bench::Median(latencies);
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
  bench::Alternate(
      kRepetitions, incoming,
      [&] {
        // Ended through the library, which keeps the phone's call table from filling.
        return IncomingLatencyUs(sim, "BENCH1", arrivals,
                                 [&](uint32_t id) { CCAPI_ReleaseCall(phone, 0, static_cast<uint8_t>(id), &status); });
      },
      [&] {
        return IncomingLatencyUs(sim, "BENCH2", arrivals, [&](uint32_t id) {
          sim.event_call_state("BENCH2", id, 0, 0, 0);
          sim.wait_idle(5000);
        });
      });
  CCAPI_RegisterNotifyIF(phone, NOTIFY_UNREGISTER, &librarySink);
  CCAPI_CloseHandle(phone);
  CCAPI_Terminate(nullptr);
  for (uint32_t r = 0; r < kRepetitions; ++r) {
    std::printf("  incoming call to OnCallNotify: median %.1f us; to the bare interface and its thread: %.1f us\n",
                incoming.figures[r], incoming.floors[r]);
  }
  if (std::find_if(incoming.figures.begin(), incoming.figures.end(), [](double v) { return v < 0; }) !=
          incoming.figures.end() ||
      std::find_if(incoming.floors.begin(), incoming.floors.end(), [](double v) { return v < 0; }) != incoming.floors.end()) {
    std::printf("  an incoming call did not arrive within 5 s\n");
    return 1;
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
