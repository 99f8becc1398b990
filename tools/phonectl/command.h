#pragma once
// One phonectl command: its name, what it takes (tables of options and operands checked
// by the one parser of command_line.h), its help, and the function that runs it.
// Each family of the library has its own file of commands (device information, device
// control, registration, ...); command_table.cpp lists the families.
//
// Typical usage (a commands file):
//   constexpr Operand kRingtoneOperands[] = {NumberOperand("KIND", "the tone", kToneKindRange),
//                                            TextOperand("PATH", "the tone's file")};
//   constexpr Command kCommands[] = {
//       {"ringtone", PhoneUse::kConnection, kRingtoneOperands, {}, "summary line", "help text\n", RunRingtone},
//   };
//   CommandFamily DeviceControlCommands() { return {"device control", kCommands}; }
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command_line.h"

namespace phonectl {

class PhoneLibrary;
class Report;

// Exit status of the program.
enum ExitStatus : int {
  kExitSuccess = 0,     // the operation returned 0
  kExitFailed = 1,      // the library returned a result code other than 0
  kExitUsage = 2,       // the command line was not understood
  kExitNoLibrary = 3,   // PhoneAPI64.dll could not be loaded or lacks an export
};

// The phone a command talks to (phone_choice.h chooses it) and, for a command that opens
// a handle, the connection media asked for.
struct PhoneOptions {
  std::wstring serial;
  uint32_t media = 1;
};

// Everything a command's run function needs.
struct Invocation {
  PhoneLibrary& library;
  const PhoneOptions& phone;         // meaningful for commands that take a phone
  const CommandLine& line;           // the command's own options and its operands
  const std::vector<std::wstring>& operands;  // line.Operands(), as given
  Report& report;
};

// What to do about a serial number that names no phone.
inline constexpr char kListThePhones[] = "\"phonectl devices\" lists the phones that --serial and --phone name";

// What a command needs of a phone: none; one phone (--serial SN or --phone N, else
// PHONECTL_SERIAL, else the only phone attached); or one phone and the media of the
// connection its handle uses (--media N as well).
enum class PhoneUse {
  kNone,
  kPhone,
  kConnection,
};

struct Command {
  const char* name;
  PhoneUse phone;
  Table<Operand> operands;   // in order; shown in the usage line by their names
  Table<Option> options;     // the command's own, besides the phone's and --json/--verbose/--help
  const char* summary;       // one line for the command list
  const char* help;          // the text of "phonectl COMMAND --help" after the usage line
  // Runs the command; its result code decides the exit status (see Report::succeeded).
  // A problem with an operand found only here is thrown as UsageError.
  void (*run)(const Invocation& invocation);
};

struct CommandFamily {
  const char* title;  // heading in the command list
  Table<Command> commands;
};

// The families, each defined in its own file.
CommandFamily DeviceListCommands();
CommandFamily DeviceInfoCommands();
CommandFamily DeviceControlCommands();
CommandFamily CallControlCommands();
CommandFamily WatchCommands();
CommandFamily EventLogCommands();
CommandFamily RegistrationCommands();
CommandFamily PhoneServiceCommands();
CommandFamily ConsoleCommands();

}  // namespace phonectl
