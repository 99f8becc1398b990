// DllRegisterServer / DllUnregisterServer: record or remove the library's own path under
// the four family value names of the configuration key, through the wide registry
// functions. Both always report success and touch nothing else in the registry.
#include <windows.h>

#include <vector>

#include "api/module_handle.h"
#include "base/win_handles.h"
#include "binding/configuration_key.h"
#include "phoneapi.h"

namespace {

// Read and write, as the installers of the product family open the key.
constexpr REGSAM kRegistrationAccess = KEY_READ | KEY_WRITE;  // 0x2001F

// The value names, in the order written and deleted.
constexpr const wchar_t* kFamilyValueNames[] = {L"DIAPI64", L"DCAPI64", L"ELOGAPI64", L"CCAPI64"};

constexpr DWORD kFirstPathCapacity = 500;
constexpr DWORD kLongestPathCapacity = 32768;

// The module's full path; empty when it cannot be had. A path longer than the usual
// buffer is read again into a larger one rather than written truncated.
std::vector<wchar_t> ModulePath(HMODULE module) {
  for (DWORD capacity = kFirstPathCapacity; capacity <= kLongestPathCapacity; capacity *= 2) {
    std::vector<wchar_t> path(capacity, L'\0');
    const DWORD length = ::GetModuleFileNameW(module, path.data(), capacity);
    if (length == 0) return {};
    if (length < capacity) {
      path.resize(length + 1);
      return path;
    }
  }
  return {};
}

}  // namespace

// Writes the library's full path under DIAPI64, DCAPI64, ELOGAPI64 and CCAPI64.
// Returns 0 in every case, also when the key cannot be created or a write fails.
extern "C" long DllRegisterServer(void) {
  phoneapi::UniqueRegKey key;
  if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, phoneapi::kConfigurationKeyW, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        kRegistrationAccess, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
    return S_OK;
  }
  HMODULE module = phoneapi::LibraryModule();
  if (module == nullptr) return S_OK;
  const std::vector<wchar_t> path = ModulePath(module);
  if (path.empty()) return S_OK;
  const DWORD bytes = static_cast<DWORD>(path.size() * sizeof(wchar_t));
  for (const wchar_t* name : kFamilyValueNames) {
    ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.data()), bytes);
  }
  return S_OK;
}

// Deletes the four values written by DllRegisterServer; the key and every other value
// stay. Returns 0 in every case.
extern "C" long DllUnregisterServer(void) {
  phoneapi::UniqueRegKey key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, phoneapi::kConfigurationKeyW, 0, kRegistrationAccess, key.put()) !=
      ERROR_SUCCESS) {
    return S_OK;
  }
  for (const wchar_t* name : kFamilyValueNames) ::RegDeleteValueW(key.get(), name);
  return S_OK;
}
