// Points the registry values that the library reads at the simulated service DLLs.
#include <windows.h>

#include <string>

#include "../include/simphone.h"
#include "module_folder.h"
#include "world.h"

namespace {

// Owns an open registry key for the lifetime of the object.
class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() {
    if (key_) RegCloseKey(key_);
  }
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

extern "C" SIMPHONE_API uint32_t sim_install_registry(const char* folder) {
  // The folder is UTF-8, so that a folder of any name can be recorded.
  std::wstring dir = folder && *folder ? simphone::Widen(folder) : simphone::ModuleFolderW();
  if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
  RegistryKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tandemy\\API\\", 0, nullptr, 0, KEY_WRITE, nullptr, key.out(),
                      nullptr) != ERROR_SUCCESS)
    return SIM_E_BAD_ARGUMENT;
  const wchar_t* const values[][2] = {
      {L"OVMAPI64", L"QenAPI64.dll"}, {L"DXIFAPI", L"TDMY_DXIFAPI.dll"}, {L"KelAPI64", L"KelAPI64.dll"}};
  for (auto& v : values) {
    std::wstring path = dir + v[1];
    if (RegSetValueExW(key.get(), v[0], 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
      return SIM_E_BAD_ARGUMENT;
  }
  return SIM_OK;
}

extern "C" SIMPHONE_API uint32_t sim_module_folder(char* buffer, uint32_t capacity) {
  std::string dir = simphone::ModuleFolder();
  if (!buffer || capacity <= dir.size()) return SIM_E_BAD_ARGUMENT;
  memcpy(buffer, dir.c_str(), dir.size() + 1);
  return SIM_OK;
}
