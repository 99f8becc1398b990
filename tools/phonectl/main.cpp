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
// stderr, or one JSON object on stdout.
int Failure(int status, const char* kind, const std::string& message, const Command* command,
            const std::string& commandName, bool json) {
  if (json) {
    PrintJsonFailure(stdout, commandName, status, kind, message);
    return status;
  }
  std::fprintf(stderr, "phonectl: %s\n", message.c_str());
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
  if (operands.size() > 1) {
    return Failure(kExitUsage, "usage", "unexpected operand \"" + ToUtf8(operands[1]->c_str()) + "\"", nullptr, name,
                   json);
  }
  if (operands.empty()) {
    PrintProgramHelp(stdout, json, name);
    return kExitSuccess;
  }
  const std::string commandName = ToUtf8(operands[0]->c_str());
  const Command* command = FindCommand(commandName);
  if (command == nullptr) return Failure(kExitUsage, "usage", "unknown command \"" + commandName + "\"", nullptr, name, json);
  PrintCommandHelp(stdout, json, *command);
  return kExitSuccess;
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
    phone.serial = line.Text("--serial");
    phone.media = line.NumberOr("--media", phone.media);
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
  }
}

// Finds what the command line asks for and runs it. The common flags (--json,
// --verbose) may come before the command's name: they then count as given after it.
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
  const std::string name = ToUtf8(args[first].c_str());
  std::vector<std::wstring> rest(args.begin(), args.begin() + first);
  rest.insert(rest.end(), args.begin() + first + 1, args.end());
  try {
    if (const ProgramRun* program = FindProgramRun(name)) return program->run(name, rest, json);
    if (const Command* command = FindCommand(name)) return RunCommand(*command, name, rest, json);
    const char* what = LooksLikeOption(args[first]) ? "unknown option \"" : "unknown command \"";
    return Failure(kExitUsage, "usage", what + name + "\"", nullptr, name, json);
  } catch (const MissingExport& missing) {
    return Failure(kExitNoLibrary, "library", missing.what, nullptr, name, json);
  }
}

}  // namespace
}  // namespace phonectl

int wmain(int argc, wchar_t** argv) { return phonectl::Run(argc, argv); }
