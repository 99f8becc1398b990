// phonectl.exe run as a user would: a child process over the simulated phones, its
// output and exit status checked.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "phonectl_run.h"
#include "simulated_phone_test.h"

namespace phonetest {
namespace {

// Every child process loads the test world instead of the default one.
class PhonectlTest : public SimulatedPhoneTest {
 protected:
  // Runs once before the suite's first test. SIMPHONE_WORLD is set in this process, and each
  // phonectl child inherits it, so the tests need not pass the file along. A test that points the
  // variable elsewhere has to set it back to worldFile_ before it ends, or the tests after it load
  // the wrong world.
  static void SetUpTestSuite() {
    char folder[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, folder);
    // GetTempPath returns the folder with its trailing backslash, so the name follows directly.
    worldFile_ = std::string(folder) + "phonectl_test_world.txt";
    // Binary mode writes the text byte for byte; text mode would turn each newline into a carriage
    // return and a newline.
    FILE* file = fopen(worldFile_.c_str(), "wb");
    // A failed ASSERT leaves this function at once, so the null pointer never reaches fputs.
    ASSERT_NE(nullptr, file);
    fputs(kTestWorld, file);
    fclose(file);
    ::SetEnvironmentVariableA("SIMPHONE_WORLD", worldFile_.c_str());
  }
  // The file has to last until the final test, because every run that uses it opens it afresh.
  static void TearDownTestSuite() { ::DeleteFileA(worldFile_.c_str()); }

  // Static because each test gets a fixture object of its own, while the file is shared by the
  // suite.
  static inline std::string worldFile_;
};

// Checks the general help first, then asks every listed command for its own help, and last
// compares a few passages word for word, line breaks and indentation included. Rewording or
// rewrapping those help texts means changing them here too.
TEST_F(PhonectlTest, HelpDescribesEveryCommandAndOption) {
  ChildRun help = RunPhonectl(L"--help");
  EXPECT_EQ(0u, help.exitCode);
  for (const char* command : {"devices", "info", "platform", "battery", "network", "operator", "wallpaper", "ringtone",
                              "dial", "answer", "hangup", "control", "status", "watch", "log", "register",
                              "unregister"}) {
    // The two leading spaces look for the name at the indentation of the command list, so a
    // mention inside a word or a quotation does not count.
    EXPECT_NE(std::string::npos, help.output.find("  " + std::string(command))) << command;
    // Widens character by character, which is enough because the command names above are plain
    // ASCII.
    std::wstring name(command, command + strlen(command));
    ChildRun commandHelp = RunPhonectl(name + L" --help");
    EXPECT_EQ(0u, commandHelp.exitCode) << command;
    // The usage line has to name the command itself, so falling back to the general help would not
    // pass.
    EXPECT_NE(std::string::npos, commandHelp.output.find("usage: phonectl " + std::string(command))) << command;
    EXPECT_NE(std::string::npos, commandHelp.output.find("--json")) << command;
  }
  for (const char* option : {"--serial SN", "--phone N", "--media N", "--json", "--verbose", "--help"}) {
    // The space after the option makes it match in full, with its value name: "--phone N" must not
    // be satisfied by a longer word starting the same way.
    EXPECT_NE(std::string::npos, help.output.find("  " + std::string(option) + " ")) << option;
  }
  // The values --media takes, names first, in the words its refusal uses.
  EXPECT_NE(std::string::npos, help.output.find("\n                  values: any (1), 2, 4, 8 or 16\n")) << help.output;
  // How the phone is chosen, and what --verbose adds, for every command alike.
  EXPECT_NE(std::string::npos, help.output.find("else the one whose serial number\nthe environment variable PHONECTL_SERIAL holds; else the "
                                             "only phone attached."))
      << help.output;
  // watch's --seconds: without it the watch runs until interrupted; no limit of its own.
  ChildRun watch = RunPhonectl(L"watch --help");
  // Compared as one piece, so the three help lines must follow each other directly and keep their
  // columns.
  EXPECT_NE(std::string::npos,
            watch.out.find("  --seconds N     how long to watch, in seconds (default: until interrupted);\n"
                           "                  Ctrl-C ends it sooner\n"
                           "                  values: 0 to 4294967295\n"))
      << watch.out;
  // Operands are explained with their values too.
  ChildRun control = RunPhonectl(L"control --help");
  // The values line of OP gives the range as well as the names: 3 to 6 are accepted as numbers
  // although only 1 and 2 have names.
  EXPECT_NE(std::string::npos,
            control.out.find("operands:\n"
                             "  ID              the call, by the identifier the phone gave it\n"
                             "                  values: 1 to 255\n"
                             "  OP              the control operation (its meaning is the phone's; the simulated\n"
                             "                  phones take hold and resume)\n"
                             "                  values: 1 to 6, or by name hold (1), resume (2)\n"))
      << control.out;
}

// A broad pass over the commands: each row gives a command line, its exit status and fragments
// that must appear. The statuses used are 0 for success, 1 for a call that failed and 2 for a
// refused command line.
TEST_F(PhonectlTest, RunsShowValuesCodesAndExitStatus) {
  const struct {
    const wchar_t* arguments;
    DWORD exitCode;
    // Each fragment is searched for on its own, so the order within a row does not matter. Where
    // the order of the output does matter, as with the log newest first, several lines are joined
    // into one fragment: the entry of 3 October must stand directly above that of 1 October.
    std::vector<const char*> shown;
  } cases[] = {
      {L"info --serial DX100", 0, {"hardware address:  00:1A:2B:3C:4D:5E", "Tandemy D7 Pro"}},
      {L"battery --serial DX100 --json", 0,
       {"\"media\":4", "\"battery1\":82", "\"battery2\":1,\"battery2_name\":\"charging\"", "\"name\":\"RC_OK\""}},
      {L"operator --serial DX100", 0, {"operator name:      Nordlink", "operator number 1:  244"}},
      {L"network --serial DX100 --media 4", 0, {"network level:  4"}},
      {L"platform --serial DX100", 0, {"platform value 3", "1024"}},
      {L"wallpaper --serial DX100 C:\\Pictures\\fjord.jpg", 0, {"recorded by the phone:  C:\\Pictures\\fjord.jpg"}},
      {L"ringtone --serial DX100 3 tones\\bell.mid", 0, {"recorded by the phone:  tones\\bell.mid"}},
      {L"info --serial Z7100", 1,
       {"phone Z7100, media 2 chosen by the lookup (asked for any (1)), no handle opened\n",
        "DIAPI_OpenHandle: RC_DEVICE_NOT_SUPPORTED (0x80100023)"}},
      {L"info --serial Z7100 --json", 1, {"\"code\":\"0x80100023\"", "\"media\":2,\"handle_opened\":false"}},
      {L"network --serial DX100 --media 8", 1, {"RC_NO_SUCH_CONNECTION (0x80200001)"}},
      {L"battery --serial NOSUCHPHONE", 1,
       {"media any (1) asked for, no handle opened", "SIM_E_UNKNOWN_PHONE (0x80110004)"}},
      // The log newest first (the DXIF phone delivers it oldest first), n/a and - for what
      // the phone did not supply, the code that ended the read.
      {L"log --serial DX100", 0,
       {"items in the log:  2\nread ended with:   end of log (the phone has no further entry)\n",
        "time                 kind  category  entry  value  text 1       text 2\n"
        "2026-10-03 18:45:09  1     2         32     65     +4930777002  Ada Brandt\n"
        "2026-10-01 07:30:00  2     1         31     n/a    +4930777001  -\n"}},
      // A Z7 phone's kinds are the library's, by name.
      {L"log --serial Z7100 --limit 1 --json", 0,
       {"\"values\":{\"items\":2,\"shown\":1,\"read_end\":{\"code\":\"0x80300000\",\"name\":\"RC_NO_MORE_ITEMS\","
        "\"meaning\":\"end of log (no further item)\"}}",
        "\"items\":[{\"time\":\"2026-10-02 09:00:00\",\"kind\":1,\"kind_name\":\"missed call\",\"category\":1,"
        "\"entry\":42,\"value\":null,\"data1\":null,\"data2\":null,\"extra\":0,\"text1\":null,\"text2\":\"+4930999000\"}]"}},
      {L"log --serial Z7100", 0,
       {"time                 kind              category  entry  value  text 1      text 2\n"
        "2026-10-02 09:00:00  missed call (1)   1         42     n/a    -           +4930999000\n"
        "2026-10-02 08:00:00  dialled call (2)  1         41     7      Ada Brandt  +4930777002\n"}},
      {L"log --serial NOSUCHPHONE", 1, {"ELOGAPI_OpenHandle: SIM_E_UNKNOWN_PHONE"}},
      {L"register", 0, {"DIAPI64:    ", "PhoneAPI64.dll"}},
      {L"unregister --json", 0, {"\"CCAPI64\":null", "\"call\":\"DllUnregisterServer\""}},
      {L"ringtone --serial DX100 loud tone.mid", 2, {"KIND: \"loud\" is not a number"}},
      {L"fax --serial DX100", 2, {"unknown command"}},
  };
  for (const auto& c : cases) {
    std::string arguments = Narrow(c.arguments);
    // Register stands before unregister in the table, so the rows end with the library
    // unregistered.
    ChildRun run = RunPhonectl(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << arguments << "\n" << run.output;
    for (const char* text : c.shown) {
      // Searches run.output, not run.out or run.err: some rows expect an answer and others an
      // error message, and one search has to serve both.
      EXPECT_NE(std::string::npos, run.output.find(text)) << arguments << ": no \"" << text << "\" in\n" << run.output;
    }
  }
}

// Success prints the answer only; --verbose adds the phone and connection line, the notes
// on what the values mean and the result line, the same for every command.
TEST_F(PhonectlTest, VerboseAddsThePhoneTheNotesAndTheResult) {
  // The same command appears with and without --verbose, and the full text is compared, so an
  // extra line in the short form fails as surely as a missing one in the long form. One row puts
  // --verbose before the command to show that its place does not change the result.
  const struct {
    const wchar_t* arguments;
    const char* out;
  } cases[] = {
      {L"battery --serial DX100", "battery level:  82\nbattery state:  charging (1)\n"},
      {L"battery --serial DX100 --verbose",
       "phone DX100, media 4 chosen (asked for any (1))\n"
       "(the two battery values as the simulated phones use them: the level in percent, and 1 while charging; "
       "another phone's meaning is its own)\n"
       "battery level:  82\n"
       "battery state:  charging (1)\n"
       "DIAPI_GetBatteryInfo: RC_OK (0x00000000) success\n"},
      {L"network --serial DX100", "network level:  4\n"},
      {L"--verbose network --serial DX100 --media 4",
       "phone DX100, media 4 chosen (asked for 4)\n(on the phone's own scale)\nnetwork level:  4\n"
       "DIAPI_GetNetworkLevel: RC_OK (0x00000000) success\n"},
      {L"ringtone --serial DX100 2 bell.mid",
       "tone kind:              2\nringing tone:           bell.mid\nrecorded by the phone:  bell.mid\n"},
  };
  for (const auto& c : cases) {
    const std::string arguments = Narrow(c.arguments);
    const ChildRun run = RunPhonectl(c.arguments);
    EXPECT_EQ(0u, run.exitCode) << arguments << "\n" << run.output;
    EXPECT_EQ(c.out, run.out) << arguments;
    // The added lines are part of the answer on stdout; a successful run leaves stderr empty even
    // with --verbose.
    EXPECT_EQ("", run.err) << arguments;
  }
  // The result line is looked for with a newline in front of it, so something must be printed
  // before it: the result comes after the values.
  const ChildRun registered = RunPhonectl(L"register --verbose");
  EXPECT_NE(std::string::npos, registered.out.find("\nDllRegisterServer: RC_OK (0x00000000) success\n")) << registered.out;
  // The counterpart without --verbose: the name of the internal call must not appear at all.
  EXPECT_EQ(std::string::npos, RunPhonectl(L"register").out.find("DllRegisterServer")) << "a success's result line";
}

// Command lines the parser refuses: exit status 2, nothing on stdout, the message and the
// usage line on stderr. Each row names what is wrong in the words of the message.
TEST_F(PhonectlTest, RefusesBadCommandLinesByName) {
  // Several rows guard one conversion rule each. 4294967296 and 0x100000000 are the same number,
  // one more than 32 bits hold; cut to 32 bits it would become 0, so the range has to be checked
  // before narrowing. 010 is refused because it could be read as octal 8 or decimal 10. "-1" after
  // an option or as an operand is a value and is called negative, while "-x" is an unknown option.
  const struct {
    const wchar_t* arguments;
    // The wording depends on what the value takes: a field with names says "neither a number nor a
    // name", one without, such as KIND, says "not a number". A bad value also lists what would be
    // accepted.
    const char* message;  // the first line on stderr
  } cases[] = {
      // --media takes its names and the media values; the error gives them in the
      // words of the help.
      {L"battery --serial DX100 --media -1", "phonectl: --media: \"-1\" is negative; give any (1), 2, 4, 8 or 16"},
      {L"battery --serial DX100 --media 3", "phonectl: --media: \"3\" is out of range; give any (1), 2, 4, 8 or 16"},
      {L"battery --serial DX100 --media 0", "phonectl: --media: \"0\" is out of range; give any (1), 2, 4, 8 or 16"},
      {L"battery --serial DX100 --media 4294967296",
       "phonectl: --media: \"4294967296\" is out of range; give any (1), 2, 4, 8 or 16"},
      {L"battery --serial DX100 --media 0x100000000",
       "phonectl: --media: \"0x100000000\" is out of range; give any (1), 2, 4, 8 or 16"},
      {L"battery --serial DX100 --media 010",
       "phonectl: --media: \"010\" has a leading zero; write it in decimal without one, or in hexadecimal after 0x"},
      {L"battery --serial DX100 --media 0x",
       "phonectl: --media: \"0x\" is neither a number (decimal, or hexadecimal after 0x) nor a name it takes; give "
       "any (1), 2, 4, 8 or 16"},
      {L"battery --serial DX100 --media 4k",
       "phonectl: --media: \"4k\" is neither a number (decimal, or hexadecimal after 0x) nor a name it takes; give "
       "any (1), 2, 4, 8 or 16"},
      {L"battery --serial DX100 --media +4",
       "phonectl: --media: \"+4\" is neither a number (decimal, or hexadecimal after 0x) nor a name it takes; give "
       "any (1), 2, 4, 8 or 16"},
      {L"battery --serial DX100 --media \"\"",
       "phonectl: --media: \"\" is neither a number (decimal, or hexadecimal after 0x) nor a name it takes; give "
       "any (1), 2, 4, 8 or 16"},
      {L"battery --serial DX100 --media fast",
       "phonectl: --media: \"fast\" is neither a number (decimal, or hexadecimal after 0x) nor a name it takes; "
       "give any (1), 2, 4, 8 or 16"},
      {L"battery --serial DX100 --media", "phonectl: --media needs a value (N)"},
      // Every other value against the range the header documents for it.
      {L"ringtone --serial DX100 -1 tone.mid", "phonectl: KIND: \"-1\" is negative; give 1 to 4"},
      {L"ringtone --serial DX100 0x1g tone.mid",
       "phonectl: KIND: \"0x1g\" is not a number (decimal, or hexadecimal after 0x); give 1 to 4"},
      {L"ringtone --serial DX100 5 tone.mid", "phonectl: KIND: \"5\" is out of range; give 1 to 4"},
      {L"ringtone --serial DX100 0xFFFFFFFF tone.mid", "phonectl: KIND: \"0xFFFFFFFF\" is out of range; give 1 to 4"},
      {L"dial --serial DX100 --type 5 +4930", "phonectl: --type: \"5\" is out of range; give 1 to 4"},
      {L"dial --serial DX100 --type 0 +4930", "phonectl: --type: \"0\" is out of range; give 1 to 4"},
      {L"dial --serial DX100 --call-type 256 +4930", "phonectl: --call-type: \"256\" is out of range; give 0 to 255"},
      {L"answer --serial DX100 0", "phonectl: ID: \"0\" is out of range; give 1 to 255"},
      {L"status --serial DX100 256", "phonectl: ID: \"256\" is out of range; give 1 to 255"},
      {L"control --serial DX100 1 7",
       "phonectl: OP: \"7\" is out of range; give 1 to 6, or by name hold (1), resume (2)"},
      {L"control --serial DX100 1 pause",
       "phonectl: OP: \"pause\" is neither a number (decimal, or hexadecimal after 0x) nor a name it takes; give 1 "
       "to 6, or by name hold (1), resume (2)"},
      {L"watch --serial DX100 --answer --control 0",
       "phonectl: --control: \"0\" is out of range; give 1 to 6, or by name hold (1), resume (2)"},
      {L"info --serial --media 4",
       "phonectl: --serial needs a value (SN), not the option \"--media\" (write --serial=VALUE for a value that "
       "starts with -)"},
      {L"info --serial", "phonectl: --serial needs a value (SN)"},
      {L"info -x", "phonectl: unknown option \"-x\""},
      {L"info --serial DX100 --colour", "phonectl: unknown option \"--colour\""},
      {L"info --serial DX100 --colour=red", "phonectl: unknown option \"--colour\""},
      {L"register --serial DX100", "phonectl: unknown option \"--serial\""},
      {L"info --serial DX100 --serial Z7100", "phonectl: --serial is given more than once"},
      {L"info --serial DX100 --media 4 --media=2", "phonectl: --media is given more than once"},
      {L"info --serial DX100 --json=yes", "phonectl: --json takes no value"},
      {L"info --serial DX100 extra", "phonectl: unexpected operand \"extra\""},
      {L"wallpaper --serial DX100 a.jpg b.jpg c.jpg", "phonectl: unexpected operands \"b.jpg\" \"c.jpg\""},
      {L"wallpaper --serial DX100", "phonectl: missing operand PATH"},
      {L"ringtone --serial DX100", "phonectl: missing operands KIND PATH"},
      {L"info --serial DX100 -- --json", "phonectl: unexpected operand \"--json\""},
      {L"info --serial DX100 --phone 1", "phonectl: --serial and --phone both name a phone: give one of them"},
      {L"info --phone 0", "phonectl: --phone: \"0\" is out of range; give 1 to the number of phones attached"},
      {L"fax --serial DX100", "phonectl: unknown command \"fax\""},
      {L"--colour", "phonectl: unknown option \"--colour\""},
      {L"--version extra", "phonectl: --version takes only --json, not \"extra\""},
      {L"help nosuch", "phonectl: unknown command \"nosuch\""},
      // An empty text is refused by name, whether a number to call, a path or a serial.
      {L"dial --serial DX100 \"\"", "phonectl: NUMBER is empty"},
      {L"wallpaper --serial DX100 \"\"", "phonectl: PATH is empty"},
      {L"ringtone --serial DX100 2 \"\"", "phonectl: PATH is empty"},
      {L"watch --serial DX100 --dial \"\"", "phonectl: --dial needs a value (NUMBER), not an empty text"},
      {L"watch --serial DX100 --dial=", "phonectl: --dial needs a value (NUMBER), not an empty text"},
      {L"info --serial \"\"", "phonectl: --serial needs a value (SN), not an empty text"},
      // --seconds has no limit of its own beyond its 32-bit field.
      {L"watch --serial DX100 --seconds 4294967296",
       "phonectl: --seconds: \"4294967296\" is out of range; give 0 to 4294967295"},
      {L"log --serial DX100 --limit -1", "phonectl: --limit: \"-1\" is negative; give 0 to 4294967295"},
      // The common flags may come before the command, and only they.
      {L"--verbose --serial DX100 battery", "phonectl: unknown option \"--serial\""},
      {L"--verbose battery --verbose --serial DX100", "phonectl: --verbose is given more than once"},
      {L"--verbose", "phonectl: talk to a phone through PhoneAPI64.dll"},
  };
  for (const auto& c : cases) {
    std::string arguments = Narrow(c.arguments);
    ChildRun run = RunPhonectl(c.arguments);
    // Status 2 is kept for the command line itself; a phone or library that refuses a well-formed
    // command gives another status.
    EXPECT_EQ(2u, run.exitCode) << arguments << "\n" << run.output;
    // Only the first line is compared, since usage or help text may follow it on stderr.
    EXPECT_EQ(c.message, FirstLine(run.err)) << arguments;
    // An empty stdout lets a script that reads it take a refused line for no answer, not for a
    // strange one.
    EXPECT_EQ("", run.out) << arguments;
  }
}

// Values the parser accepts in each of its spellings reach the library as that number.
TEST_F(PhonectlTest, AcceptsEverySpellingOfAValue) {
  // The first rows add --verbose because only then does the output say which media was asked for.
  // 0x4, 0X04 and 4 must all arrive as 4: a leading zero is accepted after 0x, though not in
  // decimal. After "--" a word such as --odd.jpg is an operand, and -5.jpg is one even without it.
  const struct {
    const wchar_t* arguments;
    // The control rows expect 1, because the phone has no call 1 and refuses the operation; the
    // values sent are still printed.
    DWORD exitCode;
    const char* shown;
  } cases[] = {
      {L"network --serial=DX100 --media=4 --verbose", 0, "phone DX100, media 4 chosen (asked for 4)"},
      {L"network --media 0x4 --serial DX100 --verbose", 0, "phone DX100, media 4 chosen (asked for 4)"},
      {L"network --serial DX100 --media 0X04 --verbose", 0, "phone DX100, media 4 chosen (asked for 4)"},
      {L"ringtone --serial DX100 0x3 tone.mid", 0, "tone kind:              3"},
      {L"wallpaper --serial DX100 -- --odd.jpg", 0, "recorded by the phone:  --odd.jpg"},
      {L"wallpaper --serial DX100 -5.jpg", 0, "recorded by the phone:  -5.jpg"},
      // --media takes the name its help shows, in any case.
      {L"network --serial DX100 --media any --verbose", 0, "phone DX100, media 4 chosen (asked for any (1))"},
      {L"network --serial DX100 --media=ANY --verbose", 0, "phone DX100, media 4 chosen (asked for any (1))"},
      {L"--verbose network --serial DX100", 0, "phone DX100, media 4 chosen (asked for any (1))"},
      // Control operations by name or number (the DXIF phone, which has no call 1, refuses
      // them: what matters here is what was sent).
      {L"control --serial DX100 1 hold", 1, "call:            1\noperation:       hold (1)\n"},
      {L"control --serial DX100 1 RESUME", 1, "operation:       resume (2)\n"},
      {L"control --serial DX100 1 0x2", 1, "operation:       resume (2)\n"},
      {L"control --serial DX100 1 3", 1, "operation:       3\n"},
  };
  for (const auto& c : cases) {
    std::string arguments = Narrow(c.arguments);
    ChildRun run = RunPhonectl(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << arguments << "\n" << run.output;
    // Searched in run.out alone: the echo of the parsed value belongs to the answer, even when the
    // call then fails.
    EXPECT_NE(std::string::npos, run.out.find(c.shown)) << arguments << ": no \"" << c.shown << "\" in\n" << run.out;
    // Only successes must leave stderr empty, since the refused control rows report their error
    // there.
    if (c.exitCode == 0) EXPECT_EQ("", run.err) << arguments;
  }
  // The operation's number goes beside its name in JSON.
  ChildRun json = RunPhonectl(L"control --serial DX100 1 hold --json");
  // The word "hold" on the command line must come back as number 1 with its name beside it, so a
  // script can use either.
  EXPECT_NE(std::string::npos, json.out.find("\"operation\":1,\"operation_name\":\"hold\"")) << json.out;
}

// With --json every run prints exactly one JSON object on stdout, with its exit status,
// and nothing on stderr: usage errors, failures and successes alike.
TEST_F(PhonectlTest, JsonGivesOneObjectForEveryRun) {
  // The first row is the awkward one: --json stands where the value of --serial should be. It is
  // refused as that value, yet the error still comes out as JSON. The same goes for lines with no
  // command or an unknown one, where "command" holds null or the word given.
  const struct {
    const wchar_t* arguments;
    DWORD exitCode;
    // Rows with full text end in the newline that follows the object, so that newline is part of
    // what is checked.
    const char* out;  // the whole of stdout, or the start of it when it ends in "..."
  } cases[] = {
      {L"info --serial --json",
       2,
       "{\"command\":\"info\",\"exit_status\":2,\"error\":{\"kind\":\"usage\",\"message\":\"--serial needs a value "
       "(SN), not the option \\\"--json\\\" (write --serial=VALUE for a value that starts with -)\"}}\n"},
      {L"nosuch --json", 2,
       "{\"command\":\"nosuch\",\"exit_status\":2,\"error\":{\"kind\":\"usage\",\"message\":\"unknown command "
       "\\\"nosuch\\\"\"}}\n"},
      {L"battery --json --media 3 --serial DX100", 2,
       "{\"command\":\"battery\",\"exit_status\":2,\"error\":{\"kind\":\"usage\",\"message\":\"--media: \\\"3\\\" is out "
       "of range; give any (1), 2, 4, 8 or 16\"}}\n"},
      {L"battery --json --media 8 --serial DX100", 1,
       "{\"command\":\"battery\",\"exit_status\":1,\"serial\":\"DX100\",\"media_requested\":8,..."},
      // No phone named, and two attached: the list, for a script too.
      {L"--json info", 2,
       "{\"command\":\"info\",\"exit_status\":2,\"error\":{\"kind\":\"usage\",\"message\":\"2 phones are attached: "
       "name one with --serial SN or --phone N (or PHONECTL_SERIAL=SN)\",\"phones\":[{\"index\":1,\"serial\":\"DX100\","
       "\"platform\":\"0x2000020\"},{\"index\":2,\"serial\":\"Z7100\",\"platform\":\"0x1000001\"}]}}\n"},
      {L"battery --json --serial DX100", 0, "{\"command\":\"battery\",\"exit_status\":0,..."},
      // --json before the command.
      {L"--json battery --serial DX100", 0,
       "{\"command\":\"battery\",\"exit_status\":0,\"serial\":\"DX100\",\"media_requested\":1,\"media\":4,"
       "\"handle_opened\":true,\"values\":{\"battery1\":82,\"battery2\":1,\"battery2_name\":\"charging\"},"
       "\"result\":{\"code\":\"0x00000000\","
       "\"name\":\"RC_OK\",\"meaning\":\"success\",\"call\":\"DIAPI_GetBatteryInfo\"}}\n"},
      {L"--verbose --json battery --serial DX100", 0, "{\"command\":\"battery\",\"exit_status\":0,..."},
      {L"--json battery --serial DX100 --json", 2,
       "{\"command\":\"battery\",\"exit_status\":2,\"error\":{\"kind\":\"usage\",\"message\":\"--json is given "
       "more than once\"}}\n"},
      {L"--json", 2,
       "{\"command\":null,\"exit_status\":2,\"error\":{\"kind\":\"usage\",\"message\":\"no command given\"}}\n"},
      {L"--json --colour", 2,
       "{\"command\":\"--colour\",\"exit_status\":2,\"error\":{\"kind\":\"usage\",\"message\":\"unknown option "
       "\\\"--colour\\\"\"}}\n"},
      {L"--json dial --serial DX100 \"\"", 2,
       "{\"command\":\"dial\",\"exit_status\":2,\"error\":{\"kind\":\"usage\",\"message\":\"NUMBER is empty\"}}\n"},
      {L"--json --version", 0, "{\"command\":\"--version\",\"exit_status\":0,\"tool_version\":\"10.0\",..."},
      // Help as JSON, however it is asked for.
      {L"--help --json", 0,
       "{\"command\":\"--help\",\"exit_status\":0,\"help\":{\"usage\":\"usage: phonectl COMMAND [options] "
       "[operands]\\n..."},
      {L"--json --help", 0, "{\"command\":\"--help\",\"exit_status\":0,\"help\":{\"usage\":..."},
      {L"--json -h", 0, "{\"command\":\"-h\",\"exit_status\":0,\"help\":{\"usage\":..."},
      {L"help --json", 0, "{\"command\":\"help\",\"exit_status\":0,\"help\":{\"usage\":..."},
      {L"help battery --json", 0,
       "{\"command\":\"battery\",\"exit_status\":0,\"help\":{\"usage\":\"phonectl battery [--serial SN] [--phone N] "
       "[--media N] [--json]\",\"summary\":\"the phone's battery level and state\",\"text\":\"Reads the phone's two "
       "battery values (DIAPI_GetBatteryInfo): on the simulated phones the\\nlevel in percent and the state, charging "
       "(1) or not charging (0); another phone's\\nvalues mean what it makes them mean. A value the phone did not "
       "supply shows as not\\navailable.\\n\",\"operands\":[],\"options\":[{\"name\":\"--serial\",\"value\":\"SN\","
       "\"required\":false,\"help\":\"the phone of serial number SN (\\\"phonectl devices\\\" lists them)\","
       "\"values\":null},{\"name\":\"--phone\",\"value\":\"N\",\"required\":false,\"help\":\"the phone numbered N by "
       "\\\"phonectl devices\\\"\",\"values\":\"1 to the number of phones attached\"},{\"name\":\"--media\","
       "\"value\":\"N\",\"required\":false,\"help\":\"the media of the connection to use (default any); any takes "
       "the phone's first connection of media 16, else 2, else 4, else 8\",\"values\":\"any (1), 2, 4, 8 or 16\"},"
       "{\"name\":\"--json\",\"value\":null,\"required\":false,\"help\":\"print one JSON object on stdout instead "
       "of readable lines\",\"values\":null},{\"name\":\"--verbose\",\"value\":null,\"required\":false,\"help\":"
       "\"also show how the answer came about: the phone and connection, what the values mean, and the result of the "
       "call that decided it\",\"values\":null},{\"name\":\"--help\",\"value\":null,\"required\":false,\"help\":"
       "\"show this help (also -h)\",\"values\":null}]}}\n"},
      {L"battery --help --json", 0, "{\"command\":\"battery\",\"exit_status\":0,\"help\":{\"usage\":\"phonectl battery ..."},
      {L"--json battery --help", 0, "{\"command\":\"battery\",\"exit_status\":0,\"help\":{\"usage\":\"phonectl battery ..."},
      {L"--json ringtone -h", 0,
       "{\"command\":\"ringtone\",\"exit_status\":0,\"help\":{\"usage\":\"phonectl ringtone [--serial SN] [--phone N] "
       "[--media N] KIND PATH [--json]\",..."},
      {L"help battery extra --json", 2,
       "{\"command\":\"help\",\"exit_status\":2,\"error\":{\"kind\":\"usage\",\"message\":\"unexpected operand "
       "\\\"extra\\\"\"}}\n"},
  };
  for (const auto& c : cases) {
    std::string arguments = Narrow(c.arguments);
    ChildRun run = RunPhonectl(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << arguments << "\n" << run.output;
    // Reads the whole output against the JSON grammar, which also covers the rows where only the
    // beginning is compared below.
    EXPECT_TRUE(IsOneJsonObject(run.out)) << arguments << "\n" << run.out;
    // A copy, because the "..." is cut off in place before the comparison.
    std::string expected = c.out;
    // More than 3 characters are needed before the last 3 can be split off; "abc..." becomes "abc"
    // and only that much of the output is compared.
    if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
      expected.resize(expected.size() - 3);
      EXPECT_EQ(expected, run.out.substr(0, expected.size())) << arguments;
      // With only the start compared, this makes sure that the rest is still one line: the single
      // newline is the one after the object, and newlines inside texts must be written as escapes.
      EXPECT_EQ(1, std::count(run.out.begin(), run.out.end(), '\n')) << arguments << "\n" << run.out;
    } else {
      EXPECT_EQ(expected, run.out) << arguments;
    }
    // Errors go into the object, so stderr stays empty for failed runs as well.
    EXPECT_EQ("", run.err) << arguments;
  }
}

// What a person reads is named in words, exactly: a DXIF phone's "no call" status and the
// end of its log, the Z7 phone's end of log, an unknown serial number with the command
// that lists the phones, and no internal function name unless --verbose asks for it.
TEST_F(PhonectlTest, ReadableOutputSaysWhatValuesMean) {
  // Built at run time because the folder differs from one machine to the next.
  const std::string library = "device-management library:  " + SimFolder() + "QenAPI64.dll\n";
  // Shared by the plain and the verbose devices rows, so both must describe the phones in exactly
  // the same words.
  const std::string phones =
      "phone 1  DX100\n"
      "  platform:              0x2000020 (DXIF phone: every service)\n"
      "  device texts:          (none), (none), (none), (none)\n"
      "  connection, media 4:   \"USB\", (none)\n"
      "  general information:   (none), (none), (none); values 0, 0\n"
      "phone 2  Z7100\n"
      "  platform:              0x1000001 (Z7 phone: call control and event log)\n"
      "  device texts:          (none), (none), (none), (none)\n"
      "  connection, media 2:   \"Bluetooth\", (none)\n"
      "  general information:   (none), (none), (none); values 0, 0\n";
  // The two platforms end their logs with different codes, and both must read as an end, not a
  // failure. With --limit 0 nothing is shown, but the count of 2 and the reason for the end still
  // are. In the devices rows the value column moves: the library label has 26 characters, so
  // "simulated phones:" with its 17 is followed by 11 spaces to reach column 28, against 2 spaces
  // when it stands alone.
  const struct {
    const wchar_t* arguments;
    DWORD exitCode;
    // Strings instead of pointers, as some rows are put together from the texts above.
    std::string out;
    std::string err;
  } cases[] = {
      {L"status --serial DX100 1", 0, "call:  no call (the phone reports none)\n", ""},
      {L"status --serial DX100 1 --json", 0,
       "{\"command\":\"status\",\"exit_status\":0,\"serial\":\"DX100\",\"media_requested\":1,\"media\":4,"
       "\"handle_opened\":true,\"values\":{\"call_id_requested\":1,\"call\":null},\"result\":{\"code\":\"0x00000000\","
       "\"name\":\"RC_OK\",\"meaning\":\"success\",\"call\":\"CCAPI_GetCallStatus\"}}\n",
       ""},
      {L"log --serial DX100 --limit 1", 0,
       "items in the log:  2\n"
       "items shown:       1\n"
       "read ended with:   end of log (the phone has no further entry)\n"
       "time                 kind  category  entry  value  text 1       text 2\n"
       "2026-10-03 18:45:09  1     2         32     65     +4930777002  Ada Brandt\n",
       ""},
      {L"log --serial DX100 --limit 0 --json", 0,
       "{\"command\":\"log\",\"exit_status\":0,\"serial\":\"DX100\",\"media_requested\":1,\"media\":4,"
       "\"handle_opened\":true,\"values\":{\"items\":2,\"shown\":0,\"read_end\":{\"code\":\"0x80100010\","
       "\"name\":\"RC_UNEXPECTED_EXCEPTION\",\"meaning\":\"end of log (the phone has no further entry)\"}},"
       "\"items\":[],\"result\":{\"code\":\"0x00000000\",\"name\":\"RC_OK\",\"meaning\":\"success\","
       "\"call\":\"ELOGAPI_ReadBegin\"}}\n",
       ""},
      {L"log --serial Z7100 --limit 0", 0,
       "items in the log:  2\n"
       "items shown:       0\n"
       "read ended with:   end of log (no further item)\n"
       "time  kind  category  entry  value  text 1  text 2\n",
       ""},
      {L"battery --serial NOSUCHPHONE", 1, "",
       "phone NOSUCHPHONE, media any (1) asked for, no handle opened\n"
       "DIAPI_OpenHandle: SIM_E_UNKNOWN_PHONE (0x80110004) simulator: no phone with that serial number\n"
       "hint: \"phonectl devices\" lists the phones that --serial and --phone name\n"},
      {L"--json log --serial NOSUCHPHONE", 1,
       "{\"command\":\"log\",\"exit_status\":1,\"serial\":\"NOSUCHPHONE\",\"media_requested\":1,\"media\":1,"
       "\"handle_opened\":false,\"values\":{},\"result\":{\"code\":\"0x80110004\",\"name\":\"SIM_E_UNKNOWN_PHONE\","
       "\"meaning\":\"simulator: no phone with that serial number\",\"call\":\"ELOGAPI_OpenHandle\"},"
       "\"hint\":\"\\\"phonectl devices\\\" lists the phones that --serial and --phone name\"}\n",
       ""},
      {L"devices", 0, "simulated phones:  2\n" + phones, ""},
      {L"devices --verbose", 0,
       library + "simulated phones:           2\n"
                 "(texts and values in the order the device-management library gives them; their meaning is the "
                 "phone's)\n" +
           phones + "sim_phone_serial: RC_OK (0x00000000) success\n",
       ""},
  };
  for (const auto& c : cases) {
    std::string arguments = Narrow(c.arguments);
    ChildRun run = RunPhonectl(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << arguments << "\n" << run.output;
    // Stdout and stderr are compared separately and in full, so text that moves from one to the
    // other fails.
    EXPECT_EQ(c.out, run.out) << arguments;
    EXPECT_EQ(c.err, run.err) << arguments;
  }
  // Without --verbose a script is not told the internal function either.
  ChildRun json = RunPhonectl(L"devices --json");
  EXPECT_EQ(std::string::npos, json.out.find("sim_phone_serial")) << json.out;
  // The two braces directly after "success" show that the "call" entry, which stands there in
  // other commands' results, is left out here.
  EXPECT_NE(std::string::npos,
            json.out.find(",\"result\":{\"code\":\"0x00000000\",\"name\":\"RC_OK\",\"meaning\":\"success\"}}\n"))
      << json.out;
}

// Writes text to path (UTF-16 path of any length).
void WriteFile(const std::wstring& path, const std::string& text) {
  std::wstring opened = path.size() >= MAX_PATH ? L"\\\\?\\" + path : path;
  // CREATE_ALWAYS replaces a file left by an earlier row or run, so its old content cannot mix
  // with the new.
  HANDLE file = ::CreateFileW(opened.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // A failed ASSERT returns from this helper only; the calling test is marked as failed but
  // carries on.
  ASSERT_NE(INVALID_HANDLE_VALUE, file) << Narrow(path);
  // WriteFile requires this counter when no OVERLAPPED is passed. The leading :: on the call below
  // selects the Windows function; without it the name would be looked up among this namespace's
  // helpers first.
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(file);
}

// The temporary folder, with its trailing backslash.
std::wstring TempFolder() {
  // Zeroed, so that the text is empty and still terminated if the call below writes nothing.
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  return folder;
}

// A world that cannot be loaded fails the run (exit status 1) with the simulator's own
// code, and phonectl shows the simulator's text: the file, the line and what is wrong.
TEST_F(PhonectlTest, BrokenWorldFilesFailLoudlyWithFileAndLine) {
  // One path serves all rows and is turned into a file, a folder or nothing as the row asks.
  const std::wstring path = TempFolder() + L"phonectl_broken_world.txt";
  const std::string shownPath = Narrow(path);
  // A marker recognised by its address, not its text: the loop compares pointers, so a row has to
  // use this very array.
  static const char kAFolder[] = "(a folder of that name)";
  const struct {
    const char* world;  // null: the file does not exist; kAFolder: a folder stands there
    const wchar_t* arguments;
    std::string simulator;  // the simulator's text after "simulator: "
  } cases[] = {
      {"[phone DX100]\nnetwrok = 4\n[phone B2]\nbattery = 80,1\n", L"battery --serial B2",
       "world file " + shownPath + ", line 2: unknown key netwrok"},
      {"[phone DX100]\nplatform = banana\n", L"platform --serial DX100",
       "world file " + shownPath + ", line 2: platform: \"banana\" is not a number"},
      {"[phone DX100]\nbattery = 99999999999,1\n", L"battery --serial DX100",
       "world file " + shownPath + ", line 2: battery: \"99999999999\" is out of range (0 to 255)"},
      {"# ok so far\n[phone DX100]\nconnection = media=4 text1=\"USB\n", L"info --serial DX100",
       "world file " + shownPath + ", line 3: the value of text1 lacks its closing quote"},
      {"[phone DX100]\nnetwork = 010\n", L"network --serial DX100",
       "world file " + shownPath + ", line 2: network: \"010\" has a leading zero (write decimal, or 0x hexadecimal)"},
      {"battery = 80,1\n", L"wallpaper --serial DX100 a.jpg",
       "world file " + shownPath + ", line 1: key outside a [phone SERIAL] section"},
      {nullptr, L"info --serial 351756051234567", "world file " + shownPath + ": cannot be opened: "},
      {kAFolder, L"info --serial 351756051234567", "world file " + shownPath + ": is a folder, not a file\n"},
      // A second section for one serial number is a copied block, not more of the first.
      {"[phone DX100]\nnetwork = 4\n[phone Z7100]\nplatform = 0x1000001\n\n[phone DX100]\nbattery = 80,1\n",
       L"battery --serial DX100", "world file " + shownPath + ", line 6: phone DX100 is given twice (first at line 1)\n"},
  };
  // Each pass first clears the path with both calls, because the row before may have left a file
  // or a folder there. The call that does not fit simply fails, and for the row with a null world
  // nothing is left at the path.
  for (const auto& c : cases) {
    ::DeleteFileW(path.c_str());
    ::RemoveDirectoryW(path.c_str());
    // This test has to come before the plain null check, since the marker is not null either and
    // would otherwise be written out as a world file.
    if (c.world == kAFolder) {
      ASSERT_TRUE(::CreateDirectoryW(path.c_str(), nullptr));
    } else if (c.world) {
      WriteFile(path, c.world);
    }
    ::SetEnvironmentVariableW(L"SIMPHONE_WORLD", path.c_str());
    std::string arguments = Narrow(c.arguments);
    ChildRun run = RunPhonectl(c.arguments);
    EXPECT_EQ(1u, run.exitCode) << arguments << "\n" << run.output;
    // Holds the first word of the arguments, the command: "battery --serial B2" gives "battery".
    std::string openHandle = arguments.substr(0, arguments.find(" "));
    // The commands here open their handle through different interfaces, so the function named in
    // the error depends on the command: DCAPI_OpenHandle for wallpaper and DIAPI_OpenHandle for
    // the others used in this table.
    const char* family = openHandle == "wallpaper" ? "DCAPI" : "DIAPI";
    // The code line and the simulator's line are searched for as one text, so the second must
    // follow the first directly. Rows whose text ends in "cannot be opened: " leave out the
    // system's reason after it.
    EXPECT_NE(std::string::npos,
              run.err.find(std::string(family) +
                           "_OpenHandle: SIM_E_WORLD_FILE (0x80110011) simulator: the world file could not be loaded\n"
                           "simulator: " + c.simulator))
        << arguments << "\n" << run.err;
    // The same for a script.
    ChildRun json = RunPhonectl(std::wstring(c.arguments) + L" --json");
    EXPECT_NE(std::string::npos, json.out.find("\"name\":\"SIM_E_WORLD_FILE\"")) << json.out;
    EXPECT_NE(std::string::npos, json.out.find("\"simulator_error\":")) << json.out;
  }
  ::DeleteFileW(path.c_str());
  ::RemoveDirectoryW(path.c_str());
  ::SetEnvironmentVariableA("SIMPHONE_WORLD", worldFile_.c_str());
}

// A world file whose path is far longer than MAX_PATH loads like any other.
TEST_F(PhonectlTest, AWorldFileWithALongPathLoads) {
  // Two folders share the length, because a single name may have at most 255 characters on the
  // usual Windows file systems. Here the first has 129 and the second 120.
  std::wstring folder = TempFolder() + L"phonectl_" + std::wstring(120, L'w');
  std::wstring deeper = folder + L"\\" + std::wstring(120, L'v');
  ::CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr);
  ::CreateDirectoryW((L"\\\\?\\" + deeper).c_str(), nullptr);
  const std::wstring path = deeper + L"\\long_path_world.txt";
  // Without the temporary folder the path already has 129 + 1 + 120 + 1 + 19 = 270 characters, and
  // this check keeps a later shortening of the names from quietly emptying the test of its point.
  ASSERT_GT(path.size(), 260u);
  WriteFile(path, "[phone LONG1]\nplatform = 0x2000020\nconnection = media=4\nnetwork = 3\n");
  ::SetEnvironmentVariableW(L"SIMPHONE_WORLD", path.c_str());
  // The run is kept and judged only after the clean-up, so a failed expectation cannot leave the
  // folders behind. The clean-up goes from the inside out, since RemoveDirectory takes only an
  // empty folder.
  ChildRun run = RunPhonectl(L"network --serial LONG1");
  ::SetEnvironmentVariableA("SIMPHONE_WORLD", worldFile_.c_str());
  ::DeleteFileW((L"\\\\?\\" + path).c_str());
  ::RemoveDirectoryW((L"\\\\?\\" + deeper).c_str());
  ::RemoveDirectoryW((L"\\\\?\\" + folder).c_str());
  EXPECT_EQ(0u, run.exitCode) << run.output;
  EXPECT_NE(std::string::npos, run.out.find("network level:  3")) << run.out;
}

// A wallpaper path of well over 1024 characters is passed on and read back whole.
TEST_F(PhonectlTest, LongPathsAreRecordedAndShownWhole) {
  // 12 characters of folder, 1500 of name and 4 of extension make 1516, well past a buffer of
  // 1024. The path contains no space and so needs no quotes on the command line.
  const std::wstring path = L"C:\\Pictures\\" + std::wstring(1500, L'p') + L".jpg";
  ChildRun run = RunPhonectl(L"wallpaper --serial DX100 " + path);
  EXPECT_EQ(0u, run.exitCode) << run.output;
  // The newline behind the path is part of the search, so a path cut short or followed by stray
  // characters is not found.
  EXPECT_NE(std::string::npos, run.out.find("recorded by the phone:  " + Narrow(path) + "\n")) << run.out;
}

// devices lists the simulated world's phones with what the device-management library
// reports about each; with a library that is not the simulator's it says how to name a
// phone instead.
TEST_F(PhonectlTest, DevicesListsTheSimulatedPhones) {
  // Fragments are enough here for the readable form, whose full text is compared in the test of
  // the readable output above; the JSON form is checked below for a complete phone object.
  ChildRun run = RunPhonectl(L"devices");
  EXPECT_EQ(0u, run.exitCode) << run.output;
  for (const char* shown : {"simulated phones:  2\n", "phone 1  DX100\n",
                            "  platform:              0x2000020 (DXIF phone: every service)\n",
                            "  connection, media 4:   \"USB\", (none)\n", "phone 2  Z7100\n",
                            "  platform:              0x1000001 (Z7 phone: call control and event log)\n",
                            "  connection, media 2:   \"Bluetooth\", (none)\n"}) {
    EXPECT_NE(std::string::npos, run.out.find(shown)) << "no \"" << shown << "\" in\n" << run.out;
  }
  ChildRun json = RunPhonectl(L"devices --json");
  EXPECT_EQ(0u, json.exitCode) << json.output;
  // Texts the phone does not have appear as null in JSON where the readable form prints "(none)",
  // so a script can tell them from a text that happens to read so.
  EXPECT_NE(std::string::npos,
            json.out.find("{\"index\":1,\"serial\":\"DX100\",\"platform\":\"0x2000020\",\"device_texts\":[null,null,null,null],"
                          "\"connections\":[{\"media\":4,\"text1\":\"USB\",\"text2\":null}],"
                          "\"information\":{\"texts\":[null,null,null],\"values\":[0,0]}}"))
      << json.out;

  // The registry names a device-management library with no simulator beside it.
  ASSERT_EQ(SIM_OK, Sim().install_registry("C:\\windows\\"));
  // The child reads the changed registration; this process only arranges it. Nothing between here
  // and the line that restores it ends the test early, since the checks in between are EXPECTs.
  ChildRun other = RunPhonectl(L"devices");
  EXPECT_EQ(1u, other.exitCode) << other.output;
  EXPECT_EQ("problem: listing phones is not available with this device-management library; name a phone by its "
            "serial number with --serial SN (the phone shows it in its settings; the tool of the phone's maker "
            "lists it)",
            FirstLine(other.err));
  // A null argument puts the simulator's own library back, which the tests after this one need.
  ASSERT_EQ(SIM_OK, Sim().install_registry(nullptr));
}

// phonectl --version names the tool's version and the interface version the library
// reports; without the library beside it (or on the search path) every run ends with exit
// status 3, in JSON too.
TEST_F(PhonectlTest, VersionAndAMissingLibrary) {
  ChildRun version = RunPhonectl(L"--version");
  EXPECT_EQ(0u, version.exitCode) << version.output;
  EXPECT_EQ("phonectl 10.0", FirstLine(version.out));
  EXPECT_NE(std::string::npos, version.out.find("  interface version  10\n")) << version.out;
  ChildRun versionJson = RunPhonectl(L"--version --json");
  EXPECT_EQ(0u, versionJson.exitCode) << versionJson.output;
  // A find result of 0 means that the object starts with this text, so the key order at the front
  // is checked too, while the details after it are left open.
  EXPECT_EQ(0u, versionJson.out.find("{\"command\":\"--version\",\"exit_status\":0,\"tool_version\":\"10.0\",")) << versionJson.out;
  EXPECT_NE(std::string::npos, versionJson.out.find("\"interface_version\":10}")) << versionJson.out;

  // A copy of phonectl.exe alone in a folder of its own.
  const std::wstring folder = TempFolder() + L"phonectl_alone\\";
  ::CreateDirectoryW(folder.c_str(), nullptr);
  // The program is copied without the library: PhoneAPI64.dll is deliberately not put beside it.
  const std::wstring copy = folder + L"phonectl.exe";
  // An ASSERT, since the runs below need the copy. FALSE lets it overwrite one left behind by an
  // interrupted run.
  ASSERT_TRUE(::CopyFileW(ProgramInBin(L"phonectl.exe").c_str(), copy.c_str(), FALSE));
  const struct {
    const wchar_t* arguments;
    const char* out;
    const char* err;
  } cases[] = {
      {L"info --serial DX100", "", "phonectl: PhoneAPI64.dll could not be loaded\n"},
      {L"--version", "", "phonectl: PhoneAPI64.dll could not be loaded\n"},
      {L"info --serial DX100 --json",
       "{\"command\":\"info\",\"exit_status\":3,\"error\":{\"kind\":\"library\",\"message\":\"PhoneAPI64.dll could not be "
       "loaded\"}}\n",
       ""},
  };
  // Even --version ends with 3, because the interface version it prints has to come from the
  // library. With --json the same message moves into the object and stderr stays empty.
  for (const auto& c : cases) {
    ChildRun run = RunCaptured(copy, c.arguments, folder.c_str());
    EXPECT_EQ(3u, run.exitCode) << Narrow(c.arguments) << "\n" << run.output;
    EXPECT_EQ(c.out, run.out) << Narrow(c.arguments);
    EXPECT_EQ(c.err, run.err) << Narrow(c.arguments);
  }
  // The command line is checked before the library is needed.
  ChildRun usage = RunCaptured(copy, L"info --serial", folder.c_str());
  // Status 2 rather than 3 for a line that lacks a value shows that parsing is finished before
  // loading is tried; otherwise a wrong command line would be reported as a missing library.
  EXPECT_EQ(2u, usage.exitCode) << usage.output;
  ::DeleteFileW(copy.c_str());
  ::RemoveDirectoryW(folder.c_str());
}

// Runs phonectl with SIMPHONE_WORLD naming a file of `world`, and PHONECTL_SERIAL set to
// `serial` (null: not set); both are put back afterwards.
ChildRun RunInWorld(const char* world, const wchar_t* arguments, const wchar_t* serial = nullptr) {
  // A null world writes no file and sets the variable to "none", which the callers use for a run
  // with no phone attached. A null serial removes PHONECTL_SERIAL, because SetEnvironmentVariable
  // deletes a variable when given a null value; an empty serial is passed on as it is.
  const std::wstring path = TempFolder() + L"phonectl_choice_world.txt";
  if (world) WriteFile(path, world);
  ::SetEnvironmentVariableW(L"SIMPHONE_WORLD", world ? path.c_str() : L"none");
  ::SetEnvironmentVariableW(L"PHONECTL_SERIAL", serial);
  // The child takes its environment when it starts, so both variables have to be set before this
  // line and may change after it.
  ChildRun run = RunPhonectl(arguments);
  ::SetEnvironmentVariableW(L"PHONECTL_SERIAL", nullptr);
  ::DeleteFileW(path.c_str());
  // SIMPHONE_WORLD still names the file just deleted, or "none". The calling test sets it back to
  // worldFile_ after its last run.
  return run;
}

// With a single phone in the world, a command without --serial and --phone has only one possible
// choice, and --phone 2 is already out of range.
constexpr char kOnePhone[] = "[phone SOLO1]\nplatform = 0x2000020\nconnection = media=4\nbattery = 55,0\n";

// The phone is the one --serial or --phone names, else PHONECTL_SERIAL's, else the only
// one attached; a choice that cannot be made is refused with the list of phones.
TEST_F(PhonectlTest, ChoosesThePhoneByOptionEnvironmentOrTheOnlyOne) {
  // The usage and list texts close several of the errors below; the list comes before the usage
  // line, and is left out where the conflict is between the options themselves.
  const std::string usage = "usage: phonectl battery [--serial SN] [--phone N] [--media N] [--json]\n";
  const std::string list = "  1  DX100  DXIF phone\n  2  Z7100  Z7 phone\n";
  const struct {
    // Null and empty differ here, and the loop translates them: null becomes kTestWorld, and ""
    // becomes the null that RunInWorld takes for no world.
    const char* world;     // the test world when null (DX100, Z7100); "" for none at all
    const wchar_t* serial;  // PHONECTL_SERIAL, or null
    const wchar_t* arguments;
    // Status 2 means that naming a phone differently would help; with no phone attached no command
    // line can succeed, so those rows expect 1.
    DWORD exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      {nullptr, nullptr, L"battery --phone 1", 0, "battery level:  82\nbattery state:  charging (1)\n", ""},
      {nullptr, nullptr, L"battery --phone 1 --verbose", 0,
       "phone DX100, media 4 chosen (asked for any (1))\n...", ""},
      {nullptr, nullptr, L"log --phone 2 --limit 0", 0,
       "items in the log:  2\nitems shown:       0\nread ended with:   end of log (no further item)\n"
       "time  kind  category  entry  value  text 1  text 2\n",
       ""},
      {nullptr, L"DX100", L"battery", 0, "battery level:  82\nbattery state:  charging (1)\n", ""},
      // The command line wins over the environment.
      {nullptr, L"DX100", L"info --serial Z7100", 1, "",
       "phone Z7100, media 2 chosen by the lookup (asked for any (1)), no handle opened\n..."},
      {nullptr, L"Z7100", L"battery --phone 1", 0, "battery level:  82\nbattery state:  charging (1)\n", ""},
      // An empty PHONECTL_SERIAL is not set; with two phones none is chosen.
      {nullptr, L"", L"battery", 2, "",
       "phonectl: 2 phones are attached: name one with --serial SN or --phone N (or PHONECTL_SERIAL=SN)\n" + list +
           usage},
      {nullptr, nullptr, L"battery --phone 3", 2, "",
       "phonectl: --phone: \"3\" is out of range; give 1 to the number of phones attached: 2, listed here\n" + list +
           usage},
      {nullptr, nullptr, L"battery --serial DX100 --phone 2", 2, "",
       "phonectl: --serial and --phone both name a phone: give one of them\n" + usage},
      // One phone: it needs no name.
      {kOnePhone, nullptr, L"battery", 0, "battery level:  55\nbattery state:  not charging (0)\n", ""},
      {kOnePhone, nullptr, L"battery --phone 1 --json", 0,
       "{\"command\":\"battery\",\"exit_status\":0,\"serial\":\"SOLO1\",...", ""},
      {kOnePhone, nullptr, L"battery --phone 2", 2, "",
       "phonectl: --phone: \"2\" is out of range; give 1 to the number of phones attached: 1, listed here\n"
       "  1  SOLO1  DXIF phone\n" + usage},
      // No phone at all.
      {"", nullptr, L"battery", 1, "", "phonectl: no phone is attached (\"phonectl devices\" lists none)\n"},
      {"", nullptr, L"--json battery", 1,
       "{\"command\":\"battery\",\"exit_status\":1,\"error\":{\"kind\":\"phone\",\"message\":\"no phone is attached "
       "(\\\"phonectl devices\\\" lists none)\",\"phones\":[]}}\n",
       ""},
  };
  for (const auto& c : cases) {
    const std::string arguments = Narrow(c.arguments);
    // The environment is part of what a row tests, so it is named in the failure message whenever
    // the row sets it, even to an empty text.
    SCOPED_TRACE(arguments + (c.serial ? " with PHONECTL_SERIAL=" + Narrow(c.serial) : std::string()));
    const ChildRun run = c.world == nullptr ? RunInWorld(kTestWorld, c.arguments, c.serial)
                                            : RunInWorld(*c.world ? c.world : nullptr, c.arguments, c.serial);
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    // Runs the same comparison for stdout and stderr, so here, unlike in the console table, an
    // expected stderr may also end in "...".
    for (const auto& [expected, got] : {std::pair(c.out, run.out), std::pair(c.err, run.err)}) {
      // An empty expected text falls through to the exact comparison and so demands empty output.
      if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
        EXPECT_EQ(expected.substr(0, expected.size() - 3), got.substr(0, expected.size() - 3));
      } else {
        EXPECT_EQ(expected, got);
      }
    }
  }
  // A world that cannot be loaded gives no list: the simulator's text says why.
  const std::wstring missing = TempFolder() + L"phonectl_no_such_world.txt";
  ::SetEnvironmentVariableW(L"SIMPHONE_WORLD", missing.c_str());
  // No phone is named, so phonectl has to load the world to count the phones, and the missing file
  // shows up already at that step.
  const ChildRun unlisted = RunPhonectl(L"battery");
  EXPECT_EQ(1u, unlisted.exitCode) << unlisted.output;
  // Compares up to and including "opened: ", 8 characters, because the system's reason after it
  // may vary. If that text is absent, npos + 8 wraps round to 7 and the short substring fails the
  // comparison.
  EXPECT_EQ("phonectl: the simulated phones cannot be listed: world file " + Narrow(missing) + ": cannot be opened: ",
            unlisted.err.substr(0, unlisted.err.find("opened: ") + 8));
  EXPECT_EQ("", unlisted.out);
  ::SetEnvironmentVariableA("SIMPHONE_WORLD", worldFile_.c_str());
  // With a device-management library that cannot list, a phone must be named.
  ASSERT_EQ(SIM_OK, Sim().install_registry("C:\\windows\\"));
  // The registration is restored before the result is looked at, so the later tests get the
  // simulator's library back whatever the checks say.
  const ChildRun unnamed = RunPhonectl(L"battery");
  ASSERT_EQ(SIM_OK, Sim().install_registry(nullptr));
  // Status 2, since naming a phone would be enough; the world that could not be loaded above gave
  // 1.
  EXPECT_EQ(2u, unnamed.exitCode) << unnamed.output;
  EXPECT_EQ("phonectl: no phone is named: name it with --serial SN (the registered device-management library is not "
            "the simulated one (no simphone.dll beside it))",
            FirstLine(unnamed.err));
}

// A DXIF phone's status names no call: the phone reports the one it chooses, and phonectl
// says so beside the one asked for; a Z7 phone reports the call asked for.
TEST_F(PhonectlTest, StatusNamesTheCallThePhoneChoseAndTheOneAskedFor) {
  // The phone has exactly one call, number 2 in state 3, so a question about call 4 can only be
  // answered with another call than the one asked for.
  constexpr char kWorld[] =
      "[phone DX200]\nplatform = 0x2000020\nconnection = media=4\n"
      "call = id=2 type=0 state=3 detail=0 attribute=0 numbertype=1 number=+4930111\n";
  const struct {
    const wchar_t* arguments;
    // Asked for 4, the answer shows 2 with a note. Asked for 2, the first line must end right
    // after the number, so the note appears only when the two differ. JSON gives both numbers in
    // separate fields instead of a note.
    std::string out;
  } cases[] = {
      {L"status 4",
       "call:            2 (the phone's choice: asked for 4)\ncall type:       0\nstate:           active (3)\n"
       "state detail:    none (0)\nflags:           0x00\n"
       "number 1:        +4930111 (caller's number (5), type 1, attribute 0)\nphone's status:  0x00000000\n"},
      {L"status 2", "call:            2\ncall type:       0\n..."},
      {L"status 4 --json",
       "{\"command\":\"status\",\"exit_status\":0,\"serial\":\"DX200\",\"media_requested\":1,\"media\":4,"
       "\"handle_opened\":true,\"values\":{\"call_id_requested\":4,\"call\":{\"call_id\":2,\"call_type\":0,..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.arguments));
    const ChildRun run = RunInWorld(kWorld, c.arguments);
    EXPECT_EQ(0u, run.exitCode) << run.output;
    // There is no size test here, so every row's text must have at least 3 characters; with a
    // shorter one the position would wrap round and compare would throw.
    if (c.out.compare(c.out.size() - 3, 3, "...") == 0) {
      EXPECT_EQ(c.out.substr(0, c.out.size() - 3), run.out.substr(0, c.out.size() - 3));
    } else {
      EXPECT_EQ(c.out, run.out);
    }
  }
  ::SetEnvironmentVariableA("SIMPHONE_WORLD", worldFile_.c_str());
}

// A world file saved with a byte order mark loads, and a Z7 phone whose three folders are
// empty has an empty log: no failure (exit status 0), in text and JSON.
TEST_F(PhonectlTest, AByteOrderMarkLoadsAndAnEmptyLogIsNoFailure) {
  constexpr char kWorld[] =
      "\xEF\xBB\xBF[phone Z7EMPTY]\nplatform = 0x1000001\nconnection = media=2\n"
      "[phone DXEMPTY]\nplatform = 0x2000020\nconnection = media=4\n";
  // Both phones have no log entry but say so differently: the Z7 phone through the code
  // RC_LOG_NOT_AVAILABLE, the DXIF phone through its usual end of log. The code stays visible in
  // the JSON and verbose forms, although the run counts as a success.
  const struct {
    const wchar_t* arguments;
    std::string out;
  } cases[] = {
      {L"log --serial Z7EMPTY",
       "items in the log:  0\nread ended with:   the log is empty (the phone's three folders hold no entry)\n"
       "time  kind  category  entry  value  text 1  text 2\n"},
      {L"log --serial Z7EMPTY --verbose",
       "phone Z7EMPTY, media 2 chosen (asked for any (1))\nitems in the log:  0\n"
       "read ended with:   the log is empty (the phone's three folders hold no entry)\n"
       "time  kind  category  entry  value  text 1  text 2\n"
       "ELOGAPI_ReadBegin: RC_LOG_NOT_AVAILABLE (0x80100025) the log is empty (the phone's three folders hold no "
       "entry)\n"},
      {L"log --serial Z7EMPTY --json",
       "{\"command\":\"log\",\"exit_status\":0,\"serial\":\"Z7EMPTY\",\"media_requested\":1,\"media\":2,"
       "\"handle_opened\":true,\"values\":{\"items\":0,\"read_end\":{\"code\":\"0x80100025\",\"name\":"
       "\"RC_LOG_NOT_AVAILABLE\",\"meaning\":\"the log is empty (the phone's three folders hold no entry)\"}},"
       "\"items\":[],\"result\":{\"code\":\"0x80100025\",\"name\":\"RC_LOG_NOT_AVAILABLE\",\"meaning\":\"the log "
       "is empty (the phone's three folders hold no entry)\",\"call\":\"ELOGAPI_ReadBegin\"}}\n"},
      {L"log --serial DXEMPTY",
       "items in the log:  0\nread ended with:   end of log (the phone has no further entry)\n"
       "time  kind  category  entry  value  text 1  text 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.arguments));
    const ChildRun run = RunInWorld(kWorld, c.arguments);
    // Expects 0 although the call behind the Z7 rows returned an error code: phonectl has to treat
    // that code as an empty log.
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_EQ(c.out, run.out);
    // The explanation of the empty log belongs to the answer on stdout, so nothing may appear as
    // an error.
    EXPECT_EQ("", run.err);
  }
  ::SetEnvironmentVariableA("SIMPHONE_WORLD", worldFile_.c_str());
}

}  // namespace
}  // namespace phonetest
