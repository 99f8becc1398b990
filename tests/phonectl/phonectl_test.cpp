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
  // googletest calls this once, before the first test of the suite. The order matters: the file is
  // written and closed first, then SIMPHONE_WORLD names it, so that a child started by a test
  // finds a complete world.
  static void SetUpTestSuite() {
    char folder[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, folder);
    // GetTempPathA returns the folder with its trailing backslash, so the file name is appended
    // without one.
    worldFile_ = std::string(folder) + "phonectl_test_world.txt";
    // Binary mode writes the newlines of kTestWorld as they are; text mode would turn each into a
    // carriage return and a newline.
    FILE* file = fopen(worldFile_.c_str(), "wb");
    // fputs and fclose must not be given a null stream, so a file that cannot be created ends the
    // set-up here.
    ASSERT_NE(nullptr, file);
    fputs(kTestWorld, file);
    // Closing flushes the buffered text. Until then a child could find an empty or partial file.
    fclose(file);
    ::SetEnvironmentVariableA("SIMPHONE_WORLD", worldFile_.c_str());
  }
  // The file has to last until the final test is done: tests that point SIMPHONE_WORLD elsewhere
  // set it back to this path, and the tests after them read it again.
  static void TearDownTestSuite() { ::DeleteFileA(worldFile_.c_str()); }

  // Static because the suite's set-up and tear-down are static and have no fixture object; inline
  // so that it can be defined inside the class.
  static inline std::string worldFile_;
};

// Reads the general help once and then the help of each command, so a command must be listed in
// the first and also answer --help itself.
TEST_F(PhonectlTest, HelpDescribesEveryCommandAndOption) {
  ChildRun help = RunPhonectl(L"--help");
  EXPECT_EQ(0u, help.exitCode);
  // The 17 names are written out here and not taken from the program, so a newly added command is
  // not covered until its name is added.
  for (const char* command : {"devices", "info", "platform", "battery", "network", "operator", "wallpaper", "ringtone",
                              "dial", "answer", "hangup", "control", "status", "watch", "log", "register",
                              "unregister"}) {
    // The two leading spaces tie the name to the start of an indented entry. Without them
    // "register" would be found inside "unregister" and its own entry could be absent unnoticed.
    EXPECT_NE(std::string::npos, help.output.find("  " + std::string(command))) << command;
    // A pair of pointers serves as the range, and each ASCII character is widened to one wchar_t.
    std::wstring name(command, command + strlen(command));
    ChildRun commandHelp = RunPhonectl(name + L" --help");
    EXPECT_EQ(0u, commandHelp.exitCode) << command;
    EXPECT_NE(std::string::npos, commandHelp.output.find("usage: phonectl " + std::string(command))) << command;
    EXPECT_NE(std::string::npos, commandHelp.output.find("--json")) << command;
  }
  // The space after the option is part of the searched text, so "--media N" has to be complete and
  // followed by its description; a longer value name would not match.
  for (const char* option : {"--serial SN", "--media N", "--json", "--verbose", "--help"}) {
    EXPECT_NE(std::string::npos, help.output.find("  " + std::string(option) + " ")) << option;
  }
  // The names that --media takes are the ones its help shows.
  EXPECT_NE(std::string::npos, help.output.find("connection media: any (or 1, the default), or one of 2, 4, 8, 16;"))
      << help.output;
  // watch's --seconds says what ends it sooner, and has no limit of its own.
  ChildRun watch = RunPhonectl(L"watch --help");
  // The searched text spans two lines, so it also fixes where the description wraps and how far
  // the second line is indented.
  EXPECT_NE(std::string::npos,
            watch.out.find("  --seconds N     how long to watch, in seconds (default 10); Ctrl-C or Ctrl-Break\n"
                           "                  ends it sooner\n"))
      << watch.out;
}

// Looks for fragments in stdout and stderr together, so success and failure rows can share one
// loop. Which stream a text goes to, and the exact whole output, are left to the tests further
// down.
TEST_F(PhonectlTest, RunsShowValuesCodesAndExitStatus) {
  const struct {
    const wchar_t* arguments;
    DWORD exitCode;
    // Each fragment is searched from the start of the output, so the order of the fragments is not
    // checked. Order inside a fragment is: the log row for DX100 holds both entries in one text,
    // 2026-10-03 before 2026-10-01, and fails if they are printed the other way round.
    std::vector<const char*> shown;
  } cases[] = {
      {L"info --serial DX100", 0,
       {"phone DX100, media 4 chosen (asked for 1)", "hardware address  00:1A:2B:3C:4D:5E", "Tandemy D7 Pro",
        "DIAPI_GetDeviceInfo: RC_OK (0x00000000)"}},
      {L"battery --serial DX100 --json", 0,
       {"\"media\":4", "\"battery1\":82", "\"battery2\":1", "\"name\":\"RC_OK\""}},
      {L"operator --serial DX100", 0, {"Nordlink", "operator number 1  244"}},
      {L"network --serial DX100 --media 4", 0, {"network level  4"}},
      {L"platform --serial DX100", 0, {"platform value 3", "1024"}},
      {L"wallpaper --serial DX100 C:\\Pictures\\fjord.jpg", 0,
       {"recorded by the phone  C:\\Pictures\\fjord.jpg", "DCAPI_SetWallpaper: RC_OK"}},
      {L"ringtone --serial DX100 3 tones\\bell.mid", 0, {"recorded by the phone  tones\\bell.mid"}},
      {L"info --serial Z7100", 1,
       {"phone Z7100, media 2 chosen by the lookup (asked for 1), no handle opened",
        "DIAPI_OpenHandle: RC_DEVICE_NOT_SUPPORTED (0x80100023)"}},
      {L"info --serial Z7100 --json", 1, {"\"code\":\"0x80100023\"", "\"media\":2,\"handle_opened\":false"}},
      {L"ringtone --serial DX100 7 tone.mid", 1, {"RC_INVALID_PARAMETER (0x80100013)"}},
      {L"network --serial DX100 --media 8", 1, {"RC_NO_SUCH_CONNECTION (0x80200001)"}},
      {L"battery --serial NOSUCHPHONE", 1, {"media 1 asked for, no handle opened", "SIM_E_UNKNOWN_PHONE (0x80110004)"}},
      // The log newest first (the DXIF phone delivers it oldest first), n/a and - for what
      // the phone did not supply, the code that ended the read.
      {L"log --serial DX100", 0,
       {"items in the log  2", "read ended with   end of log (the phone has no further entry)\n",
        "time                 kind  category  entry  value  text 1       text 2\n"
        "  2026-10-03 18:45:09  1     2         32     65     +4930777002  Ada Brandt\n"
        "  2026-10-01 07:30:00  2     1         31     n/a    +4930777001  -\n",
        "ELOGAPI_ReadBegin: RC_OK"}},
      {L"log --serial Z7100 --limit 1 --json", 0,
       {"\"values\":{\"items\":2,\"shown\":1,\"read_end\":{\"code\":\"0x80300000\",\"name\":\"RC_NO_MORE_ITEMS\","
        "\"meaning\":\"end of log (no further item)\"}}",
        "\"items\":[{\"time\":\"2026-10-02 09:00:00\",\"kind\":1,\"category\":1,\"entry\":42,\"value\":null,"
        "\"data1\":null,\"data2\":null,\"extra\":0,\"text1\":null,\"text2\":\"+4930999000\"}]"}},
      {L"log --serial NOSUCHPHONE", 1, {"ELOGAPI_OpenHandle: SIM_E_UNKNOWN_PHONE"}},
      {L"register", 0, {"DIAPI64    ", "PhoneAPI64.dll", "DllRegisterServer: RC_OK"}},
      {L"unregister --json", 0, {"\"CCAPI64\":null", "\"call\":\"DllUnregisterServer\""}},
      {L"battery", 2, {"--serial SN is required"}},
      {L"ringtone --serial DX100 loud tone.mid", 2, {"KIND: \"loud\" is not a number"}},
      {L"fax --serial DX100", 2, {"unknown command"}},
  };
  for (const auto& c : cases) {
    std::string arguments = Narrow(c.arguments);
    ChildRun run = RunPhonectl(c.arguments);
    // Of the statuses in the table, 1 comes from a run that got as far as the library and failed
    // there, 2 from a command line refused before that, such as "battery" without a serial number.
    EXPECT_EQ(c.exitCode, run.exitCode) << arguments << "\n" << run.output;
    for (const char* text : c.shown) {
      // The message prints the missing fragment and the full output, since one row may look for
      // several.
      EXPECT_NE(std::string::npos, run.output.find(text)) << arguments << ": no \"" << text << "\" in\n" << run.output;
    }
  }
}

// Command lines the parser refuses: exit status 2, nothing on stdout, the message and the
// usage line on stderr. Each row names what is wrong in the words of the message.
TEST_F(PhonectlTest, RefusesBadCommandLinesByName) {
  // The number rows sit on the edge of a 32-bit value: 4294967295 is the largest accepted, and
  // 4294967296 is refused in decimal and as 0x100000000, which is the same number. "-1" is taken
  // as a value and called negative, while "--media" after --serial is recognised as an option and
  // reported as a missing value.
  const struct {
    const wchar_t* arguments;
    const char* message;  // the first line on stderr
  } cases[] = {
      {L"battery --serial DX100 --media -1", "phonectl: --media: \"-1\" is negative; give 0 to 4294967295"},
      {L"battery --serial DX100 --media 4294967296",
       "phonectl: --media: \"4294967296\" is out of range; give 0 to 4294967295"},
      {L"battery --serial DX100 --media 0x100000000",
       "phonectl: --media: \"0x100000000\" is out of range; give 0 to 4294967295"},
      {L"battery --serial DX100 --media 010",
       "phonectl: --media: \"010\" has a leading zero; write it in decimal without one, or in hexadecimal after 0x"},
      {L"battery --serial DX100 --media 0x",
       "phonectl: --media: \"0x\" is neither a number (decimal, or hexadecimal after 0x) nor \"any\""},
      {L"battery --serial DX100 --media 4k", "phonectl: --media: \"4k\" is neither a number (decimal, or hexadecimal after 0x) nor \"any\""},
      {L"battery --serial DX100 --media +4", "phonectl: --media: \"+4\" is neither a number (decimal, or hexadecimal after 0x) nor \"any\""},
      {L"battery --serial DX100 --media \"\"",
       "phonectl: --media: \"\" is neither a number (decimal, or hexadecimal after 0x) nor \"any\""},
      {L"battery --serial DX100 --media fast",
       "phonectl: --media: \"fast\" is neither a number (decimal, or hexadecimal after 0x) nor \"any\""},
      {L"battery --serial DX100 --media", "phonectl: --media needs a value (N)"},
      {L"ringtone --serial DX100 -1 tone.mid", "phonectl: KIND: \"-1\" is negative; give 0 to 4294967295"},
      {L"ringtone --serial DX100 0x1g tone.mid",
       "phonectl: KIND: \"0x1g\" is not a number (decimal, or hexadecimal after 0x)"},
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
      {L"info", "phonectl: --serial SN is required"},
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
      // The common flags may come before the command, and only they.
      {L"--verbose --serial DX100 battery", "phonectl: unknown option \"--serial\""},
      {L"--verbose battery --verbose --serial DX100", "phonectl: --verbose is given more than once"},
      {L"--verbose", "phonectl: talk to a phone through PhoneAPI64.dll"},
  };
  for (const auto& c : cases) {
    std::string arguments = Narrow(c.arguments);
    ChildRun run = RunPhonectl(c.arguments);
    // The unsigned 2u matches the type of the exit code, a DWORD, and avoids a signed comparison.
    // The last row, --verbose with no command, prints the general help text but still counts as a
    // refused command line.
    EXPECT_EQ(2u, run.exitCode) << arguments << "\n" << run.output;
    // Only the first line is compared, so the usage text below it can change without touching this
    // table.
    EXPECT_EQ(c.message, FirstLine(run.err)) << arguments;
    // A script that reads stdout must not mistake a message for a result, so refused command lines
    // leave it empty.
    EXPECT_EQ("", run.out) << arguments;
  }
}

// Values the parser accepts in each of its spellings reach the library as that number.
TEST_F(PhonectlTest, AcceptsEverySpellingOfAValue) {
  // 4, 0x4 and 0X04 all have to arrive as 4: a zero after the 0x prefix is accepted, while the
  // decimal 010 is refused in the test above. "any" arrives as 1, hence "asked for 1" with medium
  // 4 chosen. After "--" even --odd.jpg is an operand; -5.jpg is one without it.
  const struct {
    const wchar_t* arguments;
    const char* shown;
  } cases[] = {
      {L"network --serial=DX100 --media=4", "phone DX100, media 4 chosen (asked for 4)"},
      {L"network --media 0x4 --serial DX100", "phone DX100, media 4 chosen (asked for 4)"},
      {L"network --serial DX100 --media 0X04", "phone DX100, media 4 chosen (asked for 4)"},
      {L"ringtone --serial DX100 0x3 tone.mid", "tone kind              3"},
      {L"wallpaper --serial DX100 -- --odd.jpg", "recorded by the phone  --odd.jpg"},
      {L"wallpaper --serial DX100 -5.jpg", "recorded by the phone  -5.jpg"},
      // --media takes the name its help shows, in any case.
      {L"network --serial DX100 --media any", "phone DX100, media 4 chosen (asked for 1)"},
      {L"network --serial DX100 --media=ANY", "phone DX100, media 4 chosen (asked for 1)"},
      {L"--verbose network --serial DX100", "phone DX100, media 4 chosen (asked for 1)"},
  };
  for (const auto& c : cases) {
    std::string arguments = Narrow(c.arguments);
    ChildRun run = RunPhonectl(c.arguments);
    EXPECT_EQ(0u, run.exitCode) << arguments << "\n" << run.output;
    // Searches stdout alone, so a value echoed in an error message cannot satisfy the row.
    EXPECT_NE(std::string::npos, run.out.find(c.shown)) << arguments << ": no \"" << c.shown << "\" in\n" << run.out;
    EXPECT_EQ("", run.err) << arguments;
  }
  // A kind the library refuses is shown as given, not as "not available".
  ChildRun refused = RunPhonectl(L"ringtone --serial DX100 0xFFFFFFFF tone.mid");
  // 0xFFFFFFFF is the largest value the parser lets through, so the refusal comes from the library
  // and the exit status is 1, not the 2 of a refused command line.
  EXPECT_EQ(1u, refused.exitCode) << refused.output;
  // The value is shown in decimal although it was given in hexadecimal. The gap before it is
  // narrower than in the 0x3 row above, so the text found there cannot be reused with another
  // number.
  EXPECT_NE(std::string::npos, refused.out.find("tone kind     4294967295")) << refused.out;
  EXPECT_EQ("DCAPI_SetRingingtone: RC_INVALID_PARAMETER (0x80100013) "
            "an argument value is wrong (empty text, value out of range, wrong record size)",
            FirstLine(refused.err));
}

// With --json every run prints exactly one JSON object on stdout, with its exit status,
// and nothing on stderr: usage errors, failures and successes alike.
TEST_F(PhonectlTest, JsonGivesOneObjectForEveryRun) {
  // The first row asks for two things at once: --json may not serve as the serial number, yet it
  // still selects JSON for the error that says so. "command" repeats the word as typed, even when
  // it is unknown or an option such as "-h", and is null when there is none.
  const struct {
    const wchar_t* arguments;
    // Asking for help succeeds with 0 in each form. An operand too many makes it a usage error
    // with 2, and the object then names "help" as the command, where "help battery" alone names
    // "battery".
    DWORD exitCode;
    const char* out;  // the whole of stdout, or the start of it when it ends in "..."
  } cases[] = {
      {L"info --serial --json",
       2,
       "{\"command\":\"info\",\"exit_status\":2,\"error\":{\"kind\":\"usage\",\"message\":\"--serial needs a value "
       "(SN), not the option \\\"--json\\\" (write --serial=VALUE for a value that starts with -)\"}}\n"},
      {L"nosuch --json", 2,
       "{\"command\":\"nosuch\",\"exit_status\":2,\"error\":{\"kind\":\"usage\",\"message\":\"unknown command "
       "\\\"nosuch\\\"\"}}\n"},
      {L"battery --json --media 3 --serial DX100", 1,
       "{\"command\":\"battery\",\"exit_status\":1,\"serial\":\"DX100\",\"media_requested\":3,..."},
      {L"battery --json --serial DX100", 0, "{\"command\":\"battery\",\"exit_status\":0,..."},
      // --json before the command.
      {L"--json battery --serial DX100", 0,
       "{\"command\":\"battery\",\"exit_status\":0,\"serial\":\"DX100\",\"media_requested\":1,\"media\":4,"
       "\"handle_opened\":true,\"values\":{\"battery1\":82,\"battery2\":1},\"result\":{\"code\":\"0x00000000\","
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
       "{\"command\":\"battery\",\"exit_status\":0,\"help\":{\"usage\":\"phonectl battery --serial SN [--media N] "
       "[--json]\",\"summary\":\"the phone's two battery values\",\"text\":\"Reads the phone's two battery values "
       "(DIAPI_GetBatteryInfo); a value the phone did not\\nsupply shows as not available.\\n\",\"operands\":[],"
       "\"options\":[{\"name\":\"--serial\",\"value\":\"SN\",\"required\":true,\"help\":\"serial number of the phone "
       "(required); \\\"phonectl devices\\\" lists them\"},{\"name\":\"--media\",\"value\":\"N\",\"required\":false,"
       "\"help\":\"connection media: any (or 1, the default), or one of 2, 4, 8, 16; any takes the phone's first "
       "connection of media 16, else 2, else 4, else 8; the media the library chose is shown\"},{\"name\":\"--json\","
       "\"value\":null,\"required\":false,\"help\":\"print one JSON object on stdout instead of readable lines\"},"
       "{\"name\":\"--verbose\",\"value\":null,\"required\":false,\"help\":\"also name the internal functions behind "
       "results\"},{\"name\":\"--help\",\"value\":null,\"required\":false,\"help\":\"show this help (also -h)\"}]}}\n"},
      {L"battery --help --json", 0, "{\"command\":\"battery\",\"exit_status\":0,\"help\":{\"usage\":\"phonectl battery ..."},
      {L"--json battery --help", 0, "{\"command\":\"battery\",\"exit_status\":0,\"help\":{\"usage\":\"phonectl battery ..."},
      {L"--json ringtone -h", 0,
       "{\"command\":\"ringtone\",\"exit_status\":0,\"help\":{\"usage\":\"phonectl ringtone --serial SN [--media N] "
       "KIND PATH [--json]\",..."},
      {L"help battery extra --json", 2,
       "{\"command\":\"help\",\"exit_status\":2,\"error\":{\"kind\":\"usage\",\"message\":\"unexpected operand "
       "\\\"extra\\\"\"}}\n"},
  };
  for (const auto& c : cases) {
    std::string arguments = Narrow(c.arguments);
    ChildRun run = RunPhonectl(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << arguments << "\n" << run.output;
    // The syntax check does not depend on the expected text. For rows that end in "..." it is what
    // covers the rest of the output, which is not compared with anything.
    EXPECT_TRUE(IsOneJsonObject(run.out)) << arguments << "\n" << run.out;
    // A copy, because the ending is cut off below.
    std::string expected = c.out;
    // The size test comes first because size() is unsigned: for a text shorter than three
    // characters the subtraction would wrap round to a huge position and compare would throw.
    if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
      // What remains is the literal start. "{\"command\":\"info\",..." would leave the text up to
      // and including the comma.
      expected.resize(expected.size() - 3);
      // substr gives back what there is when the output is shorter than the expected start, so a
      // cut-off run fails the comparison and does not throw.
      EXPECT_EQ(expected, run.out.substr(0, expected.size())) << arguments;
      // One newline means one printed line. Line breaks inside the help texts are escaped as a
      // backslash and an n within the JSON strings, so they do not count. Rows compared whole have
      // the closing newline in their expected text.
      EXPECT_EQ(1, std::count(run.out.begin(), run.out.end(), '\n')) << arguments << "\n" << run.out;
    } else {
      EXPECT_EQ(expected, run.out) << arguments;
    }
    // Holds for the failing rows too: in JSON form the error is a member of the object on stdout.
    EXPECT_EQ("", run.err) << arguments;
  }
}

// What a person reads is named in words, exactly: a DXIF phone's "no call" status and the
// end of its log, the Z7 phone's end of log, an unknown serial number with the command
// that lists the phones, and no internal function name unless --verbose asks for it.
TEST_F(PhonectlTest, ReadableOutputSaysWhatValuesMean) {
  // The folder is known only at run time, so this line is put together here and not written into
  // the table.
  const std::string library = "  device-management library  " + SimFolder() + "QenAPI64.dll\n";
  // Kept apart because two rows share it. With --verbose the list must stay the same and gain one
  // result line at its end.
  const std::string phones =
      "  simulated phones           2\n"
      "  (texts and values in the order the device-management library gives them; their meaning is the phone's)\n"
      "phone DX100\n"
      "  platform             0x2000020 (DXIF phone: every service)\n"
      "  device texts         (none), (none), (none), (none)\n"
      "  connection, media 4  \"USB\", (none)\n"
      "  general information  (none), (none), (none); values 0, 0\n"
      "phone Z7100\n"
      "  platform             0x1000001 (Z7 phone: call control and event log)\n"
      "  device texts         (none), (none), (none), (none)\n"
      "  connection, media 2  \"Bluetooth\", (none)\n"
      "  general information  (none), (none), (none); values 0, 0\n";
  // Both streams are compared whole, spaces included. Column widths follow the content: the log
  // with one entry pads "time" to the width of a date, while the log with --limit 0 has no rows
  // and sets its headings two spaces apart.
  const struct {
    const wchar_t* arguments;
    // The code that ends the log does not decide the exit status. DX100 ends with 0x80100010 and
    // Z7100 with 0x80300000; both are shown as the end of the log, and the run returns 0 because
    // ELOGAPI_ReadBegin succeeded.
    DWORD exitCode;
    // std::string and not const char*, since the rows for devices are joined from the pieces
    // above.
    std::string out;
    std::string err;
  } cases[] = {
      {L"status --serial DX100 1", 0,
       "phone DX100, media 4 chosen (asked for 1)\n"
       "  call  no call (the phone reports none)\n"
       "CCAPI_GetCallStatus: RC_OK (0x00000000) success\n",
       ""},
      {L"status --serial DX100 1 --json", 0,
       "{\"command\":\"status\",\"exit_status\":0,\"serial\":\"DX100\",\"media_requested\":1,\"media\":4,"
       "\"handle_opened\":true,\"values\":{\"call\":null},\"result\":{\"code\":\"0x00000000\",\"name\":\"RC_OK\","
       "\"meaning\":\"success\",\"call\":\"CCAPI_GetCallStatus\"}}\n",
       ""},
      {L"log --serial DX100 --limit 1", 0,
       "phone DX100, media 4 chosen (asked for 1)\n"
       "  items in the log  2\n"
       "  items shown       1\n"
       "  read ended with   end of log (the phone has no further entry)\n"
       "  time                 kind  category  entry  value  text 1       text 2\n"
       "  2026-10-03 18:45:09  1     2         32     65     +4930777002  Ada Brandt\n"
       "ELOGAPI_ReadBegin: RC_OK (0x00000000) success\n",
       ""},
      {L"log --serial DX100 --limit 0 --json", 0,
       "{\"command\":\"log\",\"exit_status\":0,\"serial\":\"DX100\",\"media_requested\":1,\"media\":4,"
       "\"handle_opened\":true,\"values\":{\"items\":2,\"shown\":0,\"read_end\":{\"code\":\"0x80100010\","
       "\"name\":\"RC_UNEXPECTED_EXCEPTION\",\"meaning\":\"end of log (the phone has no further entry)\"}},"
       "\"items\":[],\"result\":{\"code\":\"0x00000000\",\"name\":\"RC_OK\",\"meaning\":\"success\","
       "\"call\":\"ELOGAPI_ReadBegin\"}}\n",
       ""},
      {L"log --serial Z7100 --limit 0", 0,
       "phone Z7100, media 2 chosen (asked for 1)\n"
       "  items in the log  2\n"
       "  items shown       0\n"
       "  read ended with   end of log (no further item)\n"
       "  time  kind  category  entry  value  text 1  text 2\n"
       "ELOGAPI_ReadBegin: RC_OK (0x00000000) success\n",
       ""},
      {L"battery --serial NOSUCHPHONE", 1, "phone NOSUCHPHONE, media 1 asked for, no handle opened\n",
       "DIAPI_OpenHandle: SIM_E_UNKNOWN_PHONE (0x80110004) simulator: no phone with that serial number\n"
       "hint: \"phonectl devices\" lists the phones that can be named with --serial\n"},
      {L"--json log --serial NOSUCHPHONE", 1,
       "{\"command\":\"log\",\"exit_status\":1,\"serial\":\"NOSUCHPHONE\",\"media_requested\":1,\"media\":1,"
       "\"handle_opened\":false,\"values\":{},\"result\":{\"code\":\"0x80110004\",\"name\":\"SIM_E_UNKNOWN_PHONE\","
       "\"meaning\":\"simulator: no phone with that serial number\",\"call\":\"ELOGAPI_OpenHandle\"},"
       "\"hint\":\"\\\"phonectl devices\\\" lists the phones that can be named with --serial\"}\n",
       ""},
      {L"devices", 0, library + phones, ""},
      {L"devices --verbose", 0, library + phones + "sim_phone_serial: RC_OK (0x00000000) success\n", ""},
  };
  for (const auto& c : cases) {
    std::string arguments = Narrow(c.arguments);
    ChildRun run = RunPhonectl(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << arguments << "\n" << run.output;
    EXPECT_EQ(c.out, run.out) << arguments;
    // In readable form the hint follows the error on stderr; in JSON it is a member of the object,
    // so that row expects an empty stderr.
    EXPECT_EQ(c.err, run.err) << arguments;
  }
  // Without --verbose a script is not told the internal function either.
  ChildRun json = RunPhonectl(L"devices --json");
  // The name searched for is the one the --verbose row above prints, so renaming the function
  // means changing both places; otherwise this check would pass without looking for anything real.
  EXPECT_EQ(std::string::npos, json.out.find("sim_phone_serial")) << json.out;
  // The searched text ends in two braces and the newline: "meaning" has to be the last member of
  // "result", which leaves no room for a "call" member.
  EXPECT_NE(std::string::npos,
            json.out.find(",\"result\":{\"code\":\"0x00000000\",\"name\":\"RC_OK\",\"meaning\":\"success\"}}\n"))
      << json.out;
}

// Writes text to path (UTF-16 path of any length).
void WriteFile(const std::wstring& path, const std::string& text) {
  // MAX_PATH is 260 and includes the terminating null, so 259 characters still fit and 260 need
  // the prefix. With the prefix Windows takes the path literally, so it must be absolute and
  // written with backslashes.
  std::wstring opened = path.size() >= MAX_PATH ? L"\\\\?\\" + path : path;
  // CREATE_ALWAYS empties a file left from before. The share mode 0 lets no other process open the
  // file while this handle exists, so it has to be closed before a child is started.
  HANDLE file = ::CreateFileW(opened.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // A fatal assertion leaves just this function: the failure is recorded, but the calling test
  // carries on. The macro also requires the function to return void.
  ASSERT_NE(INVALID_HANDLE_VALUE, file) << Narrow(path);
  // The API call below needs somewhere to put the count because no OVERLAPPED is passed. Its
  // leading :: is required too: within this namespace the plain name means the function being
  // defined here.
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(file);
}

// The temporary folder, with its trailing backslash.
std::wstring TempFolder() {
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  // The string is built up to the terminating null, so the unused rest of the buffer is not part
  // of it.
  return folder;
}

// A world that cannot be loaded fails the run (exit status 1) with the simulator's own
// code, and phonectl shows the simulator's text: the file, the line and what is wrong.
TEST_F(PhonectlTest, BrokenWorldFilesFailLoudlyWithFileAndLine) {
  // One path serves each row in turn, so the loop has to remove what the row before left there, be
  // it a file or a folder.
  const std::wstring path = TempFolder() + L"phonectl_broken_world.txt";
  const std::string shownPath = Narrow(path);
  // A marker recognised by its address and not by its text. Rows have to use this array; a literal
  // with the same words would be written to the file as a world.
  static const char kAFolder[] = "(a folder of that name)";
  const struct {
    const char* world;  // null: the file does not exist; kAFolder: a folder stands there
    const wchar_t* arguments;
    // Searched for as a part of stderr, so a row may stop early. The one for the absent file ends
    // after "cannot be opened: " and leaves the reason that follows unchecked.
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
  for (const auto& c : cases) {
    ::DeleteFileW(path.c_str());
    ::RemoveDirectoryW(path.c_str());
    // Compares pointers, and has to come before the next test, which would take the marker for the
    // text of a world.
    if (c.world == kAFolder) {
      ASSERT_TRUE(::CreateDirectoryW(path.c_str(), nullptr));
    } else if (c.world) {
      // With a null world neither branch runs, and the removals above make sure that nothing
      // stands at the path.
      WriteFile(path, c.world);
    }
    ::SetEnvironmentVariableW(L"SIMPHONE_WORLD", path.c_str());
    std::string arguments = Narrow(c.arguments);
    ChildRun run = RunPhonectl(c.arguments);
    EXPECT_EQ(1u, run.exitCode) << arguments << "\n" << run.output;
    // Holds the command, the text up to the first space: "wallpaper --serial DX100 a.jpg" gives
    // "wallpaper".
    std::string openHandle = arguments.substr(0, arguments.find(" "));
    // The prefix of the function that opens the handle depends on the command. These two cover the
    // commands in the table; a row for log would need ELOGAPI, as the unknown-phone rows above
    // show.
    const char* family = openHandle == "wallpaper" ? "DCAPI" : "DIAPI";
    // The library's error and the simulator's text are searched for as one piece, so they must be
    // printed one directly after the other and in this order.
    EXPECT_NE(std::string::npos,
              run.err.find(std::string(family) +
                           "_OpenHandle: SIM_E_WORLD_FILE (0x80110011) simulator: the world file could not be loaded\n"
                           "simulator: " + c.simulator))
        << arguments << "\n" << run.err;
    // The same for a script.
    ChildRun json = RunPhonectl(std::wstring(c.arguments) + L" --json");
    // In JSON the code is looked for by name, and the simulator's text by the presence of its
    // member; its wording has been checked in the readable run.
    EXPECT_NE(std::string::npos, json.out.find("\"name\":\"SIM_E_WORLD_FILE\"")) << json.out;
    EXPECT_NE(std::string::npos, json.out.find("\"simulator_error\":")) << json.out;
  }
  ::DeleteFileW(path.c_str());
  ::RemoveDirectoryW(path.c_str());
  ::SetEnvironmentVariableA("SIMPHONE_WORLD", worldFile_.c_str());
}

// A world file whose path is far longer than MAX_PATH loads like any other.
TEST_F(PhonectlTest, AWorldFileWithALongPathLoads) {
  // The lengths are chosen so that the limit is passed wherever the temporary folder is: 9 + 120
  // characters here, 1 + 120 for the inner folder and 20 for the backslash and file name make 270
  // without it. Each single name stays below the 255 characters that a file system such as NTFS
  // allows.
  std::wstring folder = TempFolder() + L"phonectl_" + std::wstring(120, L'w');
  // Lies inside the first folder, so it is created second and removed first: RemoveDirectoryW
  // fails on a folder that is not empty.
  std::wstring deeper = folder + L"\\" + std::wstring(120, L'v');
  ::CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr);
  ::CreateDirectoryW((L"\\\\?\\" + deeper).c_str(), nullptr);
  const std::wstring path = deeper + L"\\long_path_world.txt";
  // Guards the purpose of the test: with shorter names it would pass without trying a long path.
  // It is fatal, so nothing is written in that case.
  ASSERT_GT(path.size(), 260u);
  // The helper adds the long-path prefix itself. The environment variable gets the path without
  // it, so opening the long path is left to the child.
  WriteFile(path, "[phone LONG1]\nplatform = 0x2000020\nconnection = media=4\nnetwork = 3\n");
  ::SetEnvironmentVariableW(L"SIMPHONE_WORLD", path.c_str());
  // The child reads the variable when it runs, so the old world is put back and the files are
  // removed after this call, and the results are checked last.
  ChildRun run = RunPhonectl(L"network --serial LONG1");
  ::SetEnvironmentVariableA("SIMPHONE_WORLD", worldFile_.c_str());
  ::DeleteFileW((L"\\\\?\\" + path).c_str());
  ::RemoveDirectoryW((L"\\\\?\\" + deeper).c_str());
  ::RemoveDirectoryW((L"\\\\?\\" + folder).c_str());
  EXPECT_EQ(0u, run.exitCode) << run.output;
  EXPECT_NE(std::string::npos, run.out.find("network level  3")) << run.out;
}

// A wallpaper path of well over 1024 characters is passed on and read back whole.
TEST_F(PhonectlTest, LongPathsAreRecordedAndShownWhole) {
  // 12 characters for the folder, 1500 for the name and 4 for the extension make 1516. The path is
  // not created on disk; it is just handed over and read back.
  const std::wstring path = L"C:\\Pictures\\" + std::wstring(1500, L'p') + L".jpg";
  ChildRun run = RunPhonectl(L"wallpaper --serial DX100 " + path);
  EXPECT_EQ(0u, run.exitCode) << run.output;
  // The label before the path and the newline after it make the match exact at both ends, so a
  // path cut short or with something added is not found.
  EXPECT_NE(std::string::npos, run.out.find("recorded by the phone  " + Narrow(path) + "\n")) << run.out;
}

// devices lists the simulated world's phones with what the device-management library
// reports about each; with a library that is not the simulator's it says how to name a
// phone instead.
TEST_F(PhonectlTest, DevicesListsTheSimulatedPhones) {
  ChildRun run = RunPhonectl(L"devices");
  EXPECT_EQ(0u, run.exitCode) << run.output;
  // Just the lines that identify the phones and their connections are looked for here; the test of
  // the readable output compares the same list whole.
  for (const char* shown : {"simulated phones           2\n", "phone DX100\n",
                            "  platform             0x2000020 (DXIF phone: every service)\n",
                            "  connection, media 4  \"USB\", (none)\n", "phone Z7100\n",
                            "  platform             0x1000001 (Z7 phone: call control and event log)\n",
                            "  connection, media 2  \"Bluetooth\", (none)\n"}) {
    EXPECT_NE(std::string::npos, run.out.find(shown)) << "no \"" << shown << "\" in\n" << run.out;
  }
  ChildRun json = RunPhonectl(L"devices --json");
  EXPECT_EQ(0u, json.exitCode) << json.output;
  // What the readable list shows as "(none)" is null here. The platform stays a text in
  // hexadecimal, while the media and the two values are plain numbers.
  EXPECT_NE(std::string::npos,
            json.out.find("{\"serial\":\"DX100\",\"platform\":\"0x2000020\",\"device_texts\":[null,null,null,null],"
                          "\"connections\":[{\"media\":4,\"text1\":\"USB\",\"text2\":null}],"
                          "\"information\":{\"texts\":[null,null,null],\"values\":[0,0]}}"))
      << json.out;

  // The registry names a device-management library with no simulator beside it.
  ASSERT_EQ(SIM_OK, Sim().install_registry("C:\\windows\\"));
  ChildRun other = RunPhonectl(L"devices");
  // Listing is impossible here but the command line was correct, so the status is 1 and not 2.
  EXPECT_EQ(1u, other.exitCode) << other.output;
  EXPECT_EQ("problem: listing phones is not available with this device-management library; name a phone by its "
            "serial number with --serial SN (the phone shows it in its settings; the tool of the phone's maker "
            "lists it)",
            FirstLine(other.err));
  ASSERT_EQ(SIM_OK, Sim().install_registry(nullptr));
}

// phonectl --version names the tool's version and the interface version the library
// reports; without the library beside it (or on the search path) every run ends with exit
// status 3, in JSON too.
TEST_F(PhonectlTest, VersionAndAMissingLibrary) {
  ChildRun version = RunPhonectl(L"--version");
  EXPECT_EQ(0u, version.exitCode) << version.output;
  // The version stands alone on the first line, with nothing after the number; the interface
  // version is looked for in the text below it.
  EXPECT_EQ("phonectl 10.0", FirstLine(version.out));
  EXPECT_NE(std::string::npos, version.out.find("  interface version  10\n")) << version.out;
  ChildRun versionJson = RunPhonectl(L"--version --json");
  EXPECT_EQ(0u, versionJson.exitCode) << versionJson.output;
  // A find result of 0 means that the output starts with this text, where a comparison with npos
  // would accept it anywhere.
  EXPECT_EQ(0u, versionJson.out.find("{\"command\":\"--version\",\"exit_status\":0,\"tool_version\":\"10.0\",")) << versionJson.out;
  // The closing brace right after the 10 makes sure that the number ends there and is not the
  // start of a longer one such as 100.
  EXPECT_NE(std::string::npos, versionJson.out.find("\"interface_version\":10}")) << versionJson.out;

  // A copy of phonectl.exe alone in a folder of its own.
  const std::wstring folder = TempFolder() + L"phonectl_alone\\";
  ::CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring copy = folder + L"phonectl.exe";
  // FALSE allows an existing file to be overwritten, so a copy left by an interrupted run does no
  // harm. The check is fatal because the runs below need the copy.
  ASSERT_TRUE(::CopyFileW(ProgramInBin(L"phonectl.exe").c_str(), copy.c_str(), FALSE));
  // The same failure goes to stderr as a sentence and, with --json, to stdout as an object of kind
  // "library" with stderr empty. --version fails as well, because it asks the library for the
  // interface version.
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
  for (const auto& c : cases) {
    // Calls RunCaptured directly: RunPhonectl could start the copy but has no parameter for the
    // folder that is passed here as the third argument.
    ChildRun run = RunCaptured(copy, c.arguments, folder.c_str());
    // 3 is kept for a library that cannot be loaded, so a script can tell it from a failed call
    // (1) and a wrong command line (2).
    EXPECT_EQ(3u, run.exitCode) << Narrow(c.arguments) << "\n" << run.output;
    EXPECT_EQ(c.out, run.out) << Narrow(c.arguments);
    EXPECT_EQ(c.err, run.err) << Narrow(c.arguments);
  }
  // The command line is checked before the library is needed.
  ChildRun usage = RunCaptured(copy, L"info --serial", folder.c_str());
  // --serial lacks its value, and the status is 2 although the library is absent here as well. If
  // the library were loaded first, this run would end with 3.
  EXPECT_EQ(2u, usage.exitCode) << usage.output;
  ::DeleteFileW(copy.c_str());
  ::RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace phonetest
