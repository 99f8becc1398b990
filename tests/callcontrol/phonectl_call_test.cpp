// phonectl's call verbs run as a user would: a child process over the simulator's
// default world, its output (one JSON object per line) and exit status checked.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "captured_run.h"
#include "sim_fixture.h"

namespace phonetest {
namespace {

// A phonectl run as these tests read it: its exit status and its output line by line
// (stdout's lines, then stderr's).
struct PhonectlRun {
  int exitCode = -1;
  std::vector<std::string> lines;
};

// Runs bin\phonectl.exe; a child that has not ended within 5 s is terminated and the run
// fails.
PhonectlRun RunPhonectl(const std::string& arguments) {
  const ChildRun child = RunCaptured(ProgramInBin(L"phonectl.exe"), std::wstring(arguments.begin(), arguments.end()));
  PhonectlRun run;
  run.exitCode = static_cast<int>(child.exitCode);
  std::istringstream text(child.output);
  for (std::string line; std::getline(text, line);) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    run.lines.push_back(line);
  }
  return run;
}

// The first line holding every one of `parts`, or "" when none does.
std::string LineWith(const PhonectlRun& run, const std::vector<std::string>& parts) {
  for (const std::string& line : run.lines) {
    bool all = true;
    for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
    if (all) return line;
  }
  return "";
}

std::string Joined(const PhonectlRun& run) {
  std::string text;
  for (const std::string& line : run.lines) text += line + "\n";
  return text;
}

class PhonectlCallTest : public SimPhoneFixture {
 protected:
  // The child loads the default world itself; this process only points the registry.
  PhonectlCallTest() : SimPhoneFixture({nullptr, kPointRegistryAtSimulator}) {}
};

// One run per phone of the default world: a call placed, the scenario's incoming call
// heard with its number, answered, held (operation 1), its status read, and both calls
// ended.
TEST_F(PhonectlCallTest, WatchPlacesAnswersAndEndsCallsOnBothPhones) {
  const struct {
    const char* serial;
    const char* caller;
    const char* logChange;
  } phones[] = {{"351756051234567", "+4915112345678", "\"entry_id\":117,\"change\":2"},
                {"004402118888888", "+358401234567", "\"entry_id\":9,\"change\":2"}};
  for (const auto& phone : phones) {
    SCOPED_TRACE(phone.serial);
    const PhonectlRun run = RunPhonectl(std::string("watch --serial ") + phone.serial +
                                " --seconds 2 --dial +4930555 --answer --control 1 --json");
    EXPECT_EQ(0, run.exitCode) << Joined(run);
    EXPECT_NE("", LineWith(run, {"\"event\":\"dial\"", "\"result_name\":\"RC_OK\""})) << Joined(run);
    const std::string heard = LineWith(run, {"\"event\":\"call\"", "\"kind\":5", phone.caller, "\"kind\":5,\"type\""});
    EXPECT_NE("", heard) << Joined(run);
    EXPECT_NE("", LineWith(run, {"\"event\":\"answer\"", "\"result_name\":\"RC_OK\""})) << Joined(run);
    EXPECT_NE("", LineWith(run, {"\"event\":\"control\"", "\"operation\":1", "\"result_name\":\"RC_OK\""}))
        << Joined(run);
    EXPECT_NE("", LineWith(run, {"\"event\":\"status\"", "\"call_state\":4", phone.caller})) << "held"
                                                                                                << Joined(run);
    int hangups = 0;
    for (const std::string& line : run.lines) {
      if (line.find("\"event\":\"hangup\"") != std::string::npos && line.find("RC_OK") != std::string::npos) ++hangups;
    }
    EXPECT_EQ(2, hangups) << Joined(run);
    // The scenario's log change a second after the link opened reaches the log watcher.
    EXPECT_NE("", LineWith(run, {"\"event\":\"log\"", phone.logChange})) << Joined(run);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(0u, run.lines.back().find("{\"command\":\"watch\",\"exit_status\":0")) << run.lines.back();
  }
}

TEST_F(PhonectlCallTest, CallVerbsReportTheLibrarysResult) {
  const struct {
    const char* arguments;
    int exitCode;
    const char* shown;
  } cases[] = {
      {"dial --serial 351756051234567 --type 4 +4930555 --json", 0, "\"call_id\":1"},
      {"dial --serial 004402118888888 --type 5 +4930555 --json", 1, "RC_INVALID_PARAMETER"},
      {"control --serial 351756051234567 1 6 --json", 1, "RC_INVALID_PARAMETER"},
      {"control --serial 004402118888888 1 7 --json", 1, "RC_INVALID_PARAMETER"},
      {"answer --serial 351756051234567 3 --json", 1, "RC_REJECTED_BY_DEVICE"},
      {"hangup --serial 004402118888888 3 --json", 1, "\"result\""},
      {"status --serial 351756051234567 1 --json", 0, "\"call_id\":255"},
      {"answer --serial 351756051234567 0 --json", 1, "RC_INVALID_PARAMETER"},
      {"answer --serial 351756051234567 256", 2, "ID"},
      {"watch --serial 351756051234567 --seconds 0", 0, "call notifications"},
      {"watch --help", 0, "usage: phonectl watch --serial SN"},
      {"watch --serial 351756051234567 --control 1", 2, "give --answer too"},
      {"dial --help", 0, "--call-type N"},
      {"--help", 0, "call control commands:"},
  };
  for (const auto& c : cases) {
    const PhonectlRun run = RunPhonectl(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << c.arguments << "\n" << Joined(run);
    EXPECT_NE(std::string::npos, Joined(run).find(c.shown)) << c.arguments << "\n" << Joined(run);
  }
}

}  // namespace
}  // namespace phonetest
