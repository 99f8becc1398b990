// DllRegisterServer / DllUnregisterServer: record or remove the library's own path under
// the families' value names of the configuration key (api/family_descriptors.h), through the wide registry
// functions, and touch nothing else in the registry. Both report what failed as regsvr32
// and installers read it: HRESULT_FROM_WIN32 of the first registry call that failed.
#include <windows.h>

#include <memory>
#include <new>

#include "api/family_descriptors.h"
#include "api/module_handle.h"
#include "base/win_handles.h"
#include "binding/configuration_key.h"
#include "phoneapi.h"

namespace {

// Read and write, as the installers of the product family open the key.
constexpr REGSAM kRegistrationAccess = KEY_READ | KEY_WRITE;  // 0x2001F

constexpr DWORD kFirstPathCapacity = 500;
constexpr DWORD kLongestPathCapacity = 32768;

// The module's full path with its terminating zero, in a buffer of the process heap, or
// why it cannot be had.
struct ModulePath {
  std::unique_ptr<wchar_t[]> text;
  DWORD characters = 0;  // the terminator included; 0 when the path cannot be had
  HRESULT failure = S_OK;
};

// A path longer than the usual buffer is read again into a larger one rather than
// written truncated. Nothing is thrown: a buffer that cannot be allocated gives no path.
ModulePath ReadModulePath(HMODULE module) {
  for (DWORD capacity = kFirstPathCapacity; capacity <= kLongestPathCapacity; capacity *= 2) {
    ModulePath path{std::unique_ptr<wchar_t[]>(new (std::nothrow) wchar_t[capacity]()), 0};
    if (!path.text) return {nullptr, 0, E_OUTOFMEMORY};
    const DWORD length = ::GetModuleFileNameW(module, path.text.get(), capacity);
    if (length == 0) return {nullptr, 0, HRESULT_FROM_WIN32(::GetLastError())};
    if (length < capacity) {
      path.characters = length + 1;
      return path;
    }
  }
  return {nullptr, 0, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)};
}

// The first failure of a sequence of registry calls, as an HRESULT.
class FirstFailure {
 public:
  void Note(LSTATUS status) {
    if (status != ERROR_SUCCESS && result_ == S_OK) result_ = HRESULT_FROM_WIN32(status);
  }
  HRESULT Result() const { return result_; }

 private:
  HRESULT result_ = S_OK;
};

}  // namespace

// Writes the library's full path under DIAPI64, DCAPI64, ELOGAPI64 and CCAPI64; every
// value is written even when one before failed, and nothing is undone.
// Returns S_OK, or HRESULT_FROM_WIN32 of the first failing registry call (the key that
// cannot be created or opened, E_ACCESSDENIED without the rights to write under
// HKEY_LOCAL_MACHINE; a failed write), E_OUTOFMEMORY when the path's buffer cannot be
// allocated, E_UNEXPECTED when the module is not known.
extern "C" long DllRegisterServer(void) {
  phoneapi::UniqueRegKey key;
  const LSTATUS created = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, phoneapi::kConfigurationKeyW, 0, nullptr,
                                            REG_OPTION_NON_VOLATILE, kRegistrationAccess, nullptr, key.put(), nullptr);
  if (created != ERROR_SUCCESS) return HRESULT_FROM_WIN32(created);
  HMODULE module = phoneapi::LibraryModule();
  if (module == nullptr) return E_UNEXPECTED;
  const ModulePath path = ReadModulePath(module);
  if (path.characters == 0) return path.failure;
  const DWORD bytes = path.characters * static_cast<DWORD>(sizeof(wchar_t));
  FirstFailure failure;
  for (const phoneapi::FamilyDescriptor& family : phoneapi::AllFamilyDescriptors()) {
    failure.Note(::RegSetValueExW(key.get(), family.registryValueName, 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(path.text.get()), bytes));
  }
  return failure.Result();
}

// Deletes the four values written by DllRegisterServer; the key and every other value
// stay. What is not there is not a failure: S_OK also when the key or a value is missing.
// Otherwise HRESULT_FROM_WIN32 of the first failing registry call (E_ACCESSDENIED without
// the rights).
extern "C" long DllUnregisterServer(void) {
  phoneapi::UniqueRegKey key;
  const LSTATUS opened =
      ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, phoneapi::kConfigurationKeyW, 0, kRegistrationAccess, key.put());
  if (opened == ERROR_FILE_NOT_FOUND) return S_OK;
  if (opened != ERROR_SUCCESS) return HRESULT_FROM_WIN32(opened);
  FirstFailure failure;
  for (const phoneapi::FamilyDescriptor& family : phoneapi::AllFamilyDescriptors()) {
    const LSTATUS deleted = ::RegDeleteValueW(key.get(), family.registryValueName);
    if (deleted != ERROR_FILE_NOT_FOUND) failure.Note(deleted);
  }
  return failure.Result();
}
