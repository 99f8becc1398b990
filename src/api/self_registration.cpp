// DllRegisterServer / DllUnregisterServer: record or remove the library's own path under
// the four family value names of the configuration key, through the wide registry
// functions. Both always report success and touch nothing else in the registry.
#include <windows.h>

#include <memory>
#include <new>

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

// The module's full path with its terminating zero, in a buffer of the process heap.
struct ModulePath {
  std::unique_ptr<wchar_t[]> text;
  DWORD characters = 0;  // the terminator included; 0 when the path cannot be had
};

// A path longer than the usual buffer is read again into a larger one rather than
// written truncated. Nothing is thrown: a buffer that cannot be allocated gives no path.
ModulePath ReadModulePath(HMODULE module) {
  for (DWORD capacity = kFirstPathCapacity; capacity <= kLongestPathCapacity; capacity *= 2) {
    ModulePath path{std::unique_ptr<wchar_t[]>(new (std::nothrow) wchar_t[capacity]()), 0};
    if (!path.text) return {};
    const DWORD length = ::GetModuleFileNameW(module, path.text.get(), capacity);
    if (length == 0) return {};
    if (length < capacity) {
      path.characters = length + 1;
      return path;
    }
  }
  return {};
}

}  // namespace

// Writes the library's full path under DIAPI64, DCAPI64, ELOGAPI64 and CCAPI64.
// Returns 0 in every case, also when the key cannot be created, the path cannot be read
// (or its buffer allocated) or a write fails.
extern "C" long DllRegisterServer(void) {
  phoneapi::UniqueRegKey key;
  if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, phoneapi::kConfigurationKeyW, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        kRegistrationAccess, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
    return S_OK;
  }
  HMODULE module = phoneapi::LibraryModule();
  if (module == nullptr) return S_OK;
  const ModulePath path = ReadModulePath(module);
  if (path.characters == 0) return S_OK;
  const DWORD bytes = path.characters * static_cast<DWORD>(sizeof(wchar_t));
  for (const wchar_t* name : kFamilyValueNames) {
    ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.text.get()), bytes);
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
