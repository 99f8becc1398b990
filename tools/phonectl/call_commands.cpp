// Call-control commands: dial, answer, hang up and control calls, read a call's status,
// and watch the phone's call notifications (and event-log notices) as they arrive.
//
// The simulated phones live inside the phonectl process that uses them, so a call placed
// by one run is gone when the run ends; `watch --dial --answer` places, answers and ends
// calls within one run.
#include <windows.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "command.h"
#include "phone_library.h"
#include "phone_session.h"
#include "report.h"
#include "result_codes.h"

namespace phonectl {

PHONECTL_FAMILY(CallControlFamily, CCAPI);

namespace {

// The kind the library gives the caller's number of an incoming call.
constexpr uint8_t kCallerNumberKind = 5;

// A status variable before the call: a value the library replaces when it writes one.
constexpr uint32_t kStatusUnwritten = 0xFFFFFFFF;

// The phone's status, when the library wrote one.
void ReportStatus(Report& report, uint32_t status) {
  if (status != kStatusUnwritten) report.Hex("status", "phone's status", status);
}

std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// One call record in a report: its bytes and each number.
void ReportCall(Report& report, const CCAPI_CALL_INFO& info) {
  report.Value("call_id", "call", info.callId);
  report.Value("call_type", "call type", info.callType);
  report.Value("call_state", "state", info.callState);
  report.Value("call_state_detail", "state detail", info.callStateDetail);
  report.Value("call_flags", "flags", info.callFlags);
  report.Value("number_count", "numbers", info.numberCount);
  for (uint32_t i = 0; info.numbers != nullptr && i < info.numberCount; ++i) {
    const CCAPI_NUMBER_INFO& n = info.numbers[i];
    const std::string key = "number_" + std::to_string(i + 1);
    const std::string label = "number " + std::to_string(i + 1);
    report.Text((key).c_str(), label.c_str(), n.number, "(none)");
    report.Value((key + "_kind").c_str(), (label + " kind").c_str(), n.numberKind);
    report.Value((key + "_type").c_str(), (label + " type").c_str(), n.numberType);
    report.Value((key + "_attribute").c_str(), (label + " attribute").c_str(), n.numberAttribute);
  }
}

// ---- dial, answer, hangup, control, status ----

void RunDial(const Invocation& invocation) {
  const uint8_t numberType = static_cast<uint8_t>(invocation.line.NumberOr("--type", 1));
  const uint8_t callType = static_cast<uint8_t>(invocation.line.NumberOr("--call-type", 0));
  PhoneSession<CallControlFamily> session(invocation);
  if (!session.open()) return;
  const std::wstring& text = invocation.line.OperandText(0);
  CCAPI_NUMBER_INFO number = {};
    number.size = sizeof number;
  number.numberKind = 1;
  number.number = const_cast<wchar_t*>(text.c_str());
  number.numberType = numberType;
  uint8_t callId = 0;
  uint32_t status = kStatusUnwritten;
  invocation.report.Text("number", "number", text.c_str());
  const uint32_t rc = PHONECTL_ENTRY(invocation.library, CCAPI_CreateCall)(session.handle(), 0, callType, &number,
                                                                           &callId, &status);
  if (rc == RC_OK || rc == RC_REJECTED_BY_DEVICE) {
    invocation.report.Value("call_id", "call", callId);
    ReportStatus(invocation.report, status);
  }
  invocation.report.Result("CCAPI_CreateCall", rc);
}

// answer, hangup and control share their shape: a call, perhaps an operation, a status.
void RunCallRequest(const Invocation& invocation, const char* call) {
  const uint8_t callId = static_cast<uint8_t>(invocation.line.OperandNumber(0));
  PhoneSession<CallControlFamily> session(invocation);
  if (!session.open()) return;
  invocation.report.Value("call_id", "call", callId);
  uint32_t status = kStatusUnwritten;
  uint32_t rc;
  if (std::string(call) == "CCAPI_AnswerCall") {
    rc = PHONECTL_ENTRY(invocation.library, CCAPI_AnswerCall)(session.handle(), 0, callId, &status);
  } else if (std::string(call) == "CCAPI_ReleaseCall") {
    rc = PHONECTL_ENTRY(invocation.library, CCAPI_ReleaseCall)(session.handle(), 0, callId, &status);
  } else {
    const uint8_t operation = static_cast<uint8_t>(invocation.line.OperandNumber(1));
    invocation.report.Value("operation", "operation", operation);
    rc = PHONECTL_ENTRY(invocation.library, CCAPI_ControlCall)(session.handle(), 0, callId, operation, &status);
  }
  ReportStatus(invocation.report, status);
  invocation.report.Result(call, rc);
}

void RunAnswer(const Invocation& invocation) { RunCallRequest(invocation, "CCAPI_AnswerCall"); }
void RunHangup(const Invocation& invocation) { RunCallRequest(invocation, "CCAPI_ReleaseCall"); }
void RunControl(const Invocation& invocation) { RunCallRequest(invocation, "CCAPI_ControlCall"); }

void RunStatus(const Invocation& invocation) {
  const uint8_t callId = static_cast<uint8_t>(invocation.line.OperandNumber(0));
  PhoneSession<CallControlFamily> session(invocation);
  if (!session.open()) return;
  CCAPI_CALL_INFO info = {};
    info.size = sizeof info;
  info.callId = callId;
  uint32_t status = kStatusUnwritten;
  const uint32_t rc = PHONECTL_ENTRY(invocation.library, CCAPI_GetCallStatus)(session.handle(), 0, &info, &status);
  if (rc == RC_OK) {
    ReportCall(invocation.report, info);
    PHONECTL_ENTRY(invocation.library, CCAPI_FreeCallInfoStruct)(&info);
  }
  ReportStatus(invocation.report, status);
  invocation.report.Result("CCAPI_GetCallStatus", rc);
}

// ---- watch ----

// Lines printed as things happen, from the worker threads and from the main thread: one
// line each, readable or one JSON object, flushed at once.
class EventPrinter {
 public:
  explicit EventPrinter(bool json) : json_(json), start_(::GetTickCount64()) {}

  // `readable` for a person; `jsonFields` (without braces) for a script.
  void Line(const std::string& event, const std::string& readable, const std::string& jsonFields) {
    std::lock_guard<std::mutex> guard(mutex_);
    const unsigned long long ms = ::GetTickCount64() - start_;
    if (json_) {
      std::fprintf(stdout, "{\"event\":%s,\"time_ms\":%llu%s%s}\n", JsonQuote(event).c_str(), ms,
                   jsonFields.empty() ? "" : ",", jsonFields.c_str());
    } else {
      std::fprintf(stdout, "[%6.3f s] %s\n", ms / 1000.0, readable.c_str());
    }
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
  bool json_;
  ULONGLONG start_;
};

std::string ResultText(uint32_t rc) {
  return std::string(DescribeResultCode(rc).name) + " (" + Hex32(rc) + ")";
}
std::string ResultJson(uint32_t rc) {
  return "\"result\":" + JsonQuote(Hex32(rc)) + ",\"result_name\":" + JsonQuote(DescribeResultCode(rc).name);
}

// A call record as the tail of a readable line, and as JSON fields.
std::string CallText(const CCAPI_CALL_INFO& info) {
  std::string text = "call " + std::to_string(info.callId) + " type " + std::to_string(info.callType) + " state " +
                     std::to_string(info.callState) + " detail " + std::to_string(info.callStateDetail) +
                     " flags " + std::to_string(info.callFlags);
  for (uint32_t i = 0; info.numbers != nullptr && i < info.numberCount; ++i) {
    const CCAPI_NUMBER_INFO& n = info.numbers[i];
    text += std::string(i == 0 ? ", numbers: " : "; ") + (n.number ? ToUtf8(n.number) : std::string("(none)")) +
            " (kind " + std::to_string(n.numberKind) + ", type " + std::to_string(n.numberType) + ", attribute " +
            std::to_string(n.numberAttribute) + ")";
  }
  return text;
}
std::string CallJson(const CCAPI_CALL_INFO& info) {
  std::string json = "\"call\":{\"call_id\":" + std::to_string(info.callId) +
                     ",\"call_type\":" + std::to_string(info.callType) +
                     ",\"call_state\":" + std::to_string(info.callState) +
                     ",\"call_state_detail\":" + std::to_string(info.callStateDetail) +
                     ",\"call_flags\":" + std::to_string(info.callFlags) + ",\"numbers\":[";
  for (uint32_t i = 0; info.numbers != nullptr && i < info.numberCount; ++i) {
    const CCAPI_NUMBER_INFO& n = info.numbers[i];
    if (i > 0) json += ",";
    json += "{\"number\":" + (n.number ? JsonQuote(ToUtf8(n.number)) : std::string("null")) +
            ",\"kind\":" + std::to_string(n.numberKind) + ",\"type\":" + std::to_string(n.numberType) +
            ",\"attribute\":" + std::to_string(n.numberAttribute) + "}";
  }
  return json + "]}";
}

// Calls that rang with a caller's number, for the main thread to answer.
class RingingCalls {
 public:
  void Add(uint8_t callId) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (!seen_.insert(callId).second) return;
      waiting_.push_back(callId);
    }
    changed_.notify_all();
  }
  // The next call to answer, or 0 when none rang before `deadline` (GetTickCount64).
  uint8_t Next(ULONGLONG deadline) {
    std::unique_lock<std::mutex> guard(mutex_);
    for (;;) {
      if (!waiting_.empty()) {
        uint8_t callId = waiting_.front();
        waiting_.pop_front();
        return callId;
      }
      const ULONGLONG now = ::GetTickCount64();
      if (now >= deadline) return 0;
      changed_.wait_for(guard, std::chrono::milliseconds(deadline - now));
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<uint8_t> waiting_;
  std::set<uint8_t> seen_;
};

// The call notifications of the handle: printed, and incoming calls handed on.
class CallWatcher : public ICallControlNotify {
 public:
  CallWatcher(EventPrinter& printer, RingingCalls* ringing) : printer_(printer), ringing_(ringing) {}

  uint32_t OnCallNotify(uint32_t, uint32_t kind, uint32_t value, CCAPI_CALL_INFO* info) override {
    std::string text = "call notification kind " + std::to_string(kind) + " value " + Hex32(value);
    std::string json = "\"kind\":" + std::to_string(kind) + ",\"value\":" + std::to_string(value);
    if (info != nullptr) {
      text += ": " + CallText(*info);
      json += "," + CallJson(*info);
    } else {
      json += ",\"call\":null";
    }
    ++count_;
    printer_.Line("call", text, json);
    if (ringing_ != nullptr && info != nullptr && info->numbers != nullptr && info->numberCount > 0 &&
        info->numbers[0].numberKind == kCallerNumberKind) {
      ringing_->Add(info->callId);
    }
    return 0;
  }
  uint32_t OnLinkNotify() override {
    ++count_;
    printer_.Line("call_link", "call link notice", "");
    return 0;
  }
  uint32_t count() const { return count_; }

 private:
  EventPrinter& printer_;
  RingingCalls* ringing_;
  volatile uint32_t count_ = 0;
};

// The event-log notices of a handle of that family.
class LogWatcher : public IELogNotify {
 public:
  explicit LogWatcher(EventPrinter& printer) : printer_(printer) {}
  uint32_t OnLogNotify(uint32_t, ELOG_CHANGE_INFO* change) override {
    if (change == nullptr) {
      printer_.Line("log", "log notification without change information", "\"change\":null");
    } else {
      printer_.Line("log",
                    "log change: entry " + std::to_string(change->entryId) + " change " + std::to_string(change->change),
                    "\"entry_id\":" + std::to_string(change->entryId) + ",\"change\":" + std::to_string(change->change));
    }
    return 0;
  }
  uint32_t OnLinkNotify() override {
    printer_.Line("log_link", "log link notice", "");
    return 0;
  }

 private:
  EventPrinter& printer_;
};

// An event-log handle with the watcher registered, for as long as the object lives; the
// phone may not offer its log, which is then said once and not counted as a failure.
class LogSubscription {
 public:
  LogSubscription(const Invocation& invocation, LogWatcher& watcher, EventPrinter& printer)
      : library_(invocation.library), watcher_(watcher) {
    const uint32_t initialized = PHONECTL_ENTRY(library_, ELOGAPI_Initialize)(ELOGAPI_INTERFACE_VERSION, nullptr);
    if (initialized != RC_OK) {
      printer.Line("log_unavailable", "log notices are not available: ELOGAPI_Initialize " + ResultText(initialized),
                   ResultJson(initialized));
      return;
    }
    initialized_ = true;
    uint32_t media = invocation.phone.media;
    uint32_t rc = PHONECTL_ENTRY(library_, ELOGAPI_OpenHandle)(invocation.phone.serial.c_str(), &media, 0, &handle_);
    if (rc == RC_OK) rc = PHONECTL_ENTRY(library_, ELOGAPI_RegisterNotifyIF)(handle_, NOTIFY_REGISTER, &watcher_);
    if (rc != RC_OK) {
      printer.Line("log_unavailable", "log notices are not available: " + ResultText(rc), ResultJson(rc));
      return;
    }
    registered_ = true;
    printer.Line("log_watching", "log notices of the phone's event log are printed too", "");
  }
  ~LogSubscription() {
    if (registered_) PHONECTL_ENTRY(library_, ELOGAPI_RegisterNotifyIF)(handle_, NOTIFY_UNREGISTER, &watcher_);
    if (handle_ != nullptr) PHONECTL_ENTRY(library_, ELOGAPI_CloseHandle)(handle_);
    if (initialized_) PHONECTL_ENTRY(library_, ELOGAPI_Terminate)(nullptr);
  }
  LogSubscription(const LogSubscription&) = delete;
  LogSubscription& operator=(const LogSubscription&) = delete;

 private:
  PhoneLibrary& library_;
  LogWatcher& watcher_;
  PHONEAPI_HANDLE handle_ = nullptr;
  bool initialized_ = false;
  bool registered_ = false;
};

// What watch does on the main thread besides listening; the first failure is the run's.
class WatchActions {
 public:
  WatchActions(const Invocation& invocation, PHONEAPI_HANDLE handle, EventPrinter& printer)
      : invocation_(invocation), handle_(handle), printer_(printer) {}

  uint8_t Dial(const std::wstring& text) {
    CCAPI_NUMBER_INFO number = {};
    number.size = sizeof number;
    number.numberKind = 1;
    number.number = const_cast<wchar_t*>(text.c_str());
    number.numberType = 1;
    uint8_t callId = 0;
    uint32_t status = 0;
    const uint32_t rc = PHONECTL_ENTRY(invocation_.library, CCAPI_CreateCall)(handle_, 0, 0, &number, &callId, &status);
    Done("dial", "dial " + ToUtf8(text.c_str()) + ": call " + std::to_string(callId), "CCAPI_CreateCall", rc, status,
         "\"number\":" + JsonQuote(ToUtf8(text.c_str())) + ",\"call_id\":" + std::to_string(callId));
    return rc == RC_OK ? callId : 0;
  }
  void Answer(uint8_t callId) {
    uint32_t status = 0;
    const uint32_t rc = PHONECTL_ENTRY(invocation_.library, CCAPI_AnswerCall)(handle_, 0, callId, &status);
    Done("answer", "answer call " + std::to_string(callId), "CCAPI_AnswerCall", rc, status, CallIdJson(callId));
  }
  void Control(uint8_t callId, uint8_t operation) {
    uint32_t status = 0;
    const uint32_t rc =
        PHONECTL_ENTRY(invocation_.library, CCAPI_ControlCall)(handle_, 0, callId, operation, &status);
    Done("control", "operation " + std::to_string(operation) + " on call " + std::to_string(callId),
         "CCAPI_ControlCall", rc, status, CallIdJson(callId) + ",\"operation\":" + std::to_string(operation));
  }
  void Status(uint8_t callId) {
    CCAPI_CALL_INFO info = {};
    info.size = sizeof info;
    info.callId = callId;
    uint32_t status = 0;
    const uint32_t rc = PHONECTL_ENTRY(invocation_.library, CCAPI_GetCallStatus)(handle_, 0, &info, &status);
    if (rc == RC_OK) {
      Done("status", "status: " + CallText(info), "CCAPI_GetCallStatus", rc, status, CallJson(info));
      PHONECTL_ENTRY(invocation_.library, CCAPI_FreeCallInfoStruct)(&info);
    } else {
      Done("status", "status of call " + std::to_string(callId), "CCAPI_GetCallStatus", rc, status, CallIdJson(callId));
    }
  }
  void Hangup(uint8_t callId) {
    uint32_t status = 0;
    const uint32_t rc = PHONECTL_ENTRY(invocation_.library, CCAPI_ReleaseCall)(handle_, 0, callId, &status);
    Done("hangup", "hang up call " + std::to_string(callId), "CCAPI_ReleaseCall", rc, status, CallIdJson(callId));
  }

  // The call and result that decide the run: the first failure, else `fallback`'s.
  void ReportOutcome(const char* fallbackCall, uint32_t fallbackResult) {
    if (failedCall_ != nullptr) {
      invocation_.report.Result(failedCall_, failedResult_);
    } else {
      invocation_.report.Result(fallbackCall, fallbackResult);
    }
  }

 private:
  static std::string CallIdJson(uint8_t callId) { return "\"call_id\":" + std::to_string(callId); }

  void Done(const char* event, const std::string& what, const char* call, uint32_t rc, uint32_t status,
            const std::string& json) {
    printer_.Line(event, what + ": " + ResultText(rc) + ", phone's status " + Hex32(status),
                  json + "," + ResultJson(rc) + ",\"status\":" + std::to_string(status));
    if (rc != RC_OK && failedCall_ == nullptr) {
      failedCall_ = call;
      failedResult_ = rc;
    }
  }

  const Invocation& invocation_;
  PHONEAPI_HANDLE handle_;
  EventPrinter& printer_;
  const char* failedCall_ = nullptr;
  uint32_t failedResult_ = 0;
};

void RunWatch(const Invocation& invocation) {
  const uint32_t seconds = invocation.line.NumberOr("--seconds", 10);
  const bool answer = invocation.line.Has("--answer");
  if (invocation.line.Has("--control") && !answer) throw UsageError{"--control applies to answered calls: give --answer too"};
  PhoneSession<CallControlFamily> session(invocation);
  if (!session.open()) return;
  EventPrinter printer(invocation.report.json());
  RingingCalls ringing;
  CallWatcher calls(printer, answer ? &ringing : nullptr);
  LogWatcher log(printer);
  auto registerCalls = PHONECTL_ENTRY(invocation.library, CCAPI_RegisterNotifyIF);
  const uint32_t registered = registerCalls(session.handle(), NOTIFY_REGISTER, &calls);
  if (registered != RC_OK) {
    invocation.report.Result("CCAPI_RegisterNotifyIF", registered);
    return;
  }
  WatchActions actions(invocation, session.handle(), printer);
  {
    printer.Line("watching", "watching " + ToUtf8(invocation.phone.serial.c_str()) + " for " + std::to_string(seconds) + " s",
                 "\"seconds\":" + std::to_string(seconds));
    LogSubscription logSubscription(invocation, log, printer);
    uint8_t dialled = 0;
    if (invocation.line.Has("--dial")) dialled = actions.Dial(invocation.line.Text("--dial"));
    const ULONGLONG deadline = ::GetTickCount64() + seconds * 1000ull;
    if (answer) {
      // Each call that rings is answered, given the operation (if any), its status read,
      // and hung up.
      const std::optional<uint32_t> operation = invocation.line.Number("--control");
      while (uint8_t callId = ringing.Next(deadline)) {
        actions.Answer(callId);
        if (operation) actions.Control(callId, static_cast<uint8_t>(*operation));
        actions.Status(callId);
        actions.Hangup(callId);
      }
    } else {
      for (ULONGLONG now = ::GetTickCount64(); now < deadline; now = ::GetTickCount64()) {
        ::Sleep(static_cast<DWORD>(deadline - now > 100 ? 100 : deadline - now));
      }
    }
    if (dialled != 0) actions.Hangup(dialled);
  }
  registerCalls(session.handle(), NOTIFY_UNREGISTER, &calls);
  invocation.report.Value("call_notifications", "call notifications", calls.count());
  actions.ReportOutcome("CCAPI_RegisterNotifyIF", registered);
}

constexpr Operand kDialOperands[] = {TextOperand("NUMBER")};
constexpr Operand kCallOperands[] = {NumberOperand("ID", 255)};
constexpr Operand kControlOperands[] = {NumberOperand("ID", 255), NumberOperand("OP", 255)};
constexpr Option kDialOptions[] = {
    NumberOption("--type", "T", "the number's type, 1 to 4 (default 1); others are refused by the\nlibrary", 255),
    NumberOption("--call-type", "N", "the call type byte, passed to the phone as it is (default 0)", 255),
};
constexpr Option kWatchOptions[] = {
    NumberOption("--seconds", "N", "how long to watch (default 10)", 3600),
    TextOption("--dial", "NUMBER", "first place a call to NUMBER; it is hung up at the end"),
    FlagOption("--answer", "answer each call that rings with a caller's number, read its\nstatus and hang it up"),
    NumberOption("--control", "OP", "with --answer: apply control operation OP to each answered call\nbefore its status is read", 255),
};

constexpr Command kCommands[] = {
    {"dial", kTakesPhone, kDialOperands, kDialOptions, "place a call to NUMBER",
     "Places a call to NUMBER (CCAPI_CreateCall) and shows the identifier the phone gave it\n"
     "and the phone's status. The number type goes to the phone as each platform encodes it.\n",
     RunDial},
    {"answer", kTakesPhone, kCallOperands, {}, "answer the call ID",
     "Answers the ringing call ID (CCAPI_AnswerCall) and shows the phone's status.\n", RunAnswer},
    {"hangup", kTakesPhone, kCallOperands, {}, "end the call ID",
     "Ends the call ID (CCAPI_ReleaseCall) and shows the phone's status.\n", RunHangup},
    {"control", kTakesPhone, kControlOperands, {}, "apply operation OP to the call ID",
     "Applies control operation OP, 1 to 6 (whose meanings are the phone's), to the call ID\n"
     "(CCAPI_ControlCall). DXIF phones refuse operation 6; Z7 phones refuse any other than 1 to 6.\n",
     RunControl},
    {"status", kTakesPhone, kCallOperands, {}, "show the status of the call ID",
     "Reads the status of a call (CCAPI_GetCallStatus): its type, state bytes, flags and\n"
     "numbers. A DXIF phone reports the call it chooses, a Z7 phone the call ID.\n",
     RunStatus},
    {"watch", kTakesPhone, {}, kWatchOptions, "print call notifications and log notices as they arrive",
     "Registers for the phone's call notifications (and, where the phone offers its event\n"
     "log, its log notices) and prints one line for each as it arrives, with the call's\n"
     "numbers and state; with --json one JSON object per line, then the run's report.\n"
     "Simulated phones exist only inside the phonectl run that uses them, so --dial,\n"
     "--answer and --control let one run place, answer, control and end calls.\n",
     RunWatch},
};

}  // namespace

CommandFamily CallControlCommands() { return {"call control", kCommands}; }

}  // namespace phonectl
