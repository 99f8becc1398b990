#pragma once
// How a service DLL reaches the world: it loads simphone.dll from its own folder, or
// from the parent folder (the test variants live in subfolders), and resolves the
// service table once. The world module is kept loaded for the rest of the process, so
// that phones, links and the journal outlive any unload of a service DLL.
#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "../include/simphone.h"
#include "../world/module_folder.h"
#include "../world/service_table.h"

#define SIM_EXPORT extern "C" __declspec(dllexport)

namespace simphone {

// Loads simphone.dll beside this module or one folder up; the handle is deliberately
// never released (see above).
inline const ServiceTable* ResolveWorld() {
  // UTF-16 and by full path: a folder outside the ANSI code page has no ANSI name.
  const std::wstring folder = ModuleFolderW();
  HMODULE world = LoadLibraryW((folder + L"simphone.dll").c_str());
  if (!world && folder.size() > 1) {
    const std::wstring parent = folder.substr(0, folder.size() - 1);
    const size_t cut = parent.find_last_of(L"\\/");
    if (cut != std::wstring::npos) world = LoadLibraryW((parent.substr(0, cut + 1) + L"simphone.dll").c_str());
  }
  if (!world) return nullptr;
  auto getter = reinterpret_cast<ServiceTableGetter>(reinterpret_cast<void*>(GetProcAddress(world, "simphone_service_table")));
  return getter ? getter(kServiceTableVersion) : nullptr;
}

// The world's table, or null when simphone.dll cannot be found (entry points then
// answer SIM_E_NO_WORLD). Resolved once through the system's one-time initialization and
// not through a function-local static: the C++ run time guards such a static with the
// thread library, which takes a slot of the process's thread-local storage that it never
// gives back when this DLL is unloaded. The library under test loads and unloads these
// DLLs on every open that finds them unloaded, so a client would run out of slots (and be
// aborted) after about a thousand such opens.
inline const ServiceTable* World() {
  static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  static const ServiceTable* table = nullptr;  // constant-initialized: no guard
  ::InitOnceExecuteOnce(
      &once,
      [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
        table = ResolveWorld();
        return TRUE;
      },
      nullptr, nullptr);
  return table;
}

// Journals a call of an entry point that this library does not offer.
inline uint32_t Unsupported(uint32_t library, const char* entry, std::initializer_list<uint64_t> args) {
  const ServiceTable* w = World();
  if (!w) return SIM_E_NO_WORLD;
  uint64_t a[6] = {};
  uint32_t n = 0;
  for (uint64_t v : args)
    if (n < 6) a[n++] = v;
  return w->NotSupported(library, entry, a, n);
}

inline uint64_t U(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The entry point fails here, in the service DLL's own code, when a test scripted it to:
// an access violation, or a C++ exception thrown out of the entry point.
inline void ScriptedEntryFault(uint32_t library, const char* entry) {
  const ServiceTable* w = World();
  if (!w) return;
  switch (w->EntryFault(library, entry)) {
    case SIM_FAULT_ACCESS_VIOLATION: {
      volatile uintptr_t nowhere = 0x10;
      *reinterpret_cast<volatile uint32_t*>(nowhere) = 0;
      break;
    }
    // Nothing with a destructor is alive between this throw and the caller, so the unwind
    // has no cleanup of this module's to run on its way out.
    case SIM_FAULT_THROW: throw std::runtime_error("scripted failure of a service library");
    default: break;
  }
}

}  // namespace simphone

// Forwards an entry point to the world's table.
#define SIM_FORWARD(member, ...)                            \
  do {                                                      \
    const simphone::ServiceTable* w_ = simphone::World();   \
    return w_ ? w_->member(__VA_ARGS__) : SIM_E_NO_WORLD;   \
  } while (0)
