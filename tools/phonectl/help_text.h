#pragma once
// phonectl's help, written from the command table: the list of commands and options
// ("phonectl --help") and one command's usage, explanation and options ("phonectl
// COMMAND --help"); for a person, or with --json as one JSON object:
//   {"command":"battery","exit_status":0,"help":{"usage":"phonectl battery ...","summary":"...",
//    "text":"Reads ...","operands":[{"name":"KIND","kind":"number","optional":false,"help":"...",
//    "values":"1 to 4"},...],"options":[{"name":"--media","value":"N","required":false,"help":"...",
//    "values":"any (1), 2, 4, 8 or 16"},...]}}
// ("required" stays for the scripts that read it: no option is required, a phone may be
// chosen without --serial.)
// A number option or operand's help ends with a line "values: " and the RangeText of its
// range, the words the parser's refusal of a value outside it ends with ("give ...").
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"

namespace phonectl {

// The one-line usage of a command: "usage: phonectl ringtone [--serial SN] [--phone N] [--media N] KIND PATH [--json]".
void PrintUsageLine(std::FILE* out, const Command& command);

// The list of commands and options; `invokedAs` names the run in JSON ("--help", "help").
void PrintProgramHelp(std::FILE* out, bool json, const std::string& invokedAs);
// The usage, explanation and options of one command.
void PrintCommandHelp(std::FILE* out, bool json, const Command& command);
// The commands of a group ("phonectl phone --help"): each one's usage and summary.
void PrintGroupHelp(std::FILE* out, bool json, const std::string& group, const std::vector<const Command*>& commands);

}  // namespace phonectl
