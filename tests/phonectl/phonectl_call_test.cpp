// phonectl's call verbs and watch run as a user would: a child process over the
// simulator's default world, its output and exit status checked.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "phonectl_run.h"
#include "sim_fixture.h"

namespace phonetest {
namespace {

// The lines of a run's output, stdout's then stderr's, with watch's times masked.
std::vector<std::string> LinesOf(const ChildRun& run) {
  // The times are masked in the whole text before it is split, so a line printed as "[ 1.512 s]
  // hang up call 1: ..." is stored as "[t] hang up call 1: ..." and can be compared for equality.
  std::vector<std::string> lines;
  std::istringstream text(WithoutTimes(run.output));
  // getline drops the newline and makes no entry for the end of the text: "a\nb\n" gives two
  // entries, so back() is the last printed line. A blank line in between is kept as an empty entry
  // and counts towards size(); empty output gives an empty vector.
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// Compares whole lines, so extra text before or after the expected words is a mismatch. It stops
// at the first match and says nothing of repeats; a caller that cares about them has to check the
// number of lines as well.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& each : lines) {
    if (each == line) return true;
  }
  return false;
}

// googletest builds a new fixture object for each test, so the constructor's registry set-up is
// repeated before every test of this suite.
class PhonectlCallTest : public SimPhoneFixture {
 protected:
  // The child loads the default world itself; this process only points the registry.
  PhonectlCallTest() : SimPhoneFixture({nullptr, kPointRegistryAtSimulator}) {}
};

// One run per phone of the default world: a call placed, the scenario's log change and
// incoming call heard, the call answered, held (operation 1, given by name or number),
// its status read and both calls ended; values by name, the watch's line first and the
// report last. The lines between come as the phone's scenario times them, so each is
// looked for on its own.
TEST_F(PhonectlCallTest, WatchPlacesAnswersAndEndsCallsOnBothPhones) {
  const struct {
    const char* serial;
    const char* operation;
    std::vector<std::string> lines;  // each appears once, exactly
  } phones[] = {
      {"351756051234567",
       "hold",
       {"[t] watching for 2 s; Ctrl-C ends it sooner",
        "[t] log notices of the phone's event log are printed too",
        "[t] dial +4930555: call 1: RC_OK (0x00000000), phone's status 0x00000000",
        "[t] log change: entry 117, changed (2)",
        "[t] call notification: call status (5), cause 0x00000000: call 2, call type 0, state ringing (2), state "
        "detail none (0), flags 0x00, number 1 +4915112345678 (caller's number (5), type 1, attribute 0)",
        "[t] answer call 2: RC_OK (0x00000000), phone's status 0x00000000",
        "[t] control call 2 (operation hold (1)): RC_OK (0x00000000), phone's status 0x00000000",
        "[t] status: call 2, call type 0, state held (4), state detail none (0), flags 0x00, number 1 +4915112345678 "
        "(caller's number (5), type 1, attribute 0): RC_OK (0x00000000), phone's status 0x00000000",
        "[t] hang up call 2: RC_OK (0x00000000), phone's status 0x00000000",
        "[t] hang up call 1: RC_OK (0x00000000), phone's status 0x00000000"}},
      // A Z7 phone's status reply carries the number as one of kind 1, and no status.
      {"004402118888888",
       "1",
       {"[t] watching for 2 s; Ctrl-C ends it sooner",
        "[t] log notices of the phone's event log are printed too",
        "[t] dial +4930555: call 1: RC_OK (0x00000000), phone's status 0x00000000",
        "[t] log change: entry 1009, changed (2)",
        "[t] call notification: call status (5), cause 0x00000000: call 2, call type 0, state ringing (2), state "
        "detail none (0), flags 0x00, number 1 +358401234567 (caller's number (5), type 1, attribute 0)",
        "[t] answer call 2: RC_OK (0x00000000), phone's status 0x00000000",
        "[t] control call 2 (operation hold (1)): RC_OK (0x00000000), phone's status 0x00000000",
        "[t] status: call 2, call type 0, state held (4), state detail none (0), flags 0x00, number 1 +358401234567 "
        "(called number (1), type 1, attribute 0): RC_OK (0x00000000)",
        "[t] hang up call 2: RC_OK (0x00000000), phone's status 0x00000000",
        "[t] hang up call 1: RC_OK (0x00000000), phone's status 0x00000000"}},
  };
  for (const auto& phone : phones) {
    SCOPED_TRACE(phone.serial);
    const std::string arguments = std::string("watch --serial ") + phone.serial +
                                  " --seconds 2 --dial +4930555 --answer --control " + phone.operation;
    const ChildRun run = RunPhonectl(std::wstring(arguments.begin(), arguments.end()));
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_EQ("", run.err);
    const std::vector<std::string> lines = LinesOf(run);
    ASSERT_EQ(phone.lines.size() + 1, lines.size()) << run.output;
    EXPECT_EQ(phone.lines.front(), lines.front());
    for (const std::string& line : phone.lines) EXPECT_TRUE(HasLine(lines, line)) << line << "\n" << run.output;
    EXPECT_EQ("call notifications:  1", lines.back());
  }
}

// The same run for a script: one JSON object per line, the values' numbers with their
// names, the report last.
TEST_F(PhonectlCallTest, WatchGivesOneJsonObjectPerLine) {
  const ChildRun run = RunPhonectl(L"watch --serial 351756051234567 --seconds 2 --dial +4930555 --answer --json");
  EXPECT_EQ(0u, run.exitCode) << run.output;
  const std::vector<std::string> lines = LinesOf(run);
  for (const std::string& line : lines) EXPECT_TRUE(IsOneJsonObject(line)) << line;
  for (const char* line : {
           "{\"event\":\"watching\",\"time_ms\":0,\"serial\":\"351756051234567\",\"seconds\":2}",
           "{\"event\":\"log\",\"time_ms\":0,\"entry_id\":117,\"change\":2,\"change_name\":\"changed\"}",
           "{\"event\":\"call\",\"time_ms\":0,\"kind\":5,\"kind_name\":\"call status\",\"value\":0,\"call\":{\"call_id\":2,"
           "\"call_type\":0,\"call_state\":2,\"call_state_name\":\"ringing\",\"call_state_detail\":0,"
           "\"call_state_detail_name\":\"none\",\"call_flags\":0,\"numbers\":[{\"number\":\"+4915112345678\",\"kind\":5,"
           "\"kind_name\":\"caller's number\",\"type\":1,\"attribute\":0}]}}",
           "{\"event\":\"status\",\"time_ms\":0,\"call_id_requested\":2,\"call\":{\"call_id\":2,\"call_type\":0,\"call_state\":3,"
           "\"call_state_name\":\"active\",\"call_state_detail\":0,\"call_state_detail_name\":\"none\",\"call_flags\":0,"
           "\"numbers\":[{\"number\":\"+4915112345678\",\"kind\":5,\"kind_name\":\"caller's number\",\"type\":1,"
           "\"attribute\":0}]},\"result\":\"0x00000000\",\"result_name\":\"RC_OK\",\"status\":0}",
           "{\"event\":\"hangup\",\"time_ms\":0,\"call_id\":1,\"result\":\"0x00000000\",\"result_name\":\"RC_OK\","
           "\"status\":0}",
       }) {
    EXPECT_TRUE(HasLine(lines, line)) << line << "\n" << run.output;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("{\"command\":\"watch\",\"exit_status\":0,\"serial\":\"351756051234567\",\"media_requested\":1,\"media\":16,"
            "\"handle_opened\":true,\"values\":{\"call_notifications\":1},\"result\":{\"code\":\"0x00000000\","
            "\"name\":\"RC_OK\",\"meaning\":\"success\",\"call\":\"CCAPI_RegisterNotifyIF\"}}",
            lines.back());
}

// The call verbs one by one: exit status and the whole output.
TEST_F(PhonectlCallTest, CallVerbsReportTheLibrarysResult) {
  const char* kWatchUsage =
      "usage: phonectl watch [--serial SN] [--phone N] [--media N] [--seconds N] [--dial NUMBER] [--answer] "
      "[--control OP] [--keep-calls] [--json]\n";
  const struct {
    const wchar_t* arguments;
    DWORD exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      {L"dial --serial 351756051234567 --type 4 +4930555", 0,
       "number:          +4930555\n"
       "call:            1\n"
       "phone's status:  0x00000000\n",
       ""},
      {L"dial --serial 351756051234567 +4930555 --verbose", 0,
       "phone 351756051234567, media 16 chosen (asked for any (1))\n"
       "number:          +4930555\n"
       "call:            1\n"
       "phone's status:  0x00000000\n"
       "CCAPI_CreateCall: RC_OK (0x00000000) success\n",
       ""},
      // A number type outside 1 to 4 is refused before anything is sent.
      {L"dial --serial 004402118888888 --type 5 +4930555 --json", 2,
       "{\"command\":\"dial\",\"exit_status\":2,\"error\":{\"kind\":\"usage\",\"message\":\"--type: \\\"5\\\" is out "
       "of range; give 1 to 4\"}}\n",
       ""},
      // Within 1 to 6, an operation the phone does not take is the library's to refuse.
      {L"control --serial 351756051234567 1 6", 1,
       "call:       1\n"
       "operation:  6\n",
       "CCAPI_ControlCall: RC_INVALID_PARAMETER (0x80100013) an argument value is wrong (empty text, value out of "
       "range, wrong record size)\n"},
      {L"answer --serial 351756051234567 3", 1,
       "call:            3\n"
       "phone's status:  0x00000011\n",
       "CCAPI_AnswerCall: RC_REJECTED_BY_DEVICE (0x80100026) the phone rejected the request\n"},
      // A DXIF phone without a call says so with the 0xFF markers: shown as no call.
      {L"status --serial 351756051234567 1", 0, "call:  no call (the phone reports none)\n", ""},
      {L"status --serial 351756051234567 1 --json", 0,
       "{\"command\":\"status\",\"exit_status\":0,\"serial\":\"351756051234567\",\"media_requested\":1,\"media\":16,"
       "\"handle_opened\":true,\"values\":{\"call_id_requested\":1,\"call\":null},\"result\":{\"code\":\"0x00000000\","
       "\"name\":\"RC_OK\",\"meaning\":\"success\",\"call\":\"CCAPI_GetCallStatus\"}}\n",
       ""},
      {L"status --serial 004402118888888 1", 1, "",
       "CCAPI_GetCallStatus: SIM_E_NO_CALL (0x8011000F) simulator: no call with that identifier\n"},
      {L"watch --serial 351756051234567 --seconds 0", 0,
       "[t] watching for 0 s; Ctrl-C ends it sooner\n"
       "[t] log notices of the phone's event log are printed too\n"
       "call notifications:  0\n",
       ""},
      {L"watch --serial 351756051234567 --seconds 0 --verbose", 0,
       "phone 351756051234567, media 16 chosen (asked for any (1))\n"
       "[t] watching for 0 s; Ctrl-C ends it sooner\n"
       "[t] log notices of the phone's event log are printed too\n"
       "call notifications:  0\n"
       "CCAPI_RegisterNotifyIF: RC_OK (0x00000000) success\n",
       ""},
      {L"answer --serial 351756051234567 256", 2, "",
       "phonectl: ID: \"256\" is out of range; give 1 to 255\n"
       "usage: phonectl answer [--serial SN] [--phone N] [--media N] ID [--json]\n"},
      {L"watch --serial 351756051234567 --control 1", 2, "",
       std::string("phonectl: --control applies to answered calls: give --answer too\n") + kWatchUsage},
      {L"watch --serial 351756051234567 --keep-calls", 2, "",
       std::string("phonectl: --keep-calls applies to answered calls: give --answer too\n") + kWatchUsage},
  };
  for (const auto& c : cases) {
    const std::string arguments = Narrow(c.arguments);
    const ChildRun run = RunPhonectl(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << arguments << "\n" << run.output;
    EXPECT_EQ(c.out, WithoutTimes(run.out)) << arguments;
    EXPECT_EQ(c.err, run.err) << arguments;
  }
}

}  // namespace
}  // namespace phonetest
