#include "phone_choice.h"

#include <windows.h>

#include <optional>

#include "command.h"
#include "report.h"
#include "simulator_world.h"
#include "value_ranges.h"

namespace phonectl {
namespace {

constexpr wchar_t kSerialVariable[] = L"PHONECTL_SERIAL";

// The phones attached, in the order "phonectl devices" numbers them.
struct AttachedPhone {
  std::string serial;
  std::string platform;
};

// The value of PHONECTL_SERIAL; nothing when it is not set or empty (as a shell's
// "PHONECTL_SERIAL= phonectl ..." unsets it for one command).
std::optional<std::wstring> SerialFromEnvironment() {
  const DWORD length = ::GetEnvironmentVariableW(kSerialVariable, nullptr, 0);
  if (length <= 1) return std::nullopt;
  std::wstring value(length, L'\0');
  const DWORD copied = ::GetEnvironmentVariableW(kSerialVariable, value.data(), length);
  if (copied == 0 || copied >= length) return std::nullopt;
  value.resize(copied);
  return value;
}

// Every phone the simulated device-management library lists; throws when it cannot list.
std::vector<AttachedPhone> AttachedPhones(const std::string& whyNeeded) {
  SimulatorWorld world = SimulatorWorld::Registered();
  if (!world) {
    throw PhoneChoiceError{kExitUsage, whyNeeded + ": name it with --serial SN (" + world.why() + ")", "", ""};
  }
  std::vector<AttachedPhone> phones;
  std::string serial;
  uint32_t rc = SIM_OK;
  while ((rc = world.Serial(static_cast<uint32_t>(phones.size()), serial)) == SIM_OK) {
    phones.push_back({serial, world.Get(serial, "platform").value_or("?")});
  }
  // The list ends where no phone has the index; anything else (a world file that cannot
  // be loaded, a phone service that does not answer) is why there is no list.
  if (rc != SIM_E_UNKNOWN_PHONE) {
    const char* text = PHONECTL_SIM_ENTRY(world, sim_last_error)();
    throw PhoneChoiceError{kExitFailed, "the simulated phones cannot be listed: " + std::string(text ? text : ""), "",
                           ""};
  }
  return phones;
}

// The phones as the refusal lists them: readable lines, and the JSON member.
PhoneChoiceError Refusal(int exitStatus, const std::string& message, const std::vector<AttachedPhone>& phones) {
  PhoneChoiceError error{exitStatus, message, "", ",\"phones\":["};
  for (size_t i = 0; i < phones.size(); ++i) {
    error.phoneLines += "  " + std::to_string(i + 1) + "  " + phones[i].serial + "  " +
                        SimulatedPlatformName(phones[i].platform) + "\n";
    error.phonesJson += std::string(i == 0 ? "" : ",") + "{\"index\":" + std::to_string(i + 1) +
                        ",\"serial\":" + JsonQuote(phones[i].serial) + ",\"platform\":" + JsonQuote(phones[i].platform) +
                        "}";
  }
  error.phonesJson += "]";
  return error;
}

std::wstring Widened(const std::string& utf8) {
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length - 1 : 0), L'\0');
  if (length > 1) ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), length);
  return wide;
}

}  // namespace

std::wstring ChoosePhone(const CommandLine& line) {
  if (line.Has("--serial") && line.Has("--phone")) {
    throw PhoneChoiceError{kExitUsage, "--serial and --phone both name a phone: give one of them", "", ""};
  }
  if (line.Has("--serial")) return line.Text("--serial");
  if (std::optional<uint32_t> index = line.Number("--phone")) {
    const std::vector<AttachedPhone> phones = AttachedPhones("--phone N needs the list of phones");
    if (*index > phones.size()) {
      throw Refusal(kExitUsage,
                    "--phone: \"" + std::to_string(*index) + "\" is out of range; give " + RangeText(kPhoneIndexRange) +
                        ": " + (phones.empty() ? "none is attached" : std::to_string(phones.size()) + ", listed here"),
                    phones);
    }
    return Widened(phones[*index - 1].serial);
  }
  if (std::optional<std::wstring> serial = SerialFromEnvironment()) return *serial;
  const std::vector<AttachedPhone> phones = AttachedPhones("no phone is named");
  if (phones.empty()) throw Refusal(kExitFailed, "no phone is attached (\"phonectl devices\" lists none)", phones);
  if (phones.size() > 1) {
    throw Refusal(kExitUsage,
                  std::to_string(phones.size()) +
                      " phones are attached: name one with --serial SN or --phone N (or PHONECTL_SERIAL=SN)",
                  phones);
  }
  return Widened(phones.front().serial);
}

}  // namespace phonectl
