// phonectl: a command-line client of PhoneAPI64.dll. It loads the library like any
// client, calls its exports, and prints what the phone answered, for a person or (with
// --json) for a script. Exit status 0 only when the operation succeeded.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "phone_library.h"
#include "report.h"

namespace phonectl {
namespace {

const CommandFamily kFamilies[] = {DeviceListCommands(), DeviceInfoCommands(), DeviceControlCommands(),
                                   CallControlCommands(),
                                   EventLogCommands(), RegistrationCommands()};

constexpr Option kPhoneOptions[] = {
    TextOption("--serial", "SN", "serial number of the phone (required)", true),
    NumberOption("--media", "N",
                 "connection media: 1 any (default), or one of 2, 4, 8, 16; \"any\" takes\n"
                 "the phone's first connection of media 16, else 2, else 4, else 8; the\n"
                 "media the library chose is shown"),
};
constexpr Option kCommonOptions[] = {
    FlagOption("--json", "print one JSON object on stdout instead of readable lines"),
    FlagOption("--help", "show this help (also -h)"),
};

// The command of that name in any family, or null.
const Command* FindCommand(const std::string& name) {
  for (const CommandFamily& family : kFamilies) {
    for (const Command& command : family.commands) {
      if (name == command.name) return &command;
    }
  }
  return nullptr;
}

// Every option a command accepts: the phone's, its own, then --json and --help.
std::vector<const Option*> OptionsOf(const Command& command) {
  std::vector<const Option*> options;
  if (command.takesPhone) {
    for (const Option& option : kPhoneOptions) options.push_back(&option);
  }
  for (const Option& option : command.options) options.push_back(&option);
  for (const Option& option : kCommonOptions) options.push_back(&option);
  return options;
}

// The operands shown in the command list: "KIND PATH".
std::string OperandNames(const Command& command) {
  std::string names;
  for (const Operand& operand : command.operands) {
    names += operand.optional ? std::string(" [") + operand.name + "]" : std::string(" ") + operand.name;
  }
  return names;
}

// The one-line usage of a command, built from its tables.
void PrintUsageLine(std::FILE* out, const Command& command) {
  std::string usage = std::string("usage: phonectl ") + command.name;
  std::vector<const Option*> options = OptionsOf(command);
  options.resize(options.size() - std::size(kCommonOptions));
  for (const Option* option : options) {
    std::string shown = option->valueName ? std::string(option->name) + " " + option->valueName : option->name;
    usage += option->required ? " " + shown : " [" + shown + "]";
  }
  std::fprintf(out, "%s%s [--json]\n", usage.c_str(), OperandNames(command).c_str());
}

// One option's lines in a help text: its name and value, then its help, continuation
// lines indented under the first.
void PrintOptionHelp(std::FILE* out, const Option& option) {
  std::string head = option.valueName ? std::string(option.name) + " " + option.valueName : option.name;
  std::string help = option.help;
  std::string indent(18, ' ');
  for (size_t cut = help.find('\n'); cut != std::string::npos; cut = help.find('\n', cut + 1)) {
    help.insert(cut + 1, indent);
  }
  std::fprintf(out, "  %-15s %s\n", head.c_str(), help.c_str());
}

// The list of commands and options.
void PrintProgramHelp(std::FILE* out) {
  std::fprintf(out,
               "phonectl: talk to a phone through PhoneAPI64.dll\n\n"
               "usage: phonectl COMMAND [options] [operands]\n"
               "       phonectl COMMAND --help    explains one command\n"
               "       phonectl --version         the tool's and the library's versions\n");
  for (const CommandFamily& family : kFamilies) {
    std::fprintf(out, "\n%s commands:\n", family.title);
    for (const Command& command : family.commands) {
      std::string head = command.name + OperandNames(command);
      std::fprintf(out, "  %-20s %s\n", head.c_str(), command.summary);
    }
  }
  std::fprintf(out, "\noptions of the phone commands:\n");
  for (const Option& option : kPhoneOptions) PrintOptionHelp(out, option);
  std::fprintf(out, "\noptions of every command:\n");
  for (const Option& option : kCommonOptions) PrintOptionHelp(out, option);
  std::fprintf(out,
               "\nNumbers are decimal or hexadecimal after 0x. An option's value follows it or is\n"
               "joined to it by \"=\" (--serial=SN); \"--\" ends the options.\n"
               "Results are shown as the library's result code: its RC_ name, its hexadecimal value\n"
               "and a one-line explanation. Exit status: 0 success, 1 the library or the phone\n"
               "reported a failure, 2 the command line was not understood, 3 PhoneAPI64.dll could\n"
               "not be loaded.\n");
}

// The usage, explanation and options of one command.
void PrintCommandHelp(std::FILE* out, const Command& command) {
  PrintUsageLine(out, command);
  std::fprintf(out, "\n%s\noptions:\n", command.help);
  for (const Option* option : OptionsOf(command)) PrintOptionHelp(out, *option);
}

// Whether `word` appears among the options of args (before any "--").
bool HasOptionWord(const std::vector<std::wstring>& args, size_t from, const wchar_t* word,
                   const wchar_t* alias = nullptr) {
  for (size_t i = from; i < args.size() && args[i] != L"--"; ++i) {
    if (args[i] == word || (alias && args[i] == alias)) return true;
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

// phonectl --version: the tool's version and the interface version the library reports.
int PrintVersion(bool json) {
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

// Parses the command line, runs the command and prints its report.
int Run(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv + 1, argv + argc);
  const bool json = HasOptionWord(args, 0, L"--json");
  const std::string name = args.empty() ? std::string() : ToUtf8(args[0].c_str());
  try {
    if (args.empty()) {
      if (json) return Failure(kExitUsage, "usage", "no command given", nullptr, name, json);
      PrintProgramHelp(stderr);
      return kExitUsage;
    }
    if (name == "--help" || name == "-h" || name == "help") {
      if (args.size() == 2 && name == "help") {
        const Command* command = FindCommand(ToUtf8(args[1].c_str()));
        if (command == nullptr) {
          return Failure(kExitUsage, "usage", "unknown command \"" + ToUtf8(args[1].c_str()) + "\"", nullptr, name,
                         json);
        }
        PrintCommandHelp(stdout, *command);
        return kExitSuccess;
      }
      if (args.size() > (name == "help" ? 2u : 1u)) {
        return Failure(kExitUsage, "usage", "unexpected operand \"" + ToUtf8(args.back().c_str()) + "\"", nullptr,
                       name, json);
      }
      PrintProgramHelp(stdout);
      return kExitSuccess;
    }
    if (name == "--version") {
      for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] != L"--json" || i != args.size() - 1) {
          return Failure(kExitUsage, "usage", "--version takes only --json, not \"" + ToUtf8(args[i].c_str()) + "\"",
                         nullptr, name, json);
        }
      }
      return PrintVersion(json);
    }
    const Command* command = FindCommand(name);
    if (command == nullptr) {
      const char* what = LooksLikeOption(args[0]) ? "unknown option \"" : "unknown command \"";
      return Failure(kExitUsage, "usage", what + name + "\"", nullptr, name, json);
    }
    if (HasOptionWord(args, 1, L"--help", L"-h")) {
      PrintCommandHelp(stdout, *command);
      return kExitSuccess;
    }

    try {
      CommandLine line = CommandLine::Parse(std::vector<std::wstring>(args.begin() + 1, args.end()),
                                            OptionsOf(*command), command->operands);
      PhoneOptions phone;
      phone.serial = line.Text("--serial");
      phone.media = line.NumberOr("--media", phone.media);
      PhoneLibrary library;
      Report report(name, line.Has("--json"));
      {
        Invocation invocation{library, phone, line, line.Operands(), report};
        command->run(invocation);
      }
      report.Print(stdout, stderr);
      return report.succeeded() ? kExitSuccess : kExitFailed;
    } catch (const UsageError& error) {
      return Failure(kExitUsage, "usage", error.message, command, name, json);
    }
  } catch (const MissingExport& missing) {
    return Failure(kExitNoLibrary, "library", missing.what, nullptr, name, json);
  }
}

}  // namespace
}  // namespace phonectl

int wmain(int argc, wchar_t** argv) { return phonectl::Run(argc, argv); }
