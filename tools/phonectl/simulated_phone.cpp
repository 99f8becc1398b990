#include "simulated_phone.h"

#include <windows.h>

#include "report.h"
#include "simphone.h"

namespace phonectl {

std::optional<std::string> SimulatedPhoneState(const std::wstring& serial, const char* key) {
  HMODULE world = ::GetModuleHandleW(L"simphone.dll");
  if (world == nullptr) return std::nullopt;
  auto phoneGet = reinterpret_cast<decltype(&::sim_phone_get)>(
      reinterpret_cast<void*>(::GetProcAddress(world, "sim_phone_get")));
  if (phoneGet == nullptr) return std::nullopt;
  char value[1024] = {};
  if (phoneGet(ToUtf8(serial.c_str()).c_str(), key, value, sizeof value) != SIM_OK) return std::nullopt;
  return std::string(value);
}

}  // namespace phonectl
