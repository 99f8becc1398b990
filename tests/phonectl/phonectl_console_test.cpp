// phonectl's phone service commands and its console, run as a user runs them: tables of
// command lines with their exact output and exit status, without the service and with
// it, and one JSON object for every run with --json.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phone_service.h"
#include "phonectl_run.h"
#include "sim_fixture.h"

namespace phonetest {
namespace {

// The tests below count on these values. The first phone starts with battery 64,0, operator
// numbers 901, 70 and 0 and a log holding entry 10; the second has log entry 1. A log entry added
// to the first is therefore expected as 11, and one added to the second as 2. Changing a value
// here means changing the expected output with it.
constexpr char kWorld[] =
    "[phone 990026000000001]\nplatform = 0x2000020\nconnection = media=4\nbattery = 64,0\nnetwork = 2\n"
    "operator = 901,70,0,Brightwave\nlog = id=10 text1=+4930111 time=2026-11-01T08:00:00\n"
    "[phone 990026000000002]\nplatform = 0x1000001\nconnection = media=2\n"
    "kellog = folder=1 id=1 text1=+35840111 time=2026-10-01T08:00:00 value=7\n";

// One command line and what its run must give. The rows of a table run in order and, once a
// service is up, share its phones, so a row may rest on what an earlier row changed.
struct Case {
  // Not owned: the text must stay valid until Check returns.
  const wchar_t* arguments;
  DWORD exitCode;
  std::string out;  // exactly, or its start when it ends in "..."
  // Compared whole in every row; a closing "..." has no special meaning here, unlike in out.
  std::string err;
};

// Each row is a phonectl process of its own, so whatever one row leaves for the next is kept by
// the service, not by phonectl. The checks are EXPECTs: a failed row is reported and the later
// rows still run.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const ChildRun run = RunPhonectl(c.arguments);
    SCOPED_TRACE(Narrow(c.arguments));
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    // The size test keeps the position from running below zero for an empty or very short text,
    // and makes a bare "..." an exact expectation. An expected "usage..." has 8 characters, so the
    // first 5 are compared.
    if (c.out.size() > 3 && c.out.compare(c.out.size() - 3, 3, "...") == 0) {
      // Output shorter than the expected start yields a shorter substring, so it fails the
      // comparison instead of throwing.
      EXPECT_EQ(c.out.substr(0, c.out.size() - 3), run.out.substr(0, c.out.size() - 3)) << run.out;
    } else {
      EXPECT_EQ(c.out, run.out);
    }
    EXPECT_EQ(c.err, run.err);
  }
}

class PhonectlConsoleTest : public SimPhoneFixture {
 protected:
  // The base class is constructed first, then the world file, and the services are tied to this
  // process before a test body can start one.
  PhonectlConsoleTest() : SimPhoneFixture({nullptr, kPointRegistryAtSimulator}), world_("console-world", kWorld) {
    TieServicesToThisProcess();
  }
  // A service a test started through phonectl ends with the test.
  void TearDown() override {
    // The service goes first, while the base fixture still stands and the world file still exists:
    // world_ is a member, destroyed only after TearDown. The result is ignored because a test may
    // have started no service or already stopped its own.
    Sim().service_stop(5000);
    SimPhoneFixture::TearDown();
  }
  std::wstring WorldPath() const { return std::wstring(world_.path().begin(), world_.path().end()); }

  TemporaryFile world_;
};

// Without the service: every command says that none runs and how to start one; the
// command lines themselves are checked as every command's are.
TEST_F(PhonectlConsoleTest, WithoutTheServiceEveryCommandSaysHowToStartIt) {
  // The second line of the errors for status and stop, between the line with the code and the
  // hint.
  const std::string noService = "simulator: the phone service is not running\n";
  const std::string needs =
      "start, stop, status, ring, hangup, answer, hold, resume, calls, battery, signal, operator, unplug, plug, log "
      "add, log change (\"phonectl phone --help\" explains them)\n";
  // Exit status 1 marks a good command line that finds no service, 2 a line that is wrong in
  // itself. The rows with 256, "maybe" and ID 0 expect 2 although no service runs, so values have
  // to be checked before the service is asked for. Ring without --serial also ends with 2, because
  // two phones leave the choice open. Help needs no service and ends with 0.
  Check({
      {L"phone status", 1, "",
       "asking the phone service: SIM_E_NO_SERVICE (0x80110013) simulator: the phone service is not running or does "
       "not answer\n" + noService + "hint: \"phonectl phone start\" starts it\n"},
      {L"phone stop", 1, "",
       "stopping the phone service: SIM_E_NO_SERVICE (0x80110013) simulator: the phone service is not running or does "
       "not answer\n" + noService + "hint: \"phonectl phone start\" starts it\n"},
      {L"phone ring --serial 990026000000001 +4940", 1, "",
       "problem: the phone service is not running, so the console has no phone to drive (each program has phones of "
       "its own): start it with \"phonectl phone start\"\n"},
      {L"phone", 2, "", "phonectl: \"phone\" needs a command: " + needs + "run \"phonectl --help\" for the list of commands\n"},
      {L"phone nosuch", 2, "",
       "phonectl: unknown command \"phone nosuch\"; \"phone\" takes: " + needs +
           "run \"phonectl --help\" for the list of commands\n"},
      // Without the service the phones to choose from are this run's own: the default world's two.
      {L"phone ring +4940", 2, "",
       "phonectl: 2 phones are attached: name one with --serial SN or --phone N (or PHONECTL_SERIAL=SN)\n"
       "  1  351756051234567  DXIF phone\n  2  004402118888888  Z7 phone\n"
       "usage: phonectl phone ring [--serial SN] [--phone N] [--call-type N] NUMBER [--json]\n"},
      {L"phone battery --serial 990026000000001 256", 2, "",
       "phonectl: LEVEL: \"256\" is out of range; give 0 to 255\n"
       "usage: phonectl phone battery [--serial SN] [--phone N] [--charging STATE] LEVEL [--json]\n"},
      {L"phone battery --serial 990026000000001 20 --charging maybe", 2, "",
       "phonectl: --charging: \"maybe\" is neither a number (decimal, or hexadecimal after 0x) nor a name it takes; "
       "give 0 to 255, or by name not charging (0), charging (1)\n"
       "usage: phonectl phone battery [--serial SN] [--phone N] [--charging STATE] LEVEL [--json]\n"},
      {L"phone hangup --serial 990026000000001 0", 2, "",
       "phonectl: ID: \"0\" is out of range; give 1 to 255\n"
       "usage: phonectl phone hangup [--serial SN] [--phone N] [--cause N] ID [--json]\n"},
      {L"phone log change --serial 990026000000001 0 text1=x", 2, "",
       "phonectl: ID: \"0\" is out of range; give 1 to 4294967295\n"
       "usage: phonectl phone log change [--serial SN] [--phone N] ID FIELDS [--json]\n"},
      {L"phone log add --serial 990026000000001", 2, "",
       "phonectl: missing operand FIELDS\nusage: phonectl phone log add [--serial SN] [--phone N] FIELDS [--json]\n"},
      {L"phone --help", 0, "phonectl phone COMMAND: the commands of \"phone\"\n\n  phone start  ...", ""},
      {L"help phone log change", 0,
       "usage: phonectl phone log change [--serial SN] [--phone N] ID FIELDS [--json]\n...", ""},
  });
}

// A world file that cannot be loaded is refused before anything starts, naming the file
// and the line; a second start says that one runs.
TEST_F(PhonectlConsoleTest, StartRefusesABadWorldAndASecondServiceAndStatusShowsTheOne) {
  TemporaryFile typo("console-typo", "[phone 3501]\nplatform = 0x2000020\nnetwrok = 4\n");
  const std::wstring typoPath(typo.path().begin(), typo.path().end());
  // The pointer from c_str() belongs to a temporary string that lives until this whole statement
  // ends, which covers the Check call. Building the row in an earlier statement would leave it
  // dangling.
  Check({{(L"phone start --world " + typoPath).c_str(), 1, "",
          "starting the phone service: SIM_E_WORLD_FILE (0x80110011) simulator: the world file could not be loaded\n"
          "simulator: world file " + typo.path() + ", line 3: unknown key netwrok\n"}});
  // The service outlives the run that starts it, and the runs below talk to it. Success here also
  // shows that the refused start before it left no service behind.
  const ChildRun start = RunPhonectl(L"phone start --world " + WorldPath());
  EXPECT_EQ(0u, start.exitCode) << start.output;
  // The newlines at both ends make this a whole line, so a longer path that merely contains this
  // one does not pass.
  EXPECT_NE(std::string::npos, start.out.find("\nworld:                  " + world_.path() + "\n")) << start.out;
  const ChildRun again = RunPhonectl(L"phone start --json");
  EXPECT_EQ(1u, again.exitCode);
  EXPECT_TRUE(IsOneJsonObject(again.out)) << again.out;
  EXPECT_NE(std::string::npos, again.out.find("\"name\":\"SIM_E_SERVICE_RUNNING\"")) << again.out;
  const ChildRun status = RunPhonectl(L"phone status --json");
  EXPECT_EQ(0u, status.exitCode) << status.output;
  EXPECT_TRUE(IsOneJsonObject(status.out)) << status.out;
  // The closing brace requires unplugged to be the last of the values, with both phones of the
  // world counted and no call yet.
  EXPECT_NE(std::string::npos, status.out.find("\"phones\":2,\"calls\":0,\"unplugged\":0}")) << status.out;
  // This stop goes through phonectl, so TearDown afterwards has no service left to stop.
  Check({{L"phone stop", 0, "ended:  stopped; the programs that used it were told\n", ""}});
}

// The console with the service: each command's exact output, and the refusals of what
// the far end cannot do.
TEST_F(PhonectlConsoleTest, TheConsoleRingsChangesAndListsThePhone) {
  // An ASSERT, because every row below needs the service.
  ASSERT_EQ(0u, RunPhonectl(L"phone start --world " + WorldPath()).exitCode);
  const std::string list = "  1  990026000000001  DXIF phone\n  2  990026000000002  Z7 phone\n";
  // The order matters. Ring creates call 1, which answer then refuses as still ringing; calls
  // lists it until hangup releases it. Operator gives only a name and number 3, so 901 and 70 stay
  // from the world file. The last battery change leaves 20, not charging, and the plain battery
  // command must read that back after unplug and plug, which shows that the phone's state survives
  // the lost link.
  Check({
      {L"phone ring --serial 990026000000001 +4940111", 0, "caller's number:  +4940111\ncall (ringing):   1\n", ""},
      {L"phone answer --serial 990026000000001 1", 1, "call:  1\n",
       "problem: call 1 is ringing (2): the far end answers only a call the phone is dialling\n"},
      {L"phone hangup --serial 990026000000001 9", 1, "",
       "problem: the phone has no call 9 (\"phonectl phone calls\" lists its calls)\n"},
      // The phone chosen by its number in the list, which is the service's.
      {L"phone calls --phone 1", 0, "calls:  1\ncall  state        type  number\n1     ringing (2)  0     +4940111\n", ""},
      {L"phone calls --phone 1 --verbose", 0,
       "phone 990026000000001\ncalls:  1\ncall  state        type  number\n1     ringing (2)  0     +4940111\n"
       "sim_phone_get: RC_OK (0x00000000) success\n",
       ""},
      {L"phone calls", 2, "",
       "phonectl: 2 phones are attached: name one with --serial SN or --phone N (or PHONECTL_SERIAL=SN)\n" + list +
           "usage: phonectl phone calls [--serial SN] [--phone N] [--json]\n"},
      {L"phone hangup --serial 990026000000001 1 --cause 16", 0, "call:       1\nstate now:  released (0)\n", ""},
      {L"phone battery --serial 990026000000001 20", 0, "battery level:  20\nbattery state:  not charging (0)\n", ""},
      {L"phone battery --serial 990026000000001 21 --charging Charging", 0,
       "battery level:  21\nbattery state:  charging (1)\n", ""},
      {L"phone battery --serial 990026000000001 20 --charging not-charging", 0,
       "battery level:  20\nbattery state:  not charging (0)\n", ""},
      {L"phone operator --serial 990026000000001 Kestrel --number3 5", 0,
       "operator number 1:  901\noperator number 2:  70\noperator number 3:  5\noperator name:      Kestrel\n", ""},
      {L"phone log add --serial 990026000000002 \"folder=2 text1=+35840222 time=2026-10-02T08:00:00\"", 0,
       "log entry:     2\nannounced as:  added (1)\n", ""},
      {L"phone log add --serial 990026000000001 idd=3", 1, "",
       "adding a log entry: SIM_E_SYNTAX (0x8011000C) simulator: a world-format line or field not understood\n"
       "simulator: bad field idd=3\n"},
      {L"phone log change --serial 990026000000001 99 text1=x", 1, "",
       "changing a log entry: SIM_E_SYNTAX (0x8011000C) simulator: a world-format line or field not understood\n"
       "simulator: the phone's log has no entry 99\n"},
      {L"phone unplug --serial 990026000000001", 0, "link:  unplugged\n", ""},
      {L"battery --serial 990026000000001", 1, "",
       "phone 990026000000001, media any (1) asked for, no handle opened\n"
       "DIAPI_OpenHandle: SIM_E_UNPLUGGED (0x80110015) simulator: the phone's link is unplugged\n"
       "hint: \"phonectl phone plug\" plugs the phone's link in again\n"},
      {L"phone plug --serial 990026000000001", 0, "link:  plugged in\n", ""},
      {L"battery --serial 990026000000001", 0, "battery level:  20\nbattery state:  not charging (0)\n", ""},
      {L"phone ring --serial NOPE +49", 1, "",
       "finding the phone: SIM_E_UNKNOWN_PHONE (0x80110004) simulator: no phone with that serial number\n"
       "hint: \"phonectl devices\" lists the phones that --serial and --phone name\n"},
  });
}

// phonectl's call verbs across runs, on both platforms: the console rings, one run
// answers, the next holds the call, the next reads it, the next ends it.
TEST_F(PhonectlConsoleTest, CallVerbsWorkAcrossRuns) {
  // The runs in the loop share nothing but this service: without it a call rung by one run would
  // be unknown to the next.
  ASSERT_EQ(0u, RunPhonectl(L"phone start --world " + WorldPath()).exitCode);
  for (const wchar_t* serial : {L"990026000000001", L"990026000000002"}) {
    // Starts with a space so that it can be put between a command and its operands.
    const std::wstring phone = std::wstring(L" --serial ") + serial;
    SCOPED_TRACE(Narrow(serial));
    EXPECT_EQ(0u, RunPhonectl(L"phone ring" + phone + L" +4940111").exitCode);
    // Both phones expect their first call as 1, so the calls of one phone do not use up the
    // numbers of the other.
    const ChildRun answer = RunPhonectl(L"answer" + phone + L" 1");
    EXPECT_EQ(0u, answer.exitCode) << answer.output;
    // The operands are the call, 1, and the operation, 1 for hold; the next run must then see
    // state 4, held.
    const ChildRun hold = RunPhonectl(L"control" + phone + L" 1 1");
    EXPECT_EQ(0u, hold.exitCode) << hold.output;
    const ChildRun status = RunPhonectl(L"status --json" + phone + L" 1");
    EXPECT_EQ(0u, status.exitCode) << status.output;
    EXPECT_NE(std::string::npos, status.out.find("\"call_state\":4,\"call_state_name\":\"held\"")) << status.out;
    const ChildRun hangup = RunPhonectl(L"hangup" + phone + L" 1");
    EXPECT_EQ(0u, hangup.exitCode) << hangup.output;
    const ChildRun calls = RunPhonectl(L"phone calls --json" + phone);
    // The released call has to leave the list, not stay in it with another state.
    EXPECT_NE(std::string::npos, calls.out.find("\"count\":0")) << calls.out;
  }
}

// For a script: every console command with --json gives one JSON object with its exit
// status, the values a script reads by name.
TEST_F(PhonectlConsoleTest, EveryConsoleCommandGivesOneJsonObject) {
  ASSERT_EQ(0u, RunPhonectl(L"phone start --world " + WorldPath()).exitCode);
  // The rows build on each other: the call rung first is listed, refused for hold while it rings,
  // then hung up with state 0. The added log entry is 11 because the world file already holds 10.
  const struct {
    const wchar_t* arguments;
    DWORD exitCode;
    // A fragment that must occur somewhere in the object; the loop checks separately that the
    // whole output is one object.
    const char* contains;
  } cases[] = {
      {L"phone ring --json --serial 990026000000002 +35840999", 0, "\"call_id\":1"},
      {L"phone calls --json --serial 990026000000002", 0,
       "\"calls\":[{\"call\":1,\"state_name\":\"ringing\",\"state\":2,\"type\":0,\"number\":\"+35840999\"}]"},
      {L"--json phone hold --serial 990026000000002 1", 1, "\"problem\":\"call 1 is ringing (2)"},
      {L"phone hangup --serial 990026000000002 1 --json", 0, "\"serial\":\"990026000000002\",\"values\":{\"call_id\":1,"
                                                           "\"state\":0,\"state_name\":\"released\"}"},
      {L"phone signal --json --serial 990026000000001 4", 0, "\"level\":4"},
      {L"phone log add --json --serial 990026000000001 text1=+4930", 0,
       "\"entry_id\":11,\"change\":1,\"change_name\":\"added\""},
      {L"phone battery --json --serial 990026000000001 30 --charging 1", 0,
       "\"battery1\":30,\"battery2\":1,\"battery2_name\":\"charging\""},
      {L"phone unplug --json --serial 990026000000001", 0, "\"link\":\"unplugged\""},
      {L"phone plug --json --serial 990026000000001", 0, "\"link\":\"plugged in\""},
      {L"phone status --json", 0, "\"phones\":2"},
      {L"phone --json", 2, "\"error\":{\"kind\":\"usage\",\"message\":\"\\\"phone\\\" needs a command"},
      {L"phone --help --json", 0, "\"help\":{\"group\":\"phone\",\"commands\":[{\"name\":\"phone start\""},
  };
  for (const auto& c : cases) {
    const ChildRun run = RunPhonectl(c.arguments);
    SCOPED_TRACE(Narrow(c.arguments));
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    EXPECT_TRUE(IsOneJsonObject(run.out)) << run.out;
    EXPECT_NE(std::string::npos, run.out.find(c.contains)) << run.out;
    // The status a script reads in the JSON must equal the one the process returned.
    EXPECT_NE(std::string::npos, run.out.find("\"exit_status\":" + std::to_string(c.exitCode))) << run.out;
  }
}

}  // namespace
}  // namespace phonetest
