#pragma once
// Makes the library's registry calls fail on purpose, as they fail for a user without the
// rights to write under HKEY_LOCAL_MACHINE or on a registry that is full: PhoneAPI64.dll's
// imports of RegCreateKeyExW, RegOpenKeyExW, RegSetValueExW and RegDeleteValueW are
// pointed at stand-ins that pass every call on, except those the plan names, which answer
// the plan's error without touching the registry.
//
// Typical usage:
//   FailingRegistry& registry = FailingRegistry::OfLibrary();
//   registry.Fail(RegistryCall::kSetValue, 2, ERROR_ACCESS_DENIED);   // the second write
//   EXPECT_EQ(DllRegisterServer(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
//   registry.Clear();
//
// Threading: the plan is set, used and cleared by the test's thread alone.
#include <windows.h>

#include <vector>

#include "import_redirect.h"

namespace phonetest {

enum class RegistryCall { kCreateKey, kOpenKey, kSetValue, kDeleteValue, kCount };

class FailingRegistry : public LibraryImports<FailingRegistry> {
 public:
  // Fails the `nth` call of `call` from now on (1: the next one) with `error`.
  void Fail(RegistryCall call, int nth, LSTATUS error) { Plan().push_back({call, nth, error}); }
  // Fails nothing more, and counts again from 0.
  void Clear() {
    Plan().clear();
    for (int i = 0; i < static_cast<int>(RegistryCall::kCount); ++i) Seen()[i] = 0;
  }
  // Calls of `call` since the last Clear (the failed ones too).
  int Calls(RegistryCall call) const { return Seen()[static_cast<int>(call)]; }

 private:
  struct Failure {
    RegistryCall call;
    int nth;
    LSTATUS error;
  };
  static std::vector<Failure>& Plan() {
    static std::vector<Failure> plan;
    return plan;
  }
  static int* Seen() {
    static int seen[static_cast<int>(RegistryCall::kCount)] = {};
    return seen;
  }
  // Counts the call; the error it is to answer, or ERROR_SUCCESS to pass it on.
  static LSTATUS Planned(RegistryCall call) {
    const int nth = ++Seen()[static_cast<int>(call)];
    for (const Failure& failure : Plan()) {
      if (failure.call == call && failure.nth == nth) return failure.error;
    }
    return ERROR_SUCCESS;
  }

  struct Originals {
    decltype(&::RegCreateKeyExW) createKey = nullptr;
    decltype(&::RegOpenKeyExW) openKey = nullptr;
    decltype(&::RegSetValueExW) setValue = nullptr;
    decltype(&::RegDeleteValueW) deleteValue = nullptr;
  };
  static Originals& Real() {
    static Originals originals;
    return originals;
  }

  static LSTATUS WINAPI CreateKeyStandIn(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                         REGSAM access, const LPSECURITY_ATTRIBUTES security, PHKEY result,
                                         LPDWORD disposition) {
    if (LSTATUS error = Planned(RegistryCall::kCreateKey)) return error;
    return Real().createKey(key, subKey, reserved, keyClass, options, access, security, result, disposition);
  }
  static LSTATUS WINAPI OpenKeyStandIn(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    if (LSTATUS error = Planned(RegistryCall::kOpenKey)) return error;
    return Real().openKey(key, subKey, options, access, result);
  }
  static LSTATUS WINAPI SetValueStandIn(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                        DWORD bytes) {
    if (LSTATUS error = Planned(RegistryCall::kSetValue)) return error;
    return Real().setValue(key, name, reserved, type, data, bytes);
  }
  static LSTATUS WINAPI DeleteValueStandIn(HKEY key, LPCWSTR name) {
    if (LSTATUS error = Planned(RegistryCall::kDeleteValue)) return error;
    return Real().deleteValue(key, name);
  }

  friend class LibraryImports<FailingRegistry>;
  explicit FailingRegistry(HMODULE module) {
    Originals& real = Real();
    installed_ = RedirectImport(module, "ADVAPI32.dll", "RegCreateKeyExW", &CreateKeyStandIn, real.createKey) &&
                 RedirectImport(module, "ADVAPI32.dll", "RegOpenKeyExW", &OpenKeyStandIn, real.openKey) &&
                 RedirectImport(module, "ADVAPI32.dll", "RegSetValueExW", &SetValueStandIn, real.setValue) &&
                 RedirectImport(module, "ADVAPI32.dll", "RegDeleteValueW", &DeleteValueStandIn, real.deleteValue);
  }

};

}  // namespace phonetest
