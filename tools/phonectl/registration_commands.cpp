// Self-registration commands: record or remove the library's own path in the registry.
#include <windows.h>

#include "command.h"
#include "phone_library.h"
#include "report.h"

namespace phonectl {
namespace {

constexpr wchar_t kConfigurationKey[] = L"SOFTWARE\\Tandemy\\API\\";

struct RegistrationValue {
  const char* key;       // JSON key
  const wchar_t* name;   // registry value name
};
constexpr RegistrationValue kValues[] = {
    {"DIAPI64", L"DIAPI64"}, {"DCAPI64", L"DCAPI64"}, {"ELOGAPI64", L"ELOGAPI64"}, {"CCAPI64", L"CCAPI64"}};

// The text of a REG_SZ value under the configuration key, or nothing when absent.
std::optional<std::wstring> ReadRegistrationValue(const wchar_t* name) {
  wchar_t data[1024] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, kConfigurationKey, name, RRF_RT_REG_SZ, nullptr, data, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data);
}

// The registry itself is shown as well: each value must hold the library's path after
// register and be gone after unregister, whatever the export reported.
void ShowValues(const Invocation& invocation, bool registering) {
  std::wstring path = invocation.library.Path();
  bool asExpected = true;
  for (const RegistrationValue& value : kValues) {
    std::optional<std::wstring> data = ReadRegistrationValue(value.name);
    invocation.report.Text(value.key, value.key, data ? data->c_str() : nullptr, "(not set)");
    asExpected = asExpected && (registering ? (data && _wcsicmp(data->c_str(), path.c_str()) == 0) : !data);
  }
  if (!asExpected) {
    invocation.report.Problem(registering ? "the registry does not hold the library's path under every value"
                                          : "the registry still holds a registration value");
  }
}

// Registers the library and shows the values written.
void RunRegister(const Invocation& invocation) {
  invocation.report.Result("DllRegisterServer", PHONECTL_ENTRY(invocation.library, DllRegisterServer)());
  ShowValues(invocation, true);
}

// Unregisters the library and shows that the values are gone.
void RunUnregister(const Invocation& invocation) {
  invocation.report.Result("DllUnregisterServer", PHONECTL_ENTRY(invocation.library, DllUnregisterServer)());
  ShowValues(invocation, false);
}

constexpr Command kCommands[] = {
    {"register", PhoneUse::kNone, {}, {}, "record the library's path in the registry",
     "Calls DllRegisterServer, which writes the full path of PhoneAPI64.dll under the values\n"
     "DIAPI64, DCAPI64, ELOGAPI64 and CCAPI64 of HKEY_LOCAL_MACHINE\\SOFTWARE\\Tandemy\\API\\\n"
     "(administrator rights needed), then shows the four values. Exit status 1 when the\n"
     "library reports a failure (E_ACCESSDENIED without the rights) or the values do not\n"
     "hold the library's path.\n",
     RunRegister},
    {"unregister", PhoneUse::kNone, {}, {}, "remove the library's path from the registry",
     "Calls DllUnregisterServer, which deletes the four values that register wrote (and\n"
     "nothing else), then shows that they are gone; exit status 1 when one is still there.\n",
     RunUnregister},
};

}  // namespace

CommandFamily RegistrationCommands() { return {"registration", kCommands}; }

}  // namespace phonectl
