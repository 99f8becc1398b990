#pragma once
// The pieces of the call benchmarks that measure through the built DLL and through the
// simulated DXIF library straight: the answer request as the phone receives it, a DXIF
// library driven directly on links of the benchmark's own, the timing of a batch of
// calls, and the latency of an incoming call from the simulator's raise to a client
// method, through the library or through a bare interface and a bare queue
// (bare_delivery.h). The in-process benchmark (bench_call_control) and the phone
// service's (bench_shared_phone) measure with the same code.
//
// Typical usage:
//   DirectDxif dxif;                              // bin/sim/TDMY_DXIFAPI.dll, initialized
//   void* link = dxif.Open(L"BENCH1");
//   double us = MicrosecondsPerCall(sim, [&] { CCAPI_AnswerCall(phone, 0, 9, &status); });
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bare_delivery.h"
#include "bench_table.h"
#include "phoneapi.h"
#include "simphone_loader.h"

namespace bench {

constexpr int kBatches = 2;
constexpr int kCallsPerBatch = 5000;
constexpr uint32_t kIncomingRounds = 60;
constexpr uint32_t kIncomingCall = 0x4FF;  // the DXIF message that announces an incoming call
constexpr uint32_t kLinkRegister = 0x10;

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

// Microseconds per call of `call`, the faster of the batches of `calls` calls (the
// simulator's journal is cleared between batches, outside the timing).
template <typename Call>
double MicrosecondsPerCall(SimPhone& sim, Call&& call, int calls = kCallsPerBatch) {
  double best = 1e30;
  for (int batch = 0; batch < kBatches; ++batch) {
    sim.journal_clear();
    best = std::min(best, bench::MeanUs(calls, [&](uint32_t) { call(); }));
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

// The rest before each incoming call, milliseconds (see IncomingLatencyOnceUs).
constexpr DWORD kRestBeforeCallMs = 2;

// Microseconds from raising one incoming call on `serial` to its arrival at the client;
// `end` ends the call afterwards, outside the timing. Negative when it did not arrive
// within 5 s. The call comes after a rest, when the simulator's delivery thread and the
// thread that hands the call on wait, as a phone's call finds them: straight after the
// call before (or its end), a thread that has just run wakes up faster under Wine, and a
// row that alternates the library and the bare interface call by call would give that
// to whichever path comes next.
template <class End>
double IncomingLatencyOnceUs(SimPhone& sim, const char* serial, Arrivals& arrivals, End end) {
  sim.journal_clear();
  arrivals.Clear();
  ::Sleep(kRestBeforeCallMs);
  uint32_t callId = 0;
  const double raised = bench::NowUs();
  if (sim.event_incoming_call(serial, "+4930999000", 0, &callId) != SIM_OK) return -1;
  const double latency = arrivals.Wait(callId, raised);
  if (latency >= 0) end(callId);
  return latency;
}

// One incoming call through the library, then one to the bare interface, kIncomingRounds
// times for each of `repetitions`, each side's median into `row`: the hand-offs cost one
// of two times for seconds at a time, and each pair of calls sees the same. `library`
// and `bare` each raise one call and give its latency (IncomingLatencyOnceUs). False when
// a call did not arrive: no further call is raised then, and the row means nothing.
template <class Library, class Bare>
bool AlternateIncomingCalls(uint32_t repetitions, Row& row, Library library, Bare bare) {
  bool lost = false;
  auto unlessLost = [&lost](auto& raise) {
    const double latency = lost ? -1 : raise();
    lost = lost || latency < 0;
    return latency;
  };
  AlternateSamples(
      repetitions, kIncomingRounds, row, [&] { return unlessLost(library); }, [&] { return unlessLost(bare); });
  return !lost;
}

}  // namespace bench
