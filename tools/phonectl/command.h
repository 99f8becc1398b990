#pragma once
// One phonectl command: its name, what it takes, its help, and the function that runs it.
// Each family of the library has its own file of commands (device information, device
// control, registration, ...); main.cpp only lists the families.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Thrown by a command that finds an operand it cannot use; main prints the usage.
struct UsageError {
  std::string message;
};

// The phone a command talks to: --serial SN and --media N.
struct PhoneOptions {
  std::wstring serial;
  uint32_t media = 1;
};

// Everything a command's run function needs.
struct Invocation {
  PhoneLibrary& library;
  const PhoneOptions& phone;
  const std::vector<std::wstring>& operands;
  Report& report;
};

struct Command {
  const char* name;
  const char* operands;      // as shown in the usage line, e.g. "KIND PATH"; "" for none
  size_t operandCount;
  bool takesPhone;           // accepts (and needs) --serial and --media
  const char* summary;       // one line for the command list
  const char* help;          // the text of "phonectl COMMAND --help" after the usage line
  // Runs the command; its result code decides the exit status (see Report::succeeded).
  void (*run)(const Invocation& invocation);
};

struct CommandFamily {
  const char* title;  // heading in the command list
  const Command* commands;
  size_t count;
};

// The families, each defined in its own file.
CommandFamily DeviceInfoCommands();
CommandFamily DeviceControlCommands();
CommandFamily RegistrationCommands();

}  // namespace phonectl
