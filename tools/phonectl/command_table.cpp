/*
 * Gathers the command families into one array and answers lookups over it by full name or by group
 * prefix. It also holds the shared options and joins them with a command's own into the list the
 * parser checks against. Results point into the tables instead of copying them, so those tables
 * must last as long as the program runs.
 */
#include "command_table.h"


namespace phonectl {
namespace {

// Filled by function calls while the program starts, so another file's static initialiser must not
// count on it being ready.
const CommandFamily kFamilies[] = {DeviceListCommands(),   DeviceInfoCommands(), DeviceControlCommands(),
                                   CallControlCommands(),  WatchCommands(),      EventLogCommands(),
                                   RegistrationCommands(), PhoneServiceCommands(), ConsoleCommands()};

constexpr Option kPhoneOptions[] = {
    TextOption("--serial", "SN", "the phone of serial number SN (\"phonectl devices\" lists them)"),
    NumberOption("--phone", "N", "the phone numbered N by \"phonectl devices\"", kPhoneIndexRange),
};
constexpr Option kMediaOptions[] = {
    NumberOption("--media", "N",
                 "the media of the connection to use (default any); any takes the\n"
                 "phone's first connection of media 16, else 2, else 4, else 8",
                 kMediaRange),
};
constexpr Option kCommonOptions[] = {
    FlagOption("--json", "print one JSON object on stdout instead of readable lines"),
    FlagOption("--verbose", "also show how the answer came about: the phone and connection,\n"
                            "what the values mean, and the result of the call that decided it"),
    FlagOption("--help", "show this help (also -h)"),
};

}  // namespace

Table<CommandFamily> Families() { return kFamilies; }

const Command* FindCommand(const std::string& name) {
  for (const CommandFamily& family : kFamilies) {
    for (const Command& command : family.commands) {
      if (name == command.name) return &command;
    }
  }
  return nullptr;
}

std::vector<const Command*> CommandsOf(const std::string& group) {
  std::vector<const Command*> commands;
  for (const CommandFamily& family : kFamilies) {
    for (const Command& command : family.commands) {
      // The added space keeps "phone" from matching "phones", and the 0 ties the match to the
      // start of the name. "phone log" finds "phone log add" and "phone log change".
      if (std::string(command.name).rfind(group + " ", 0) == 0) commands.push_back(&command);
    }
  }
  return commands;
}

Table<Option> PhoneOptionTable() { return kPhoneOptions; }
Table<Option> MediaOptionTable() { return kMediaOptions; }
Table<Option> CommonOptionTable() { return kCommonOptions; }

bool IsLeadingFlag(const std::wstring& word) { return word == L"--json" || word == L"--verbose"; }

std::vector<const Option*> OptionsOf(const Command& command) {
  std::vector<const Option*> options;
  // A kConnection command passes this test too, so it takes --serial and --phone as well as
  // --media. The loops go by reference because the pointers must reach the tables, not a copy.
  if (command.phone != PhoneUse::kNone) {
    for (const Option& option : kPhoneOptions) options.push_back(&option);
  }
  if (command.phone == PhoneUse::kConnection) {
    for (const Option& option : kMediaOptions) options.push_back(&option);
  }
  for (const Option& option : command.options) options.push_back(&option);
  for (const Option& option : kCommonOptions) options.push_back(&option);
  return options;
}

}  // namespace phonectl
