/*
 * Sets up a storm, watches it and judges it. StormRun resets the shared simulator and loads a
 * world of two phones, RunClients runs the storm's body on client threads, and EventPusher feeds
 * events from a thread of its own. The notifications end in SinkState::Heard, which checks them
 * against the registered flag, the known threads and what was pushed. Violations are collected in
 * the ledger from any thread. CheckCleanEnd comes after the clients have finished and the families
 * are terminated, and Report comes last, since it turns the ledger into the result.
 */
#include "storm_support.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>

namespace storm {

namespace {

// How long client threads may run past the storm's time limit before it counts as a hang:
// a round in flight at the limit finishes, a close may wait for its worker.
constexpr DWORD kGraceMs = 15000;
// Limits the texts, not the count: with 40 violations the row shows 40 and twelve of them are
// printed.
constexpr size_t kKeptViolations = 12;
// The pusher lets no more than this many events wait in the simulator's queue.
constexpr uint32_t kMaxPendingEvents = 64;
// Causes of DXIF call messages are 16-bit; the pusher gives each one once per storm.
constexpr uint32_t kLastCause = 0xFFF0;

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Keeps the low byte of each character, which is enough for the digits and plus sign of the
// numbers used here. Null gives an empty string.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

SIM_COUNTERS ReadCounters() {
  SIM_COUNTERS counters = {};
  Sim().ReadCounters(counters);
  return counters;
}

}  // namespace

// The adjacent literals join into one text. Both phones hold the same three log records, each in
// the form of its own platform.
const char kStormWorld[] =
    "[phone STORM-DX1]\n"
    "platform = 0x2000020\n"
    "connection = media=4 text1=\"USB\" value1=1\n"
    "di.text1 = \"Brindle Q5\"\n"
    "di.text3 = \"Brindle\"\n"
    "di.text4 = \"FW 2.7.0\"\n"
    "di.address = 02:11:22:33:44:55\n"
    "di.platform = 5,2,512\n"
    "battery = 64,1\n"
    "network = 3\n"
    "operator = 262,7,1,\"Velonet\"\n"
    "log.batch = 2\n"
    "log.end = 0x80300000\n"
    "log = id=1 category=1 kind=1 value=30 data1=100 data2=0 text1=\"+4930555001\" text2=\"Ida Marsh\" extra=0 "
    "time=2026-11-02T08:00:00\n"
    "log = id=2 category=2 kind=1 value=45 data1=200 data2=0 text1=\"+4930555002\" text2=\"Oskar Lind\" extra=0 "
    "time=2026-11-02T09:00:00\n"
    "log = id=3 category=1 kind=2 value=12 data1=300 data2=0 text1=\"+4930555003\" text2=\"Pia Holm\" extra=0 "
    "time=2026-11-03T10:00:00\n"
    "[phone STORM-Z71]\n"
    "platform = 0x1000001\n"
    "connection = media=2 text1=\"Bluetooth\" value1=1\n"
    "kellog = folder=1 id=11 text1=\"Ida Marsh\" text2=\"+4930555001\" time=2026-11-02T08:00:00 value=30\n"
    "kellog = folder=2 id=21 text1=\"Oskar Lind\" text2=\"+4930555002\" time=2026-11-02T09:00:00 value=45\n"
    "kellog = folder=3 id=31 text1=\"Pia Holm\" text2=\"+4930555003\" time=2026-11-03T10:00:00 value=12\n";

// Loaded at the first call and shared by all storms of the process; the language makes this first
// call safe from several threads. What one storm leaves behind is cleared by the reset in
// StormRun's constructor.
SimPhone& Sim() {
  static SimPhone sim = SimPhone::LoadBesideProgram();
  return sim;
}

const char* NameOf(Family family) {
  switch (family) {
    case Family::DeviceInfo: return "DIAPI";
    case Family::CallControl: return "CCAPI";
    case Family::EventLog: return "ELOGAPI";
    case Family::DeviceControl: return "DCAPI";
  }
  return "?";
}

// ---- Ledger and thread sets ----

void StormLedger::Violation(const std::string& what) {
  ++violationCount_;
  std::lock_guard<std::mutex> guard(lock_);
  if (first_.size() < kKeptViolations) first_.push_back(what);
}

// Returns a copy made under the lock, so the caller can go through it while other threads still
// add violations.
std::vector<std::string> StormLedger::FirstViolations() {
  std::lock_guard<std::mutex> guard(lock_);
  return first_;
}

// A set and not a counter: a thread added twice is gone after one Remove.
void ClientThreads::Add(DWORD thread) {
  std::lock_guard<std::mutex> guard(lock_);
  threads_.insert(thread);
}

void ClientThreads::Remove(DWORD thread) {
  std::lock_guard<std::mutex> guard(lock_);
  threads_.erase(thread);
}

bool ClientThreads::Contains(DWORD thread) {
  std::lock_guard<std::mutex> guard(lock_);
  return threads_.count(thread) != 0;
}

void WorkerThreads::Add(DWORD thread) {
  std::lock_guard<std::mutex> guard(lock_);
  threads_.insert(thread);
}

std::set<DWORD> WorkerThreads::Snapshot() {
  std::lock_guard<std::mutex> guard(lock_);
  return threads_;
}

// ---- Sinks ----

// Every notification: registered, on a worker, heard once; then the sink's reaction.
void SinkState::Heard(const std::string& identity) {
  ++heard;
  StormLedger& ledger = run_.Ledger();
  ++ledger.notifications;
  const DWORD thread = ::GetCurrentThreadId();
  run_.Workers().Add(thread);
  // Register sets the flag before its call and Unregister drops it after a successful one. A flag
  // found down here therefore means that the notification came outside the registration.
  if (!registered.load()) {
    ledger.Violation("a notification reached an interface that was not registered (" +
                     (identity.empty() ? std::string("link notice") : identity) + ", " + Kind() + ")");
  }
  if (run_.Clients().Contains(thread)) ledger.Violation("a notification ran on a client thread");
  // Zero until the pusher has read the identifier from the counters. The check is skipped until
  // then, and CheckCleanEnd makes up for it by comparing the collected workers.
  const DWORD delivery = run_.deliveryThread.load();
  if (delivery != 0 && thread == delivery) ledger.Violation("a notification ran on the simulator's delivery thread");
  // Link notices carry nothing to tell them apart, so they come with an empty identity and are
  // checked by number.
  if (identity.empty()) {
    // With three notices pushed to the phone, the fourth one heard is a violation. Hearing fewer
    // is fine, as the sink may have been registered later than the first push.
    if (++linkNotices > run_.linkNoticesPushed[phone_].load()) {
      ledger.Violation("an interface heard more link notices than its phone pushed");
    }
  } else {
    std::lock_guard<std::mutex> guard(lock_);
    // The insert fails when this sink has heard the same identity before.
    if (!identities_.insert(identity).second) ledger.Violation("a notification was delivered twice: " + identity);
  }
  // Runs after the lock is released, because the reaction may block or change registrations. It is
  // read without a lock, so set it before the sink is registered.
  if (then) then();
}

// Joins all that tells one call notification from another. Kind 2, value 0, call 3 in state 1 with
// one number gives "call 2 0 id3 state1 +49400000001".
uint32_t CallSink::OnCallNotify(uint32_t, uint32_t kind, uint32_t value, CCAPI_CALL_INFO* info) {
  std::string identity = "call " + std::to_string(kind) + " " + std::to_string(value);
  if (info != nullptr) {
    identity += " id" + std::to_string(info->callId) + " state" + std::to_string(info->callState);
    // A null array of numbers is skipped even if the count is not zero.
    for (uint32_t i = 0; info->numbers != nullptr && i < info->numberCount; ++i) {
      identity += " " + Narrow(info->numbers[i].number);
    }
  }
  Heard(identity);
  return 0;
}

uint32_t CallSink::OnLinkNotify() {
  Heard("");
  return 0;
}

// The pusher gives each log change a new entry id, so the id together with the change is enough to
// find a record delivered twice.
uint32_t LogSink::OnLogNotify(uint32_t, ELOG_CHANGE_INFO* change) {
  Heard(change == nullptr ? "log null"
                          : "log " + std::to_string(change->entryId) + " " + std::to_string(change->change));
  return 0;
}

uint32_t LogSink::OnLinkNotify() {
  Heard("");
  return 0;
}

// The same reading may rightly come again, so the number heard so far is added: "battery 64 1 0"
// first, then "battery 64 1 1". Repeated readings thus do not count as double deliveries.
uint32_t InfoSink::OnBatteryInfo(uint32_t, uint32_t battery1, uint32_t battery2) {
  Heard("battery " + std::to_string(battery1) + " " + std::to_string(battery2) + " " +
        std::to_string(heard.load()));
  return 0;
}

uint32_t InfoSink::OnNetworkLevel(uint32_t, uint32_t level) {
  Heard("network " + std::to_string(level) + " " + std::to_string(heard.load()));
  return 0;
}

uint32_t InfoSink::OnOperatorInfo(uint32_t, DIAPI_OPERATOR_INFO*) {
  Heard("operator " + std::to_string(heard.load()));
  return 0;
}

uint32_t InfoSink::OnLinkNotify() {
  Heard("");
  return 0;
}

// ---- Client threads ----

bool ClientContext::KeepGoing(int round) const {
  // Asked between rounds, so a round under way runs to its end; the grace time in RunClients
  // allows for that.
  return round < run.Size().rounds && !run.TimeIsUp() && !run.Stopping();
}

StormRun::StormRun(const StormSize& size, const char* name)
    : size_(size), name_(name), started_(::GetTickCount64()), deadline_(started_ + size.timeLimitMs) {
  // Without the simulator the rest of the setup is skipped. The violation already recorded makes
  // Report fail.
  if (!Sim()) {
    ledger_.Violation("simphone.dll: " + Sim().error());
    return;
  }
  // Has to come before the world is loaded, as the simulator may still hold the world and counters
  // of the storm before.
  if (Sim().reset() != SIM_OK) ledger_.Violation("the simulator could not be reset");
  if (Sim().load_world_text(kStormWorld) != SIM_OK) ledger_.Violation(std::string("world: ") + Sim().last_error());
  if (Sim().install_registry(nullptr) != SIM_OK) ledger_.Violation("the registry could not be pointed at the simulator");
  // The thread that builds the run calls the library too, so no notification may run on it either.
  clients_.Add(::GetCurrentThreadId());
}

StormRun::~StormRun() = default;

void StormRun::RunClients(const std::function<void(ClientContext&)>& body) {
  struct Finished {
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;
    int registered = 0;
  };
  // Each thread holds its own reference, so the lock and the condition last as long as any thread
  // uses them.
  auto finished = std::make_shared<Finished>();
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<ClientContext>> contexts;
  for (int i = 0; i < size_.threads; ++i) {
    // The same seed gives each thread the same random choices again: with seed 2, thread 0 starts
    // from 15838 and thread 1 from 15839. How the threads interleave still varies.
    contexts.push_back(std::make_unique<ClientContext>(*this, i, size_.seed * 7919u + static_cast<uint32_t>(i)));
  }
  for (int i = 0; i < size_.threads; ++i) {
    ClientContext* context = contexts[static_cast<size_t>(i)].get();
    threads.emplace_back([this, finished, context, &body] {
      clients_.Add(::GetCurrentThreadId());
      {
        // Every client thread is known before any of them calls the library.
        std::unique_lock<std::mutex> guard(finished->lock);
        ++finished->registered;
        finished->changed.notify_all();
        // The lock is released during the wait, which lets the others register. After 5 s the
        // thread goes on regardless, so one late starter cannot hold up the rest.
        finished->changed.wait_for(guard, std::chrono::seconds(5), [&] { return finished->registered == size_.threads; });
      }
      body(*context);
      // The system may give this thread's identifier to a worker once it has ended.
      clients_.Remove(::GetCurrentThreadId());
      std::lock_guard<std::mutex> guard(finished->lock);
      // Changed under the lock, so the waiting thread cannot miss the last one between its test
      // and its sleep.
      ++finished->count;
      finished->changed.notify_all();
    });
  }
  // A time limit of 60000 ms gives the clients 75000 ms before the storm counts as hanging.
  const auto limit = std::chrono::milliseconds(size_.timeLimitMs + kGraceMs);
  std::unique_lock<std::mutex> guard(finished->lock);
  const bool ended = finished->changed.wait_for(guard, limit, [&] { return finished->count == size_.threads; });
  guard.unlock();
  if (!ended) {
    // Makes KeepGoing refuse further rounds to those clients that still ask.
    stopping_.store(true);
    std::printf("%-13s HANG: %d of %d client threads did not end within %lu ms\n", name_,
                size_.threads - finished->count, size_.threads, static_cast<unsigned long>(limit.count()));
    // Flushed by hand, since ExitProcess does not return through main and the message could be
    // lost.
    std::fflush(stdout);
    // The threads cannot be joined; the process ends here with the failure.
    ::ExitProcess(3);
  }
  for (std::thread& thread : threads) thread.join();
  // The sinks stay alive until here, after every handle was closed by its client.
  contexts.clear();
}

// Counts one call and compares its code with the allowed ones; with an empty list any code is a
// violation.
void StormRun::Accept(const char* operation, uint32_t code, std::initializer_list<uint32_t> allowed) {
  ++ledger_.calls;
  for (uint32_t ok : allowed) {
    if (code == ok) return;
  }
  ledger_.Violation(std::string(operation) + " gave " + Hex(code));
}

// The context takes ownership. The sink itself stays in place when the vector grows, so the
// reference holds until the context is destroyed. The vector has no lock: make sinks on the thread
// that uses the context.
CallSink& StormRun::NewCallSink(ClientContext& client, int phone) {
  auto sink = std::make_unique<CallSink>(*this, phone);
  CallSink& result = *sink;
  client.sinks.push_back(std::move(sink));
  return result;
}

LogSink& StormRun::NewLogSink(ClientContext& client, int phone) {
  auto sink = std::make_unique<LogSink>(*this, phone);
  LogSink& result = *sink;
  client.sinks.push_back(std::move(sink));
  return result;
}

InfoSink& StormRun::NewInfoSink(ClientContext& client, int phone) {
  auto sink = std::make_unique<InfoSink>(*this, phone);
  InfoSink& result = *sink;
  client.sinks.push_back(std::move(sink));
  return result;
}

void StormRun::HandedOut(Family family, PHONEAPI_HANDLE handle) {
  std::lock_guard<std::mutex> guard(handedOutLock_);
  // The family is part of the key, as two families might hand out equal values. A value handed out
  // again by the same family is kept once.
  handedOut_.insert({static_cast<int>(family), handle});
}

namespace {

// A handle of `family` that the family no longer knows is refused by its close.
uint32_t CloseOf(int family, PHONEAPI_HANDLE handle) {
  switch (static_cast<Family>(family)) {
    case Family::DeviceInfo: return DIAPI_CloseHandle(handle);
    case Family::CallControl: return CCAPI_CloseHandle(handle);
    case Family::EventLog: return ELOGAPI_CloseHandle(handle);
    case Family::DeviceControl: return DCAPI_CloseHandle(handle);
  }
  return RC_INVALID_HANDLE;
}

}  // namespace

// Looks for anything left behind: open handles, links, memory, initialized libraries. Handles are
// tried first, then the counters are read. A close that succeeds here is itself the violation,
// because the families should have been terminated before.
void StormRun::CheckCleanEnd(Allowed allowed) {
  if (Sim().wait_idle(5000) != SIM_OK) ledger_.Violation("the simulator's deliveries did not end within 5 s");
  std::set<std::pair<int, PHONEAPI_HANDLE>> handles;
  {
    std::lock_guard<std::mutex> guard(handedOutLock_);
    // Copied so that the lock is not held during the closes below.
    handles = handedOut_;
  }
  for (const auto& [family, handle] : handles) {
    const uint32_t closed = CloseOf(family, handle);
    if (closed != RC_INVALID_HANDLE) {
      ledger_.Violation(std::string("a handle of ") + NameOf(static_cast<Family>(family)) +
                        " was still open at the end (its close gave " + Hex(closed) + ")");
    }
  }
  // Handlers are destroyed after their close returns to the client only in one case: a
  // close from inside a notification, which finishes on the worker. Give those a moment.
  const auto linksLeft = [] {
    const SIM_COUNTERS c = ReadCounters();
    return c.open_managers + c.open_dxif_links + c.open_kel_connections + c.dxif_interfaces + c.kel_interfaces +
           c.kel_subscriptions;
  };
  // Waits 5 s at most (500 times 10 ms) and stops as soon as nothing is left.
  for (int i = 0; i < 500 && linksLeft() != 0; ++i) ::Sleep(10);
  // Read afresh, because the counters may have changed during the wait. The checks below share
  // this one reading.
  const SIM_COUNTERS c = ReadCounters();
  if (Sim().outstanding() != 0) {
    ledger_.Violation("outstanding at the end: links " + std::to_string(c.open_dxif_links) + ", connections " +
                      std::to_string(c.open_kel_connections) + ", interfaces " +
                      std::to_string(c.dxif_interfaces + c.kel_interfaces) + ", subscriptions " +
                      std::to_string(c.kel_subscriptions) + ", managers " + std::to_string(c.open_managers) +
                      ", payloads " + std::to_string(c.outstanding_payloads) + ", blocks " +
                      std::to_string(c.outstanding_blocks) + ", strings " + std::to_string(c.outstanding_strings));
  }
  if (c.bad_frees + c.double_frees != 0) {
    ledger_.Violation("bad frees " + std::to_string(c.bad_frees) + ", double frees " + std::to_string(c.double_frees));
  }
  for (uint32_t library = 0; library < SIM_LIB_COUNT; ++library) {
    if (c.initialized[library] != 0) {
      ledger_.Violation("library " + std::to_string(library) + " still initialized at the end (" +
                        std::to_string(c.initialized[library]) + ")");
    }
  }
  // With 3 calls on closed links and 1 bad request, kNothing reports both figures,
  // kCallsOnClosedLinks reports only the bad request, and kCallsOnDroppedLinks reports neither.
  const uint32_t closedLinkCalls = allowed == Allowed::kNothing ? c.closed_link_calls : 0;
  const uint32_t badRequests = allowed == Allowed::kCallsOnDroppedLinks ? 0 : c.bad_requests;
  if (closedLinkCalls + badRequests != 0) {
    ledger_.Violation("calls on closed links " + std::to_string(closedLinkCalls) + ", bad requests " +
                      std::to_string(badRequests));
  }
  // Pardoned calls are still shown, as a note that does not affect the result.
  if (allowed == Allowed::kCallsOnClosedLinks && c.closed_link_calls != 0) {
    Note("calls whose link closed under them: " + std::to_string(c.closed_link_calls));
  }
  if (c.deliveries_on_foreign_thread != 0) ledger_.Violation("the simulator delivered on a thread not its own");
  const std::set<DWORD> workers = workers_.Snapshot();
  // Also catches notifications that came before Heard knew the delivery thread.
  if (c.delivery_thread_id != 0 && workers.count(c.delivery_thread_id) != 0) {
    ledger_.Violation("a notification ran on the simulator's delivery thread");
  }
}

void StormRun::Note(const std::string& text) {
  std::lock_guard<std::mutex> guard(notesLock_);
  notes_.push_back(text);
}

void PrintTableHeader(const char* mode) {
  std::printf("concurrency storms (%s)\n", mode);
  // The column widths are those of the row in Report; change both together.
  std::printf("%-13s %7s %8s %9s %9s %9s %8s %8s %8s  %s\n", "storm", "threads", "rounds", "calls", "notified",
              "pushed", "special", "seconds", "broken", "result");
}

bool StormRun::Report() {
  const double seconds = static_cast<double>(::GetTickCount64() - started_) / 1000.0;
  // Read once, so the printed row and the returned result agree. Violations must be recorded
  // before this point to count.
  const uint64_t broken = ledger_.ViolationCount();
  std::printf("%-13s %7d %8llu %9llu %9llu %9llu %8llu %8.1f %8llu  %s%s\n", name_, size_.threads,
              static_cast<unsigned long long>(ledger_.rounds.load()), static_cast<unsigned long long>(ledger_.calls.load()),
              static_cast<unsigned long long>(ledger_.notifications.load()),
              static_cast<unsigned long long>(ledger_.eventsPushed.load()),
              static_cast<unsigned long long>(ledger_.special.load()), seconds, static_cast<unsigned long long>(broken),
              broken == 0 ? "ok" : "FAILED", TimeIsUp() ? " (time limit reached)" : "");
  {
    std::lock_guard<std::mutex> guard(notesLock_);
    for (const std::string& note : notes_) std::printf("    note: %s\n", note.c_str());
  }
  for (const std::string& what : ledger_.FirstViolations()) std::printf("    %s\n", what.c_str());
  std::fflush(stdout);
  return broken == 0;
}

// ---- Event pusher ----

EventPusher::EventPusher(StormRun& run) : run_(run) {
  // Started in the body, when the members that Push uses have been initialized. The thread keeps
  // this object's address, so the object must stay alive until Stop has joined it.
  thread_ = std::thread([this] { Push(); });
}

void EventPusher::Stop() {
  // Push sees the flag at its next pass, so after the join no more events are pushed. A second
  // call finds nothing to join and does no harm.
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

void EventPusher::Push() {
  std::mt19937 random(run_.Size().seed * 104729u + 17u);
  // Counted up before use, so the first pushed entry is 1001, clear of the ids in the world. Both
  // phones draw from the same counter.
  uint32_t entryId = 1000;
  uint32_t cause = 0;
  uint32_t number = 0;
  // Each pass pushes one event to each phone, then rests a little (bounded by stop_).
  while (!stop_.load()) {
    SIM_COUNTERS c = ReadCounters();
    // Passed on to Heard, which compares each notification's thread with it.
    if (c.delivery_thread_id != 0) run_.deliveryThread.store(c.delivery_thread_id);
    if (c.pending_events > kMaxPendingEvents) {
      ::Sleep(1);
      // Goes back to the loop's condition, so Stop is not held up by a queue that stays full.
      continue;
    }
    for (int phone = 0; phone < kPhoneCount; ++phone) {
      const PhoneName& p = kPhones[phone];
      switch (random() % 3) {
        case 0:
          // Counted before it is queued, so a sink never hears more than this.
          ++run_.linkNoticesPushed[phone];
          Sim().event_link_notice(p.text);
          break;
        case 1:
          ++entryId;
          Sim().event_log_change(p.text, entryId, 1, entryId & 0xFFFF);
          break;
        default:
          if (p.dxif) {
            // Once 0xFFF0 has been used, this phone gets no event in such a pass and nothing is
            // counted. Starting over would repeat identities, which Heard would report as double
            // deliveries.
            if (cause >= kLastCause) continue;
            Sim().event_dxif_call_message(p.text, 0x4FD, 1, 0, ++cause);
          } else {
            // An incoming call and its release: two notifications with the call's number.
            char text[32];
            // Number 1 becomes +49400000001. A new number for each call keeps the identities apart
            // even when a call id is used again.
            std::snprintf(text, sizeof text, "+4940%07u", ++number);
            uint32_t callId = 0;
            // A refused call has nothing to release and is not counted.
            if (Sim().event_incoming_call(p.text, text, 1, &callId) != SIM_OK) continue;
            Sim().event_call_state(p.text, callId, 0, 0, 0);
            // Counts the incoming call; the release is counted with the other events after the
            // switch.
            ++run_.Ledger().eventsPushed;
          }
          break;
      }
      ++run_.Ledger().eventsPushed;
    }
    ::Sleep(random() % 2);
  }
}

}  // namespace storm
