#pragma once
// Points one import of a loaded module at a function of the test's own, as the tests that
// make the library's platform calls fail (allocations, the registry) or watch them (the
// rights it asks for) need: the module's import address table entry for `function` of
// `library` is overwritten, the address it held handed back.
//
// Typical usage:
//   static decltype(&::RegSetValueExW) real = nullptr;
//   RedirectImport(::GetModuleHandleW(L"PhoneAPI64.dll"), "ADVAPI32.dll", "RegSetValueExW", &StandIn, real);
//
// The redirection stays for the life of the process: the module may call at any time.
//
// A watch on the library's imports derives from LibraryImports, which makes it once per
// process, on PhoneAPI64.dll (loaded by the test program):
//   class FailingRegistry : public LibraryImports<FailingRegistry> {
//     friend class LibraryImports<FailingRegistry>;
//     explicit FailingRegistry(HMODULE library) { installed_ = RedirectImport(library, ...); }
//   };
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace phonetest {

// False when the module does not import `function` from `library` by name.
template <class Function>
bool RedirectImport(HMODULE module, const char* library, const char* function, Function standIn, Function& original) {
  if (module == nullptr) return false;
  auto* base = reinterpret_cast<uint8_t*>(module);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS64*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return false;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
    if (_stricmp(reinterpret_cast<const char*>(base + d->Name), library) != 0) continue;
    auto* names =
        reinterpret_cast<IMAGE_THUNK_DATA64*>(base + (d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk : d->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      DWORD protection = 0;
      if (!::VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection)) return false;
      original = reinterpret_cast<Function>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONGLONG>(standIn);
      ::VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      return true;
    }
  }
  return false;
}

// The one watch of kind `Watch` on PhoneAPI64.dll's imports, made on first use.
template <class Watch>
class LibraryImports {
 public:
  static Watch& OfLibrary() {
    static Watch watch(::GetModuleHandleW(L"PhoneAPI64.dll"));
    return watch;
  }
  LibraryImports(const LibraryImports&) = delete;
  LibraryImports& operator=(const LibraryImports&) = delete;

  // True when every import the watch needs was redirected.
  bool Installed() const { return installed_; }

 protected:
  LibraryImports() = default;
  bool installed_ = false;
};

}  // namespace phonetest
