#include "help_text.h"

#include <type_traits>
#include <vector>

#include "command_table.h"
#include "report.h"

namespace phonectl {
namespace {

constexpr char kProgramUsage[] =
    "usage: phonectl COMMAND [options] [operands]\n"
    "       phonectl COMMAND --help    explains one command\n"
    "       phonectl --version         the tool's and the library's versions\n";

constexpr char kProgramNotes[] =
    "Numbers are decimal or hexadecimal after 0x; where a value has names (--media any, the\n"
    "control operations hold and resume, ...), the name may stand for the number. An option's\n"
    "value follows it or is joined to it by \"=\" (--serial=SN); \"--\" ends the options.\n"
    "--json and --verbose may also come before the command.\n"
    "The phone is the one --serial SN or --phone N names; else the one whose serial number\n"
    "the environment variable PHONECTL_SERIAL holds; else the only phone attached. With\n"
    "several phones attached and none named, the command is refused with their list.\n"
    "Output: the answer only, one \"label:  value\" line each (a value with a name as\n"
    "\"name (number)\"), failures on stderr. --verbose adds the phone and connection used,\n"
    "notes on what the values mean, and the result of the call that decided the outcome: its\n"
    "RC_ name, its hexadecimal value and a one-line explanation. --json prints one JSON\n"
    "object instead.\n"
    "Exit status: 0 success, 1 the library or the phone reported a failure, 2 the command\n"
    "line was not understood, 3 PhoneAPI64.dll could not be loaded; a watch that was\n"
    "interrupted: 130 (Ctrl-C, Ctrl-Break), 129 (SIGHUP), 143 (SIGTERM).\n";

// "--serial SN" or "--json", as the usage and the help name an option.
std::string Shown(const Option& option) {
  return option.valueName ? std::string(option.name) + " " + option.valueName : std::string(option.name);
}

// The operands as the command list shows them: " KIND PATH", optional ones in brackets.
std::string OperandNames(const Command& command) {
  std::string names;
  for (const Operand& operand : command.operands) {
    names += operand.optional ? std::string(" [") + operand.name + "]" : std::string(" ") + operand.name;
  }
  return names;
}

std::string UsageText(const Command& command) {
  std::string usage = std::string("phonectl ") + command.name;
  std::vector<const Option*> options = OptionsOf(command);
  options.resize(options.size() - CommonOptionTable().count);  // the common ones come last; --json is named at the end
  for (const Option* option : options) {
    usage += " [" + Shown(*option) + "]";
  }
  return usage + OperandNames(command) + " [--json]";
}

// A help text with its line breaks as one paragraph, for JSON.
std::string Joined(const char* text) {
  std::string joined = text;
  for (char& c : joined) {
    if (c == '\n') c = ' ';
  }
  return joined;
}

// One option's lines in a help text: its name and value, then its help, continuation
// lines indented under the first.
void PrintHelpEntry(std::FILE* out, const std::string& name, const char* text, const NumberRange* range) {
  std::string help = text;
  if (range) help += "\nvalues: " + RangeText(*range);
  const std::string indent(18, ' ');
  for (size_t cut = help.find('\n'); cut != std::string::npos; cut = help.find('\n', cut + 1)) {
    help.insert(cut + 1, indent);
  }
  std::fprintf(out, "  %-15s %s\n", name.c_str(), help.c_str());
}

void PrintOptionHelp(std::FILE* out, const Option& option) {
  PrintHelpEntry(out, Shown(option), option.help, option.range);
}

// The values of a range as JSON: its RangeText, or null for a text.
std::string ValuesJson(const NumberRange* range) { return range ? JsonQuote(RangeText(*range)) : std::string("null"); }

std::string OptionJson(const Option& option) {
  return "{\"name\":" + JsonQuote(option.name) +
         ",\"value\":" + (option.valueName ? JsonQuote(option.valueName) : std::string("null")) +
         ",\"required\":false,\"help\":" + JsonQuote(Joined(option.help)) + ",\"values\":" + ValuesJson(option.range) +
         "}";
}

// Takes both the option tables, whose elements are options, and the result of OptionsOf, whose
// elements are pointers. The branch that does not fit the element type is discarded at compile
// time, so it need not compile for that type.
template <typename Options>
std::string OptionsJson(const Options& options) {
  std::string json = "[";
  for (const auto& option : options) {
    // A size above 1 means an entry already follows the opening bracket, so a comma is due.
    if (json.size() > 1) json += ",";
    if constexpr (std::is_pointer_v<std::decay_t<decltype(option)>>) {
      json += OptionJson(*option);
    } else {
      json += OptionJson(option);
    }
  }
  return json + "]";
}

// The whole JSON object of a help run.
void PrintHelpJson(std::FILE* out, const std::string& command, const std::string& help) {
  // The command is quoted here, but help goes in as it stands and must already be a complete JSON
  // value.
  std::fprintf(out, "{\"command\":%s,\"exit_status\":0,\"help\":%s}\n", JsonQuote(command).c_str(), help.c_str());
}

}  // namespace

void PrintUsageLine(std::FILE* out, const Command& command) {
  std::fprintf(out, "usage: %s\n", UsageText(command).c_str());
}

void PrintProgramHelp(std::FILE* out, bool json, const std::string& invokedAs) {
  if (json) {
    std::string families = "[";
    for (const CommandFamily& family : Families()) {
      if (families.size() > 1) families += ",";
      families += "{\"title\":" + JsonQuote(family.title) + ",\"commands\":[";
      for (const Command& command : family.commands) {
        if (&command != family.commands.begin()) families += ",";
        families += "{\"name\":" + JsonQuote(command.name) + ",\"usage\":" + JsonQuote(UsageText(command)) +
                    ",\"summary\":" + JsonQuote(command.summary) + "}";
      }
      families += "]}";
    }
    PrintHelpJson(out, invokedAs,
                  "{\"usage\":" + JsonQuote(kProgramUsage) + ",\"families\":" + families + "]" +
                      ",\"phone_options\":" + OptionsJson(PhoneOptionTable()) +
                      ",\"media_options\":" + OptionsJson(MediaOptionTable()) +
                      ",\"common_options\":" + OptionsJson(CommonOptionTable()) + ",\"notes\":" + JsonQuote(kProgramNotes) +
                      "}");
    return;
  }
  std::fprintf(out, "phonectl: talk to a phone through PhoneAPI64.dll\n\n%s", kProgramUsage);
  for (const CommandFamily& family : Families()) {
    std::fprintf(out, "\n%s commands:\n", family.title);
    for (const Command& command : family.commands) {
      std::string head = command.name + OperandNames(command);
      // A long name takes its own line, the summary under the others'.
      if (head.size() >= 20) {
        std::fprintf(out, "  %s\n  %-20s %s\n", head.c_str(), "", command.summary);
      } else {
        std::fprintf(out, "  %-20s %s\n", head.c_str(), command.summary);
      }
    }
  }
  std::fprintf(out, "\noptions of the commands that talk to a phone:\n");
  for (const Option& option : PhoneOptionTable()) PrintOptionHelp(out, option);
  for (const Option& option : MediaOptionTable()) PrintOptionHelp(out, option);
  std::fprintf(out, "\noptions of every command:\n");
  for (const Option& option : CommonOptionTable()) PrintOptionHelp(out, option);
  std::fprintf(out, "\n%s", kProgramNotes);
}

void PrintGroupHelp(std::FILE* out, bool json, const std::string& group, const std::vector<const Command*>& commands) {
  if (json) {
    std::string list = "[";
    for (const Command* command : commands) {
      if (list.size() > 1) list += ",";
      list += "{\"name\":" + JsonQuote(command->name) + ",\"usage\":" + JsonQuote(UsageText(*command)) +
              ",\"summary\":" + JsonQuote(command->summary) + "}";
    }
    PrintHelpJson(out, group, "{\"group\":" + JsonQuote(group) + ",\"commands\":" + list + "]}");
    return;
  }
  std::fprintf(out, "phonectl %s COMMAND: the commands of \"%s\"\n\n", group.c_str(), group.c_str());
  for (const Command* command : commands) {
    std::fprintf(out, "  %-28s %s\n", (command->name + OperandNames(*command)).c_str(), command->summary);
  }
  std::fprintf(out, "\n\"phonectl %s COMMAND --help\" explains one.\n", group.c_str());
}

void PrintCommandHelp(std::FILE* out, bool json, const Command& command) {
  if (json) {
    std::string operands = "[";
    for (const Operand& operand : command.operands) {
      if (operands.size() > 1) operands += ",";
      operands += "{\"name\":" + JsonQuote(operand.name) +
                  ",\"kind\":" + JsonQuote(operand.kind == ValueKind::kNumber ? "number" : "text") +
                  ",\"optional\":" + (operand.optional ? "true" : "false") + ",\"help\":" + JsonQuote(operand.help) +
                  ",\"values\":" + ValuesJson(operand.range) + "}";
    }
    PrintHelpJson(out, command.name,
                  "{\"usage\":" + JsonQuote(UsageText(command)) + ",\"summary\":" + JsonQuote(command.summary) +
                      ",\"text\":" + JsonQuote(command.help) + ",\"operands\":" + operands + "]" +
                      ",\"options\":" + OptionsJson(OptionsOf(command)) + "}");
    return;
  }
  PrintUsageLine(out, command);
  std::fprintf(out, "\n%s", command.help);
  if (!command.operands.empty()) {
    std::fprintf(out, "\noperands:\n");
    for (const Operand& operand : command.operands) PrintHelpEntry(out, operand.name, operand.help, operand.range);
  }
  std::fprintf(out, "\noptions:\n");
  for (const Option* option : OptionsOf(command)) PrintOptionHelp(out, *option);
}

}  // namespace phonectl
