#include "simulated_phone.h"

#include <windows.h>

#include <string>

#include "output_text.h"
#include "simphone.h"

namespace phonectl {

namespace {

// The control function `name` of the simulator loaded in this process, or null.
template <typename Function>
Function SimulatorEntry(const char* name) {
  HMODULE world = ::GetModuleHandleW(L"simphone.dll");
  if (world == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(world, name)));
}

}  // namespace

std::optional<std::string> SimulatedPhoneState(const std::wstring& serial, const char* key) {
  auto phoneGet = SimulatorEntry<decltype(&::sim_phone_get)>("sim_phone_get");
  if (phoneGet == nullptr) return std::nullopt;
  // A value longer than the buffer (a long path) is read again into one that fits.
  std::string narrow = ToUtf8(serial.c_str());
  for (uint32_t capacity = 1024; capacity <= (1u << 20); capacity *= 4) {
    std::string value(capacity, '\0');
    if (phoneGet(narrow.c_str(), key, value.data(), capacity) == SIM_OK) {
      value.resize(std::char_traits<char>::length(value.c_str()));
      return value;
    }
    // SIM_E_BAD_ARGUMENT is both "unknown key" and "too small": a larger buffer decides.
  }
  return std::nullopt;
}

std::optional<std::string> SimulatorError() {
  auto lastError = SimulatorEntry<decltype(&::sim_last_error)>("sim_last_error");
  if (lastError == nullptr) return std::nullopt;
  const char* text = lastError();
  if (text == nullptr || *text == 0) return std::nullopt;
  return std::string(text);
}

}  // namespace phonectl
