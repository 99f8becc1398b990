// watch: prints the phone's call notifications and event-log notices as they arrive, and
// within the same run can place a call, answer the calls that ring, control them, read
// their status and end them (without the phone service the simulated phones live only
// inside the run that uses them). The watch ends after --seconds, or without it when it
// is interrupted: Ctrl-C, Ctrl-Break, SIGTERM or SIGHUP (console_interrupt.h). Either
// way the calls it placed are hung up, its interfaces unregistered and its handles closed
// before the report, and an interrupted watch exits with the status of what ended it.
#include <optional>
#include <string>

#include "call_requests.h"
#include "command.h"
#include "console_interrupt.h"
#include "phone_session.h"
#include "report.h"
#include "result_codes.h"
#include "value_names.h"
#include "watch_events.h"

namespace phonectl {
namespace {

std::string ResultText(uint32_t rc) { return std::string(DescribeResultCode(rc).name) + " (" + Hex32(rc) + ")"; }
std::string ResultJson(uint32_t rc) {
  return "\"result\":" + JsonQuote(Hex32(rc)) + ",\"result_name\":" + JsonQuote(DescribeResultCode(rc).name);
}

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

// What watch does on the main thread besides listening, each printed as an event line;
// the first failure is the run's.
class WatchActions {
 public:
  WatchActions(const Invocation& invocation, PHONEAPI_HANDLE handle, EventPrinter& printer)
      : invocation_(invocation), handle_(handle), printer_(printer) {}

  // The call placed, or 0 when the phone placed none.
  uint8_t Dial(const std::wstring& number) {
    uint8_t callId = 0;
    uint32_t status = kStatusUnwritten;
    const uint32_t rc = PlaceCall(invocation_.library, handle_, number, 1, 0, &callId, &status);
    const std::string shown = ToUtf8(number.c_str());
    Done("dial", "dial " + shown + ": call " + std::to_string(callId), "CCAPI_CreateCall", rc, status,
         "\"number\":" + JsonQuote(shown) + ",\"call_id\":" + std::to_string(callId));
    return rc == RC_OK ? callId : 0;
  }
  void Request(const CallRequest& request, uint8_t callId, uint8_t operation = 0) {
    uint32_t status = kStatusUnwritten;
    const uint32_t rc = request.send(invocation_.library, handle_, callId, operation, &status);
    std::string what = std::string(request.verb) + " call " + std::to_string(callId);
    std::string json = "\"call_id\":" + std::to_string(callId);
    if (request.takesOperation) {
      what += " (operation " + Named(kControlOperations, operation) + ")";
      json += ",\"operation\":" + std::to_string(operation) +
              ",\"operation_name\":" + NameJson(NameOf(kControlOperations, operation));
    }
    Done(request.event, what, request.exportName, rc, status, json);
  }
  void Status(uint8_t callId) {
    const CallStatusRead read = ReadCallStatus(invocation_.library, handle_, callId);
    if (read.call) {
      Done("status", "status: " + read.call->OneLine(), "CCAPI_GetCallStatus", read.result, read.status,
           "\"call_id_requested\":" + std::to_string(callId) + ",\"call\":" + read.call->json);
    } else {
      Done("status", "status of call " + std::to_string(callId), "CCAPI_GetCallStatus", read.result, read.status,
           "\"call_id\":" + std::to_string(callId));
    }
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
  void Done(const char* event, const std::string& what, const char* call, uint32_t rc, uint32_t status,
            const std::string& json) {
    std::string text = what + ": " + ResultText(rc);
    std::string fields = json + "," + ResultJson(rc) + ",\"status\":";
    if (status != kStatusUnwritten) {
      text += ", phone's status " + Hex32(status);
      fields += std::to_string(status);
    } else {
      fields += "null";
    }
    printer_.Line(event, text, fields);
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

// No --seconds: watch until interrupted, in waits of an hour at most (CallsToAnswer).
constexpr ULONGLONG kNoDeadline = ~0ull;

void RunWatch(const Invocation& invocation) {
  const std::optional<uint32_t> seconds = invocation.line.Number("--seconds");
  const bool answer = invocation.line.Has("--answer");
  const bool keepCalls = invocation.line.Has("--keep-calls");
  if (invocation.line.Has("--control") && !answer) throw UsageError{"--control applies to answered calls: give --answer too"};
  if (keepCalls && !answer) throw UsageError{"--keep-calls applies to answered calls: give --answer too"};
  Report& report = invocation.report;
  // The one wait of the watch, which an interrupt ends early. Installed first, so that an
  // interrupt while the phone is being opened is a request to stop, too.
  CallsToAnswer ringing;
  ConsoleInterrupt interrupt([&ringing] { ringing.Stop(); });
  PhoneSession<CallControlFamily> session(invocation);
  report.PrintHeader(stdout);
  if (!session.open()) {
    if (interrupt.happened()) report.Interrupted(interrupt.name(), interrupt.exitStatus());
    return;
  }
  EventPrinter printer(report.json());
  CallWatcher calls(printer, answer ? &ringing : nullptr);
  LogWatcher log(printer);
  auto registerCalls = PHONECTL_ENTRY(invocation.library, CCAPI_RegisterNotifyIF);
  const uint32_t registered = registerCalls(session.handle(), NOTIFY_REGISTER, &calls);
  if (registered != RC_OK) {
    report.Result("CCAPI_RegisterNotifyIF", registered);
    return;
  }
  WatchActions actions(invocation, session.handle(), printer);
  {
    printer.Line("watching",
                 seconds ? "watching for " + std::to_string(*seconds) + " s; Ctrl-C ends it sooner"
                         : std::string("watching until interrupted (Ctrl-C)"),
                 "\"serial\":" + JsonQuote(ToUtf8(invocation.phone.serial.c_str())) +
                     ",\"seconds\":" + (seconds ? std::to_string(*seconds) : std::string("null")));
    LogSubscription logSubscription(invocation, log, printer);
    uint8_t dialled = 0;
    if (invocation.line.Has("--dial") && !interrupt.happened()) {
      dialled = actions.Dial(invocation.line.Text("--dial"));
    }
    // Each call that rings is answered, given the operation (if any), its status read,
    // and hung up; without --answer no call is handed on and this only waits.
    const ULONGLONG deadline = seconds ? ::GetTickCount64() + *seconds * 1000ull : kNoDeadline;
    const std::optional<uint32_t> operation = invocation.line.Number("--control");
    while (uint8_t callId = ringing.Next(deadline)) {
      actions.Request(kAnswerCall, callId);
      if (operation) actions.Request(kControlCall, callId, static_cast<uint8_t>(*operation));
      actions.Status(callId);
      if (!keepCalls) actions.Request(kReleaseCall, callId);
    }
    if (interrupt.happened()) {
      printer.Line("interrupted", std::string(interrupt.name()) + ": ending the watch",
                   "\"by\":" + JsonQuote(interrupt.name()));
    }
    if (dialled != 0) actions.Request(kReleaseCall, dialled);
  }
  registerCalls(session.handle(), NOTIFY_UNREGISTER, &calls);
  report.Value("call_notifications", "call notifications", calls.count());
  actions.ReportOutcome("CCAPI_RegisterNotifyIF", registered);
  if (interrupt.happened()) report.Interrupted(interrupt.name(), interrupt.exitStatus());
}

constexpr Option kWatchOptions[] = {
    NumberOption("--seconds", "N", "how long to watch, in seconds (default: until interrupted);\nCtrl-C ends it sooner",
                 kAnyNumber),
    TextOption("--dial", "NUMBER", "first place a call to NUMBER; it is hung up at the end"),
    FlagOption("--answer", "answer each call that rings with a caller's number, read its\nstatus and hang it up"),
    NumberOption("--control", "OP", "with --answer: apply control operation OP to each answered call\nbefore its status is read",
                 kControlOperationRange),
    FlagOption("--keep-calls", "with --answer: leave the answered calls up, for the far end (or\nanother program) to end"),
};

constexpr Command kCommands[] = {
    {"watch", PhoneUse::kConnection, {}, kWatchOptions, "print call notifications and log notices as they arrive",
     "Registers for the phone's call notifications (and, where the phone offers its event\n"
     "log, its log notices) and prints one line for each as it arrives, with the call's\n"
     "numbers and state; with --json one JSON object per line, then the run's report.\n"
     "Notification kinds, call states, number kinds and log changes are shown by name (as\n"
     "the simulated phones use them) with the number in brackets.\n"
     "--dial, --answer and --control let one run place, answer, control and end calls. While\n"
     "the phone service runs (\"phonectl phone start\"), the watch hears what other programs\n"
     "and the console do to the phone, and --keep-calls leaves the calls it answered for them\n"
     "to end; without the service a simulated phone exists only inside the run that uses it.\n"
     "The watch ends after --seconds, or without it when it is interrupted: Ctrl-C, Ctrl-Break,\n"
     "or (through the launcher bin/phonectl) SIGTERM or SIGHUP. Either way the calls it placed\n"
     "are hung up and the report printed; after an interrupt the exit status is 130 (Ctrl-C,\n"
     "Ctrl-Break), 143 (SIGTERM) or 129 (SIGHUP).\n",
     RunWatch},
};

}  // namespace

CommandFamily WatchCommands() { return {"notification", kCommands}; }

}  // namespace phonectl
