#pragma once
// What every concurrency storm shares: its size, its ledger of tallies and violations, the
// client threads it runs (bounded in time), the client notification interfaces that check
// each notification as it arrives, the thread that makes the simulated phones push events,
// and the checks of a clean end.
//
// Typical usage (one storm):
//   StormRun run(size, "rounds");                 // simulator reset, world loaded, registry set
//   EventPusher pusher(run);                      // phones push events until it goes
//   run.RunClients([&](ClientContext& client) {   // size.threads threads, bounded in time
//     for (int round = 0; client.KeepGoing(round); ++round) { ... run.Accept(...) ... }
//   });
//   pusher.Stop();
//   run.CheckCleanEnd(/*expectMisuse*/ false);
//   return run.Report();
//
// Invariants a sink checks on every notification: the sink is registered (the client set
// its flag before registering and clears it only after an unregistration or a close has
// returned), the thread is neither a client thread nor the simulator's delivery thread,
// and no notification that carries an identity (a log entry, a call cause, a call's state
// and number) is heard twice by one sink.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "phoneapi.h"
#include "simphone_loader.h"

namespace storm {

// How big one storm is and how long it may take at most.
struct StormSize {
  int threads = 8;
  int rounds = 1000;       // per client thread
  DWORD timeLimitMs = 60000;  // the storm stops its rounds here, whatever was reached
  uint32_t seed = 1;
};

// The simulator of this program, loaded once from bin\sim\.
SimPhone& Sim();

// The phones of the storms' world.
inline constexpr char kDxifSerialA[] = "STORM-DX1";
inline constexpr char kZ7SerialA[] = "STORM-Z71";
inline constexpr wchar_t kDxifPhone[] = L"STORM-DX1";
inline constexpr wchar_t kZ7Phone[] = L"STORM-Z71";

struct PhoneName {
  const wchar_t* serial;
  const char* text;
  bool dxif;
};
inline constexpr PhoneName kPhones[] = {{kDxifPhone, kDxifSerialA, true}, {kZ7Phone, kZ7SerialA, false}};
inline constexpr int kPhoneCount = 2;

enum class Family { DeviceInfo, CallControl, EventLog, DeviceControl };
inline constexpr Family kFamilies[] = {Family::DeviceInfo, Family::CallControl, Family::EventLog,
                                       Family::DeviceControl};
const char* NameOf(Family family);

// Tallies and violations of one storm; every member may be used from any thread.
class StormLedger {
 public:
  std::atomic<uint64_t> rounds{0};
  std::atomic<uint64_t> calls{0};          // exported calls made by client threads
  std::atomic<uint64_t> notifications{0};  // notifications heard by sinks
  std::atomic<uint64_t> eventsPushed{0};
  std::atomic<uint64_t> special{0};        // the storm's own event (closes inside, Terminates, signals ...)

  // Writes down a broken invariant; the first few are kept as text.
  void Violation(const std::string& what);
  uint64_t ViolationCount() const { return violationCount_.load(); }
  std::vector<std::string> FirstViolations();

 private:
  std::atomic<uint64_t> violationCount_{0};
  std::mutex lock_;
  std::vector<std::string> first_;
};

// The threads that call the library in a storm, while they run; a notification on one of
// them is a fault. A thread leaves the set when it ends, since its identifier may then be
// given to a new thread (a worker, say).
class ClientThreads {
 public:
  void Add(DWORD thread);
  void Remove(DWORD thread);
  bool Contains(DWORD thread);

 private:
  std::mutex lock_;
  std::set<DWORD> threads_;
};

// Threads on which sinks were called, for the check against the simulator's delivery
// thread (which lives as long as the process) at the end.
class WorkerThreads {
 public:
  void Add(DWORD thread);
  std::set<DWORD> Snapshot();

 private:
  std::mutex lock_;
  std::set<DWORD> threads_;
};

class StormRun;

// The state every client notification interface of a storm keeps. A sink serves one
// handle; its registered flag is written by the one party that changes its registration.
class SinkState {
 public:
  SinkState(StormRun& run, int phone) : run_(run), phone_(phone) {}
  virtual ~SinkState() = default;
  SinkState(const SinkState&) = delete;
  SinkState& operator=(const SinkState&) = delete;

  std::atomic<bool> registered{false};
  std::atomic<uint32_t> heard{0};
  std::atomic<uint32_t> linkNotices{0};
  // Runs on the worker after the checks of each notification (close, re-register ...).
  std::function<void()> then;

 protected:
  // The checks of one notification; `identity` empty for a notice without data.
  void Heard(const std::string& identity);
  virtual const char* Kind() const = 0;

 private:
  StormRun& run_;
  const int phone_;
  std::mutex lock_;
  std::set<std::string> identities_;
};

class CallSink final : public ICallControlNotify, public SinkState {
 public:
  using SinkState::SinkState;
  const char* Kind() const override { return "ICallControlNotify"; }
  uint32_t OnCallNotify(uint32_t reserved, uint32_t kind, uint32_t value, CCAPI_CALL_INFO* info) override;
  uint32_t OnLinkNotify() override;
};

class LogSink final : public IELogNotify, public SinkState {
 public:
  using SinkState::SinkState;
  const char* Kind() const override { return "IELogNotify"; }
  uint32_t OnLogNotify(uint32_t reserved, ELOG_CHANGE_INFO* change) override;
  uint32_t OnLinkNotify() override;
};

class InfoSink final : public IDINotify, public SinkState {
 public:
  using SinkState::SinkState;
  const char* Kind() const override { return "IDINotify"; }
  uint32_t OnBatteryInfo(uint32_t reserved, uint32_t battery1, uint32_t battery2) override;
  uint32_t OnNetworkLevel(uint32_t reserved, uint32_t level) override;
  uint32_t OnOperatorInfo(uint32_t reserved, DIAPI_OPERATOR_INFO* info) override;
  uint32_t OnLinkNotify() override;
};

// One client thread's view of its storm.
class ClientContext {
 public:
  ClientContext(StormRun& run, int index, uint32_t seed) : run(run), index(index), random(seed) {}
  // True while round `round` may start: below the round count and before the time limit.
  bool KeepGoing(int round) const;
  uint32_t Pick(uint32_t bound) { return static_cast<uint32_t>(random() % bound); }

  StormRun& run;
  const int index;
  std::mt19937 random;
  // Sinks live until the storm's end, so a late (faulty) delivery meets a live object and
  // is counted instead of crashing.
  std::deque<std::unique_ptr<SinkState>> sinks;
};

// One storm: the world, the clients, the ledger and the end checks.
class StormRun {
 public:
  StormRun(const StormSize& size, const char* name);
  ~StormRun();

  // Runs size.threads client threads; each runs `body` once. Every thread must end within
  // the storm's time limit plus a grace; a thread that does not is reported as a hang and
  // the program ends (it cannot be joined).
  void RunClients(const std::function<void(ClientContext&)>& body);

  // Checks `code` against the codes `operation` may give here; a call is counted.
  void Accept(const char* operation, uint32_t code, std::initializer_list<uint32_t> allowed);

  // A new sink of the family's kind for a handle on phone `phone`, owned by `client`.
  CallSink& NewCallSink(ClientContext& client, int phone);
  LogSink& NewLogSink(ClientContext& client, int phone);
  InfoSink& NewInfoSink(ClientContext& client, int phone);

  // Remembers a handle handed out, to check at the end that it is gone.
  void HandedOut(Family family, PHONEAPI_HANDLE handle);

  // What a storm's closes and requests let a service library see besides well-formed calls
  // on open links.
  enum class Allowed {
    kNothing,
    // A close runs beside calls still inside the handle: the link closes under a call
    // that then reaches the library on a closed link (and answers as the library does).
    kCallsOnClosedLinks,
    // Unload and reload requests: calls on links the library dropped, and the requests a
    // library that was unloaded meanwhile refuses as made before its Initialize.
    kCallsOnDroppedLinks,
  };

  // Waits for the simulator's deliveries, terminates nothing, and checks: every handle
  // ever handed out is refused as not open, nothing is outstanding (every reply was given
  // back to the library that made it) or freed twice, no library is still initialized, no
  // notification ran on a client thread or on the simulator's delivery thread, and no call
  // reached a library on a closed link or malformed, beyond what `allowed` says.
  void CheckCleanEnd(Allowed allowed);

  // A line printed under the storm's line of the table.
  void Note(const std::string& text);

  // Prints the storm's line of the table; true when no invariant was broken.
  bool Report();

  bool TimeIsUp() const { return ::GetTickCount64() >= deadline_; }
  bool Stopping() const { return stopping_.load(); }
  const StormSize& Size() const { return size_; }
  StormLedger& Ledger() { return ledger_; }
  ClientThreads& Clients() { return clients_; }
  WorkerThreads& Workers() { return workers_; }
  // Link notices pushed to each phone so far: a sink cannot hear more than that.
  std::atomic<uint32_t> linkNoticesPushed[kPhoneCount] = {};
  // The simulator's delivery thread once known (0 before).
  std::atomic<DWORD> deliveryThread{0};

 private:
  const StormSize size_;
  const char* name_;
  const ULONGLONG started_;
  const ULONGLONG deadline_;
  std::atomic<bool> stopping_{false};
  StormLedger ledger_;
  ClientThreads clients_;
  WorkerThreads workers_;
  std::mutex handedOutLock_;
  std::set<std::pair<int, PHONEAPI_HANDLE>> handedOut_;
  std::mutex notesLock_;
  std::vector<std::string> notes_;
};

// A thread that makes the phones push notifications until stopped: link notices, log
// changes with fresh entry identifiers, call causes (DXIF) and incoming calls that are
// released again (Z7), each with an identity no other event of the storm shares. The
// simulator's queue is kept short, so a storm measures the library, not a backlog.
class EventPusher {
 public:
  explicit EventPusher(StormRun& run);
  ~EventPusher() { Stop(); }
  void Stop();

 private:
  void Push();

  StormRun& run_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The world text of the storms: one DXIF phone and one Z7 phone, with an event log.
extern const char kStormWorld[];

// Prints the table's header.
void PrintTableHeader(const char* mode);

}  // namespace storm
