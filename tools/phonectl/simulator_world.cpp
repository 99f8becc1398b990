#include "simulator_world.h"

#include <utility>

namespace phonectl {

namespace {

constexpr wchar_t kConfigurationKey[] = L"SOFTWARE\\Tandemy\\API\\";
constexpr wchar_t kDeviceManagementValue[] = L"OVMAPI64";

// Reads a text into value, with a larger buffer when a small one does not do.
template <typename Reader>
uint32_t ReadText(Reader reader, std::string& value) {
  uint32_t rc = SIM_OK;
  for (uint32_t capacity = 256; capacity <= (1u << 20); capacity *= 8) {
    value.assign(capacity, '\0');
    rc = reader(value.data(), capacity);
    if (rc != SIM_E_BAD_ARGUMENT) break;
  }
  value.resize(rc == SIM_OK ? std::char_traits<char>::length(value.c_str()) : 0);
  return rc;
}

}  // namespace

std::optional<std::wstring> RegisteredDeviceManagementLibrary() {
  DWORD size = 0;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, kConfigurationKey, kDeviceManagementValue, RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS ||
      size < sizeof(wchar_t)) {
    return std::nullopt;
  }
  std::wstring path(size / sizeof(wchar_t), L'\0');
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, kConfigurationKey, kDeviceManagementValue, RRF_RT_REG_SZ, nullptr, path.data(),
                     &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  path.resize(std::char_traits<wchar_t>::length(path.c_str()));
  return path;
}

std::string SimulatedPlatformName(const std::string& platform) {
  if (platform == kDxifPlatform) return "DXIF phone";
  if (platform == kZ7Platform) return "Z7 phone";
  return "phone of platform " + platform;
}

SimulatorWorld SimulatorWorld::Registered() {
  std::optional<std::wstring> library = RegisteredDeviceManagementLibrary();
  if (!library) {
    SimulatorWorld none;
    none.why_ = "no device-management library is registered (HKEY_LOCAL_MACHINE\\SOFTWARE\\Tandemy\\API\\ value "
                "OVMAPI64): run siminstall for the simulated phones";
    return none;
  }
  const size_t cut = library->find_last_of(L"\\/");
  SimulatorWorld world(cut == std::wstring::npos ? std::wstring() : library->substr(0, cut + 1));
  if (!world) world.why_ = "the registered device-management library is not the simulated one (no simphone.dll beside it)";
  return world;
}

SimulatorWorld::SimulatorWorld(const std::wstring& folder) {
  module_ = ::LoadLibraryW((folder + L"simphone.dll").c_str());
  if (module_ == nullptr) return;
  serial_ = Entry<decltype(&::sim_phone_serial)>("sim_phone_serial");
  get_ = Entry<decltype(&::sim_phone_get)>("sim_phone_get");
  lastError_ = Entry<decltype(&::sim_last_error)>("sim_last_error");
}

SimulatorWorld::SimulatorWorld(SimulatorWorld&& other) noexcept
    : module_(std::exchange(other.module_, nullptr)),
      serial_(other.serial_),
      get_(other.get_),
      lastError_(other.lastError_),
      why_(std::move(other.why_)) {}

SimulatorWorld::~SimulatorWorld() {
  if (module_) ::FreeLibrary(module_);
}

uint32_t SimulatorWorld::Serial(uint32_t index, std::string& serial) const {
  return ReadText([&](char* b, uint32_t n) { return serial_(index, b, n); }, serial);
}

std::optional<std::string> SimulatorWorld::Get(const std::string& serial, const char* key) const {
  std::string value;
  if (ReadText([&](char* b, uint32_t n) { return get_(serial.c_str(), key, b, n); }, value) != SIM_OK) return std::nullopt;
  return value;
}

}  // namespace phonectl
