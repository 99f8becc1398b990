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

namespace phonectl {
namespace {

// The phone's status, when the library wrote one.
void ReportStatus(Report& report, uint32_t status) {
  if (status != kStatusUnwritten) report.Hex("status", "phone's status", status);
}

void RunDial(const Invocation& invocation) {
  const uint8_t numberType = static_cast<uint8_t>(invocation.line.NumberOr("--type", 1));
  const uint8_t callType = static_cast<uint8_t>(invocation.line.NumberOr("--call-type", 0));
  PhoneSession<CallControlFamily> session(invocation);
  if (!session.open()) return;
  const std::wstring& number = invocation.line.OperandText(0);
  invocation.report.Text("number", "number", number.c_str());
  uint8_t callId = 0;
  uint32_t status = kStatusUnwritten;
  const uint32_t rc = PlaceCall(invocation.library, session.handle(), number, numberType, callType, &callId, &status);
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
  if (request.takesOperation) invocation.report.Value("operation", "operation", operation);
  uint32_t status = kStatusUnwritten;
  const uint32_t rc = request.send(invocation.library, session.handle(), callId, operation, &status);
  ReportStatus(invocation.report, status);
  invocation.report.Result(request.exportName, rc);
}

void RunAnswer(const Invocation& invocation) { RunCallRequest(invocation, kAnswerCall); }
void RunHangup(const Invocation& invocation) { RunCallRequest(invocation, kReleaseCall); }
void RunControl(const Invocation& invocation) { RunCallRequest(invocation, kControlCall); }

void RunStatus(const Invocation& invocation) {
  const uint8_t callId = static_cast<uint8_t>(invocation.line.OperandNumber(0));
  PhoneSession<CallControlFamily> session(invocation);
  if (!session.open()) return;
  const CallStatusRead read = ReadCallStatus(invocation.library, session.handle(), callId);
  if (read.call) invocation.report.Record("call", read.call->lines, read.call->json);
  ReportStatus(invocation.report, read.status);
  invocation.report.Result("CCAPI_GetCallStatus", read.result);
}

constexpr Operand kDialOperands[] = {TextOperand("NUMBER")};
constexpr Operand kCallOperands[] = {NumberOperand("ID", 255)};
constexpr Operand kControlOperands[] = {NumberOperand("ID", 255), NumberOperand("OP", 255)};
constexpr Option kDialOptions[] = {
    NumberOption("--type", "T", "the number's type, 1 to 4 (default 1); others are refused by the\nlibrary", 255),
    NumberOption("--call-type", "N", "the call type byte, passed to the phone as it is (default 0)", 255),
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
     "numbers. A DXIF phone reports the call it chooses, a Z7 phone the call ID; a DXIF\n"
     "phone with no call reports \"no call\" (JSON: \"call\":null). States, state details\n"
     "and number kinds are shown by name, as the simulated phones use them, with the\n"
     "number in brackets.\n",
     RunStatus},
};

}  // namespace

CommandFamily CallControlCommands() { return {"call control", kCommands}; }

}  // namespace phonectl
