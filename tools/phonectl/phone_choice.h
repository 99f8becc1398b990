#pragma once
// Which phone a command talks to: the one --serial SN names; else the one --phone N
// names, N counting the phones as "phonectl devices" lists them (from 1); else the one
// whose serial number the environment variable PHONECTL_SERIAL holds; else the only phone
// attached. Finding the phones attached needs the simulated device-management library,
// which can list its phones (the library itself cannot); with another one a phone must be
// named. A choice that cannot be made is refused, with the phones' list where there is
// one: several phones and none named, --phone beyond the list, --serial beside --phone
// (exit status 2); no phone attached, or a world of simulated phones that cannot be
// loaded (exit status 1).
//
// Typical usage (main, before a phone command runs):
//   PhoneOptions phone;
//   phone.serial = ChoosePhone(line);   // throws PhoneChoiceError
#include <cstdint>
#include <string>
#include <vector>

#include "command_line.h"

namespace phonectl {

// Why no phone could be chosen, with the exit status it ends the run with.
struct PhoneChoiceError {
  int exitStatus;
  std::string message;     // one line
  std::string phoneLines;  // the phones attached, one indented line each ("  1  3501...  DXIF phone"), or empty
  std::string phonesJson;  // the same as the error object's member ",\"phones\":[...]", or empty
};

// The serial number of the phone the command line (or the environment) chooses.
std::wstring ChoosePhone(const CommandLine& line);

}  // namespace phonectl
