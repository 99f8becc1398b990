#include "command_table.h"

#include "phoneapi.h"

namespace phonectl {
namespace {

const CommandFamily kFamilies[] = {DeviceListCommands(),   DeviceInfoCommands(), DeviceControlCommands(),
                                   CallControlCommands(),  WatchCommands(),      EventLogCommands(),
                                   RegistrationCommands(), PhoneServiceCommands(), ConsoleCommands()};

constexpr NamedNumber kMediaNames[] = {{"any", PHONEAPI_MEDIA_ANY}};

constexpr Option kPhoneOptions[] = {
    TextOption("--serial", "SN", "serial number of the phone (required); \"phonectl devices\" lists them", true),
    NamedNumberOption("--media", "N",
                      "connection media: any (or 1, the default), or one of 2, 4, 8, 16;\n"
                      "any takes the phone's first connection of media 16, else 2, else\n"
                      "4, else 8; the media the library chose is shown",
                      kMediaNames),
};
constexpr Option kCommonOptions[] = {
    FlagOption("--json", "print one JSON object on stdout instead of readable lines"),
    FlagOption("--verbose", "also name the internal functions behind results"),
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
      if (std::string(command.name).rfind(group + " ", 0) == 0) commands.push_back(&command);
    }
  }
  return commands;
}

Table<Option> PhoneOptionTable() { return kPhoneOptions; }
Table<Option> CommonOptionTable() { return kCommonOptions; }

bool IsLeadingFlag(const std::wstring& word) { return word == L"--json" || word == L"--verbose"; }

std::vector<const Option*> OptionsOf(const Command& command) {
  std::vector<const Option*> options;
  if (command.takesPhone) {
    for (const Option& option : kPhoneOptions) options.push_back(&option);
  }
  for (const Option& option : command.options) options.push_back(&option);
  for (const Option& option : kCommonOptions) options.push_back(&option);
  return options;
}

}  // namespace phonectl
