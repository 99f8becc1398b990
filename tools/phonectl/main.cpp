// phonectl: a command-line client of PhoneAPI64.dll. It loads the library like any
// client, calls its exports, and prints what the phone answered, for a person or (with
// --json) for a script. Exit status 0 only when the operation succeeded.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "command_table.h"
#include "help_text.h"
#include "line_ends.h"
#include "phone_choice.h"
#include "phone_library.h"
#include "report.h"

namespace phonectl {
namespace {

// A run of the program itself rather than of one command: its name and what it does with
// the words after the name (the leading flags included).
struct ProgramRun {
  const char* names[3];  // the words that ask for it; null-padded
  int (*run)(const std::string& name, const std::vector<std::wstring>& rest, bool json);
};

// Whether `word` appears among the options of args (before any "--").
bool HasOptionWord(const std::vector<std::wstring>& args, const wchar_t* word, const wchar_t* alias = nullptr) {
  for (const std::wstring& arg : args) {
    if (arg == L"--") break;
    if (arg == word || (alias && arg == alias)) return true;
  }
  return false;
}

// Reports a run that failed before or instead of the command's report: readable on
// stderr, or one JSON object on stdout. `lines` follow the message in the readable form
// (the phones to choose from), and `jsonExtra` adds the same to the JSON error object.
int Failure(int status, const char* kind, const std::string& message, const Command* command,
            const std::string& commandName, bool json, const std::string& lines = std::string(),
            const std::string& jsonExtra = std::string()) {
  if (json) {
    PrintJsonFailure(stdout, commandName, status, kind, message, jsonExtra);
    return status;
  }
  std::fprintf(stderr, "phonectl: %s\n%s", message.c_str(), lines.c_str());
  if (status == kExitUsage) {
    if (command) {
      PrintUsageLine(stderr, *command);
    } else {
      std::fprintf(stderr, "run \"phonectl --help\" for the list of commands\n");
    }
  }
  std::fflush(stderr);
  return status;
}

// The first word of rest that is not a leading flag, or null.
const std::wstring* FirstOperand(const std::vector<std::wstring>& rest) {
  for (const std::wstring& word : rest) {
    if (!IsLeadingFlag(word)) return &word;
  }
  return nullptr;
}

// phonectl --help / help [COMMAND]: the list of commands, or one command's help.
int RunHelp(const std::string& name, const std::vector<std::wstring>& rest, bool json) {
  std::vector<const std::wstring*> operands;
  for (const std::wstring& word : rest) {
    if (!IsLeadingFlag(word)) operands.push_back(&word);
  }
  if (operands.empty()) {
    PrintProgramHelp(stdout, json, name);
    return kExitSuccess;
  }
  // A command of several words is named by them all ("help phone start").
  std::string commandName;
  for (const std::wstring* operand : operands) commandName += (commandName.empty() ? "" : " ") + ToUtf8(operand->c_str());
  if (const Command* command = FindCommand(commandName)) {
    PrintCommandHelp(stdout, json, *command);
    return kExitSuccess;
  }
  if (!CommandsOf(commandName).empty()) {
    PrintGroupHelp(stdout, json, commandName, CommandsOf(commandName));
    return kExitSuccess;
  }
  if (operands.size() > 1 && FindCommand(ToUtf8(operands[0]->c_str())) != nullptr) {
    return Failure(kExitUsage, "usage", "unexpected operand \"" + ToUtf8(operands[1]->c_str()) + "\"", nullptr, name,
                   json);
  }
  return Failure(kExitUsage, "usage", "unknown command \"" + commandName + "\"", nullptr, name, json);
}

// phonectl --version: the tool's version and the interface version the library reports.
int RunVersion(const std::string& name, const std::vector<std::wstring>& rest, bool json) {
  if (const std::wstring* extra = FirstOperand(rest)) {
    return Failure(kExitUsage, "usage", "--version takes only --json, not \"" + ToUtf8(extra->c_str()) + "\"", nullptr,
                   name, json);
  }
  PhoneLibrary library;
  uint32_t version = 0;
  uint32_t rc = PHONECTL_ENTRY(library, DIAPI_GetAPIVersion)(&version);
  std::string path = ToUtf8(library.Path().c_str());
  if (json) {
    std::printf("{\"command\":\"--version\",\"exit_status\":%d,\"tool_version\":%s,\"library\":%s,"
                "\"interface_version\":%u}\n",
                rc == 0 ? 0 : 1, JsonQuote(PHONECTL_VERSION).c_str(), JsonQuote(path).c_str(),
                static_cast<unsigned>(version));
  } else {
    std::printf("phonectl %s\nPhoneAPI64.dll %s\n  interface version  %u\n", PHONECTL_VERSION, path.c_str(),
                static_cast<unsigned>(version));
  }
  return rc == 0 ? kExitSuccess : kExitFailed;
}

constexpr ProgramRun kProgramRuns[] = {
    {{"--help", "-h", "help"}, RunHelp},
    {{"--version", nullptr, nullptr}, RunVersion},
};

const ProgramRun* FindProgramRun(const std::string& name) {
  for (const ProgramRun& program : kProgramRuns) {
    for (const char* alias : program.names) {
      if (alias != nullptr && name == alias) return &program;
    }
  }
  return nullptr;
}

// Checks a command's words against its tables, runs it and prints its report.
int RunCommand(const Command& command, const std::string& name, const std::vector<std::wstring>& rest, bool json) {
  if (HasOptionWord(rest, L"--help", L"-h")) {
    PrintCommandHelp(stdout, json, command);
    return kExitSuccess;
  }
  try {
    CommandLine line = CommandLine::Parse(rest, OptionsOf(command), command.operands);
    PhoneOptions phone;
    if (command.phone != PhoneUse::kNone) phone.serial = ChoosePhone(line);
    phone.media = line.NumberOr("--media", PHONEAPI_MEDIA_ANY);
    PhoneLibrary library;
    Report report(name, line.Has("--json"), line.Has("--verbose"));
    {
      Invocation invocation{library, phone, line, line.Operands(), report};
      command.run(invocation);
    }
    report.Print(stdout, stderr);
    return report.exitStatus();
  } catch (const UsageError& error) {
    return Failure(kExitUsage, "usage", error.message, &command, name, json);
  } catch (const PhoneChoiceError& error) {
    return Failure(error.exitStatus, error.exitStatus == kExitUsage ? "usage" : "phone", error.message, &command, name,
                   json, error.phoneLines, error.phonesJson);
  }
}

// A group of commands named after its first word ("phone start", "phone ring"): asked
// for by that word alone, it lists its commands (with --help) or says which there are.
int RunGroup(const std::string& group, const std::vector<std::wstring>& rest, bool json) {
  const std::vector<const Command*> commands = CommandsOf(group);
  if (HasOptionWord(rest, L"--help", L"-h")) {
    PrintGroupHelp(stdout, json, group, commands);
    return kExitSuccess;
  }
  std::string names;
  for (const Command* command : commands) {
    names += (names.empty() ? "" : ", ") + std::string(command->name).substr(group.size() + 1);
  }
  const std::string what = rest.empty() || IsLeadingFlag(rest.front()) || LooksLikeOption(rest.front())
                               ? "\"" + group + "\" needs a command: "
                               : "unknown command \"" + group + " " + ToUtf8(rest.front().c_str()) + "\"; \"" + group +
                                     "\" takes: ";
  return Failure(kExitUsage, "usage", what + names + " (\"phonectl " + group + " --help\" explains them)", nullptr,
                 group, json);
}

// Finds what the command line asks for and runs it. The common flags (--json,
// --verbose) may come before the command's name: they then count as given after it. A
// command's name may take up to three words ("phone log add"); the longest that names a
// command wins.
int Run(int argc, wchar_t** argv) {
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  const bool json = HasOptionWord(args, L"--json");
  size_t first = 0;
  while (first < args.size() && IsLeadingFlag(args[first])) ++first;
  if (first == args.size()) {
    if (json) return Failure(kExitUsage, "usage", "no command given", nullptr, std::string(), json);
    PrintProgramHelp(stderr, false, std::string());
    return kExitUsage;
  }
  std::string name = ToUtf8(args[first].c_str());
  const Command* command = nullptr;
  size_t words = 1;
  for (size_t n = 3; n >= 1 && !command; --n) {
    if (first + n > args.size()) continue;
    std::string candidate = ToUtf8(args[first].c_str());
    for (size_t i = 1; i < n; ++i) candidate += " " + ToUtf8(args[first + i].c_str());
    if ((command = FindCommand(candidate)) != nullptr) {
      name = candidate;
      words = n;
    }
  }
  std::vector<std::wstring> rest(args.begin(), args.begin() + first);
  rest.insert(rest.end(), args.begin() + first + words, args.end());
  try {
    if (const ProgramRun* program = FindProgramRun(name)) return program->run(name, rest, json);
    if (command) return RunCommand(*command, name, rest, json);
    for (size_t n = 2; n >= 1; --n) {
      if (first + n > args.size()) continue;
      std::string group = ToUtf8(args[first].c_str());
      for (size_t i = 1; i < n; ++i) group += " " + ToUtf8(args[first + i].c_str());
      if (!CommandsOf(group).empty()) {
        std::vector<std::wstring> after(args.begin() + first + n, args.end());
        after.insert(after.begin(), args.begin(), args.begin() + first);
        return RunGroup(group, after, json);
      }
    }
    const char* what = LooksLikeOption(args[first]) ? "unknown option \"" : "unknown command \"";
    return Failure(kExitUsage, "usage", what + name + "\"", nullptr, name, json);
  } catch (const MissingExport& missing) {
    return Failure(kExitNoLibrary, "library", missing.what, nullptr, name, json);
  }
}

}  // namespace
}  // namespace phonectl

int wmain(int argc, wchar_t** argv) {
  phonectl::UseTheHostsLineEnds();
  return phonectl::Run(argc, argv);
}
