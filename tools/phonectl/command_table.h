#pragma once
// Every command of phonectl, by family, and the options every command shares: the one
// table from which main finds a command, the parser gets a command's options, and the
// help is written.
#include <string>
#include <vector>

#include "command.h"

namespace phonectl {

// The families in the order the help lists them.
Table<CommandFamily> Families();
// The command of that name, or null.
const Command* FindCommand(const std::string& name);
// The commands of a group: those whose name is the group's name, a space and more
// ("phone" holds "phone start", "phone log add"); empty when none.
std::vector<const Command*> CommandsOf(const std::string& group);

// --serial and --phone, which every command that talks to a phone takes.
Table<Option> PhoneOptionTable();
// --media, which every command that opens a handle on the phone takes.
Table<Option> MediaOptionTable();
// --json, --verbose and --help, which every command takes (also before its name).
Table<Option> CommonOptionTable();
// Whether `word` is one of the common flags that may come before the command's name.
bool IsLeadingFlag(const std::wstring& word);

// Every option a command accepts: the phone's, its own, then the common ones.
std::vector<const Option*> OptionsOf(const Command& command);

}  // namespace phonectl
