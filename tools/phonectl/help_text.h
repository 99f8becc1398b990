#pragma once
// phonectl's help, written from the command table: the list of commands and options
// ("phonectl --help") and one command's usage, explanation and options ("phonectl
// COMMAND --help"); for a person, or with --json as one JSON object:
//   {"command":"battery","exit_status":0,"help":{"usage":"phonectl battery ...","summary":"...",
//    "text":"Reads ...","operands":[...],"options":[{"name":"--serial","value":"SN",
//    "required":true,"help":"..."},...]}}
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"

namespace phonectl {

// The one-line usage of a command: "usage: phonectl ringtone --serial SN [--media N] KIND PATH [--json]".
void PrintUsageLine(std::FILE* out, const Command& command);

// The list of commands and options; `invokedAs` names the run in JSON ("--help", "help").
void PrintProgramHelp(std::FILE* out, bool json, const std::string& invokedAs);
// The usage, explanation and options of one command.
void PrintCommandHelp(std::FILE* out, bool json, const Command& command);
// The commands of a group ("phonectl phone --help"): each one's usage and summary.
void PrintGroupHelp(std::FILE* out, bool json, const std::string& group, const std::vector<const Command*>& commands);

}  // namespace phonectl
