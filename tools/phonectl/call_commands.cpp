// Call-control commands: dial, answer, hang up and control calls, read a call's status.
// (watch, which prints the call notifications as they arrive, is in watch_command.cpp.)
//
// Without the phone service the simulated phones live inside the phonectl process that
// uses them, so a call placed by one run is gone when the run ends (`watch --dial
// --answer` places, answers and ends calls within one run); while the service runs, every
// run uses its phones, and a call dialled by one run is there for the next.
#include <cstdio>
#include <string>

#include "call_requests.h"
#include "command.h"
#include "phone_session.h"
#include "report.h"
#include "value_names.h"

namespace phonectl {
namespace {

// The phone's status, when the library wrote one.
void ReportStatus(Report& report, uint32_t status) {
  // The starting value doubles as the mark for "nothing written", so a phone status of exactly
  // 0xFFFFFFFF would be left out as well.
  if (status != kStatusUnwritten) report.Hex("status", "phone's status", status);
}

// Options are read before the session opens, and the result is reported last, after whatever the
// phone gave back. When the session does not open, no request is sent and no result is reported
// here.
void RunDial(const Invocation& invocation) {
  // The casts to a byte lose nothing because both options are declared with a limit of 255, so
  // "--type 256" is refused while the command line is parsed. A type such as 9 gets through here
  // and is left to the library to refuse.
  const uint8_t numberType = static_cast<uint8_t>(invocation.line.NumberOr("--type", 1));
  const uint8_t callType = static_cast<uint8_t>(invocation.line.NumberOr("--call-type", 0));
  PhoneSession<CallControlFamily> session(invocation);
  if (!session.open()) return;
  const std::wstring& number = invocation.line.OperandText(0);
  invocation.report.Text("number", "number", number.c_str());
  uint8_t callId = 0;
  uint32_t status = kStatusUnwritten;
  const uint32_t rc = PlaceCall(invocation.library, session.handle(), number, numberType, callType, &callId, &status);
  // A rejection by the phone still shows the identifier and status, as success does. After other
  // results callId may still be the 0 it started with, and printing that would look like a real
  // call.
  if (rc == RC_OK || rc == RC_REJECTED_BY_DEVICE) {
    invocation.report.Value("call_id", "call", callId);
    ReportStatus(invocation.report, status);
  }
  invocation.report.Result("CCAPI_CreateCall", rc);
}

// answer, hangup and control: a call, for control an operation, and the phone's status.
void RunCallRequest(const Invocation& invocation, const CallRequest& request) {
  const uint8_t callId = static_cast<uint8_t>(invocation.line.OperandNumber(0));
  const uint8_t operation = request.takesOperation ? static_cast<uint8_t>(invocation.line.OperandNumber(1)) : 0;
  PhoneSession<CallControlFamily> session(invocation);
  if (!session.open()) return;
  invocation.report.Value("call_id", "call", callId);
  if (request.takesOperation) invocation.report.Value("operation", "operation", operation, kControlOperations);
  uint32_t status = kStatusUnwritten;
  const uint32_t rc = request.send(invocation.library, session.handle(), callId, operation, &status);
  ReportStatus(invocation.report, status);
  invocation.report.Result(request.exportName, rc);
}

// A command's run function receives the invocation alone, so each of these three binds one request
// description to the shared routine.
void RunAnswer(const Invocation& invocation) { RunCallRequest(invocation, kAnswerCall); }
void RunHangup(const Invocation& invocation) { RunCallRequest(invocation, kReleaseCall); }
void RunControl(const Invocation& invocation) { RunCallRequest(invocation, kControlCall); }

void RunStatus(const Invocation& invocation) {
  const uint8_t callId = static_cast<uint8_t>(invocation.line.OperandNumber(0));
  PhoneSession<CallControlFamily> session(invocation);
  if (!session.open()) return;
  const CallStatusRead read = ReadCallStatus(invocation.library, session.handle(), callId);
  invocation.report.JsonOnly("call_id_requested", std::to_string(callId));
  if (read.call) invocation.report.Record("call", read.call->lines, read.call->json);
  ReportStatus(invocation.report, read.status);
  invocation.report.Result("CCAPI_GetCallStatus", read.result);
}

constexpr Operand kDialOperands[] = {TextOperand("NUMBER", "the number to call")};
constexpr Operand kCallOperands[] = {NumberOperand("ID", "the call, by the identifier the phone gave it", kCallIdRange)};
constexpr Operand kControlOperands[] = {
    NumberOperand("ID", "the call, by the identifier the phone gave it", kCallIdRange),
    NumberOperand("OP", "the control operation (its meaning is the phone's; the simulated\nphones take hold and resume)",
                  kControlOperationRange),
};
constexpr Option kDialOptions[] = {
    NumberOption("--type", "T", "the number's type (default 1), which the library encodes for the\nphone's platform",
                 kNumberTypeRange),
    NumberOption("--call-type", "N", "the call type byte, passed to the phone as it is (default 0)", kByteRange),
};

constexpr Command kCommands[] = {
    {"dial", PhoneUse::kConnection, kDialOperands, kDialOptions, "place a call to NUMBER",
     "Places a call to NUMBER (CCAPI_CreateCall) and shows the identifier the phone gave it\n"
     "and the phone's status. The number type goes to the phone as each platform encodes it.\n",
     RunDial},
    {"answer", PhoneUse::kConnection, kCallOperands, {}, "answer the call ID",
     "Answers the ringing call ID (CCAPI_AnswerCall) and shows the phone's status.\n", RunAnswer},
    {"hangup", PhoneUse::kConnection, kCallOperands, {}, "end the call ID",
     "Ends the call ID (CCAPI_ReleaseCall) and shows the phone's status.\n", RunHangup},
    {"control", PhoneUse::kConnection, kControlOperands, {}, "apply operation OP to the call ID",
     "Applies control operation OP to the call ID (CCAPI_ControlCall). The operations' meanings\n"
     "are the phone's: the simulated phones hold (1) and resume (2) a call. DXIF phones refuse\n"
     "operation 6.\n",
     RunControl},
    {"status", PhoneUse::kConnection, kCallOperands, {}, "show the status of the call ID",
     "Reads the status of a call (CCAPI_GetCallStatus): its type, state bytes, flags and\n"
     "numbers. A Z7 phone reports the call ID. A DXIF phone's request names no call, so it\n"
     "reports the call it chooses: when that is another call, its line says so (\"call 2\n"
     "(the phone's choice: asked for 4)\"; JSON: \"call_id_requested\" beside the call's\n"
     "\"call_id\"); a DXIF phone with no call reports \"no call\" (JSON: \"call\":null).\n"
     "States, state details and number kinds are shown by name, as the simulated phones use\n"
     "them, with the number in brackets.\n",
     RunStatus},
};

}  // namespace

// The table has static storage, so the returned family stays usable for the whole run.
CommandFamily CallControlCommands() { return {"call control", kCommands}; }

}  // namespace phonectl
