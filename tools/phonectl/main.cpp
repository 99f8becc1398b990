// phonectl: a command-line client of PhoneAPI64.dll. It loads the library like any
// client, calls its exports, and prints what the phone answered, for a person or (with
// --json) for a script. Exit status 0 only when the operation succeeded.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "command.h"
#include "phone_library.h"
#include "report.h"

namespace phonectl {
namespace {

const CommandFamily kFamilies[] = {DeviceInfoCommands(), DeviceControlCommands(), RegistrationCommands()};

constexpr char kPhoneOptionsHelp[] =
    "  --serial SN   serial number of the phone (required)\n"
    "  --media N     connection media: 1 any (default), 2, 4, 8 or 16; the media the\n"
    "                library chose is shown\n";
constexpr char kCommonOptionsHelp[] =
    "  --json        print one JSON object instead of readable lines\n"
    "  --help        show this help\n";

// The command of that name in any family, or null.
const Command* FindCommand(const std::string& name) {
  for (const CommandFamily& family : kFamilies) {
    for (size_t i = 0; i < family.count; ++i) {
      if (name == family.commands[i].name) return &family.commands[i];
    }
  }
  return nullptr;
}

// The one-line usage of a command.
void PrintUsageLine(std::FILE* out, const Command& command) {
  std::fprintf(out, "usage: phonectl %s%s%s%s [--json]\n", command.name, command.takesPhone ? " --serial SN [--media N]" : "",
               *command.operands ? " " : "", command.operands);
}

// The list of commands and options.
void PrintProgramHelp(std::FILE* out) {
  std::fprintf(out,
               "phonectl: talk to a phone through PhoneAPI64.dll\n\n"
               "usage: phonectl COMMAND [options] [operands]\n"
               "       phonectl COMMAND --help    explains one command\n");
  for (const CommandFamily& family : kFamilies) {
    std::fprintf(out, "\n%s commands:\n", family.title);
    for (size_t i = 0; i < family.count; ++i) {
      const Command& command = family.commands[i];
      std::string head = std::string(command.name) + (*command.operands ? " " : "") + command.operands;
      std::fprintf(out, "  %-20s %s\n", head.c_str(), command.summary);
    }
  }
  std::fprintf(out, "\noptions of the phone commands:\n%s\noptions of every command:\n%s", kPhoneOptionsHelp,
               kCommonOptionsHelp);
  std::fprintf(out,
               "\nResults are shown as the library's result code: its RC_ name, its hexadecimal value\n"
               "and a one-line explanation. Exit status: 0 success, 1 the library or the phone\n"
               "reported a failure, 2 the command line was not understood, 3 PhoneAPI64.dll could\n"
               "not be loaded.\n");
}

// The usage, explanation and options of one command.
void PrintCommandHelp(std::FILE* out, const Command& command) {
  PrintUsageLine(out, command);
  std::fprintf(out, "\n%s\noptions:\n%s%s", command.help, command.takesPhone ? kPhoneOptionsHelp : "",
               kCommonOptionsHelp);
}

// Reports a command line that was not understood; exit status 2.
int UsageFailure(const std::string& message, const Command* command) {
  std::fprintf(stderr, "phonectl: %s\n", message.c_str());
  if (command) {
    PrintUsageLine(stderr, *command);
  } else {
    std::fprintf(stderr, "run \"phonectl --help\" for the list of commands\n");
  }
  return kExitUsage;
}

// A media value as the library takes it; the library itself judges whether it is allowed.
bool ParseMedia(const std::wstring& text, uint32_t& media) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  unsigned long value = std::wcstoul(text.c_str(), &end, 0);
  if (*end != 0) return false;
  media = static_cast<uint32_t>(value);
  return true;
}

// Parses the command line, runs the command and prints its report.
int Run(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == L"--help" || args[0] == L"-h" || args[0] == L"help") {
    if (args.size() >= 2 && args[0] == L"help") {
      if (const Command* command = FindCommand(ToUtf8(args[1].c_str()))) {
        PrintCommandHelp(stdout, *command);
        return kExitSuccess;
      }
    }
    PrintProgramHelp(args.empty() ? stderr : stdout);
    return args.empty() ? kExitUsage : kExitSuccess;
  }
  const std::string name = ToUtf8(args[0].c_str());
  const Command* command = FindCommand(name);
  if (command == nullptr) return UsageFailure("unknown command \"" + name + "\"", nullptr);

  PhoneOptions phone;
  bool json = false;
  bool serialGiven = false;
  std::vector<std::wstring> operands;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    if (arg == L"--help" || arg == L"-h") {
      PrintCommandHelp(stdout, *command);
      return kExitSuccess;
    } else if (arg == L"--json") {
      json = true;
    } else if (command->takesPhone && arg == L"--serial") {
      if (++i == args.size()) return UsageFailure("--serial needs a serial number", command);
      phone.serial = args[i];
      serialGiven = true;
    } else if (command->takesPhone && arg == L"--media") {
      if (++i == args.size() || !ParseMedia(args[i], phone.media)) {
        return UsageFailure("--media needs a number", command);
      }
    } else if (arg.size() > 1 && arg[0] == L'-' && arg[1] == L'-') {
      return UsageFailure("unknown option \"" + ToUtf8(arg.c_str()) + "\"", command);
    } else {
      operands.push_back(arg);
    }
  }
  if (command->takesPhone && !serialGiven) return UsageFailure("--serial SN is required", command);
  if (operands.size() != command->operandCount) {
    return UsageFailure(std::string("expected ") + (command->operandCount ? command->operands : "no operands"),
                        command);
  }

  try {
    PhoneLibrary library;
    Report report(name, json);
    {
      Invocation invocation{library, phone, operands, report};
      command->run(invocation);
    }
    report.Print(stdout);
    return report.succeeded() ? kExitSuccess : kExitFailed;
  } catch (const UsageError& error) {
    return UsageFailure(error.message, command);
  } catch (const MissingExport& missing) {
    std::fprintf(stderr, "phonectl: %s\n", missing.what.c_str());
    return kExitNoLibrary;
  }
}

}  // namespace
}  // namespace phonectl

int wmain(int argc, wchar_t** argv) { return phonectl::Run(argc, argv); }
