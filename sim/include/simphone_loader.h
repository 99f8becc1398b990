#pragma once
// Header-only loader of simphone.dll for tests, tools and the demo.
//
// Typical usage:
//   SimPhone sim = SimPhone::Load("C:\\...\\bin\\sim\\");   // or SimPhone::LoadBeside(exeFolder)
//   if (!sim) { ... sim.error() names what failed ... }
//   sim.reset();
//   sim.install_registry(nullptr);   // registry values point at bin/sim's service DLLs
//
// Every control function of simphone.h is a member of the same name without the "sim_"
// prefix. The module stays loaded while the SimPhone lives; the service DLLs load the
// same file and therefore share its world.
#include <windows.h>

#include <cstdio>
#include <string>

#include "simphone.h"

class SimPhone {
 public:
#define SIMPHONE_FUNCTIONS(X)                                                            \
  X(reset) X(load_world_text) X(load_world_file) X(phone_set) X(phone_get) X(phone_serial) X(last_error) \
  X(fault_add) X(fault_clear) X(gate_wait_arrived) X(gate_release)                       \
  X(event_incoming_call) X(event_call_state) X(event_dxif_call_message)                  \
  X(event_link_notice) X(event_log_change) X(event_raw) X(event_mutated) X(wait_idle)     \
  X(journal_count) X(journal_get) X(journal_record) X(journal_block) X(journal_clear)    \
  X(counters) X(outstanding) X(install_registry) X(module_folder)

#define SIMPHONE_MEMBER(name) decltype(&::sim_##name) name = nullptr;
  SIMPHONE_FUNCTIONS(SIMPHONE_MEMBER)
#undef SIMPHONE_MEMBER

  SimPhone() = default;
  SimPhone(const SimPhone&) = delete;
  SimPhone& operator=(const SimPhone&) = delete;
  SimPhone(SimPhone&& other) noexcept { *this = std::move(other); }
  SimPhone& operator=(SimPhone&& other) noexcept {
    if (this != &other) {
      Unload();
#define SIMPHONE_MOVE(name) name = other.name; other.name = nullptr;
      SIMPHONE_FUNCTIONS(SIMPHONE_MOVE)
#undef SIMPHONE_MOVE
      module_ = other.module_;
      other.module_ = nullptr;
      error_ = std::move(other.error_);
    }
    return *this;
  }
  ~SimPhone() { Unload(); }

  // Loads folder\simphone.dll (folder with or without a trailing backslash) and resolves
  // every control function; on failure the object is empty and error() says why.
  static SimPhone Load(const std::string& folder) {
    SimPhone sim;
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    path += "simphone.dll";
    sim.module_ = ::LoadLibraryA(path.c_str());
    if (!sim.module_) {
      sim.error_ = "cannot load " + path;
      return sim;
    }
#define SIMPHONE_RESOLVE(name)                                                              \
    sim.name = reinterpret_cast<decltype(&::sim_##name)>(                                   \
        reinterpret_cast<void*>(::GetProcAddress(sim.module_, "sim_" #name)));              \
    if (!sim.name) { sim.error_ = "simphone.dll lacks sim_" #name; sim.Unload(); return sim; }
    SIMPHONE_FUNCTIONS(SIMPHONE_RESOLVE)
#undef SIMPHONE_RESOLVE
    return sim;
  }

  // Loads simphone.dll from the "sim" folder beside the running program (bin\sim\ for
  // programs in bin\).
  static SimPhone LoadBesideProgram() { return Load(ProgramFolder() + "sim\\"); }

  // Folder of the running program, with a trailing backslash.
  static std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    size_t cut = s.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
  }

  explicit operator bool() const { return module_ != nullptr; }
  const std::string& error() const { return error_; }
  HMODULE module() const { return module_; }

  // Reads the counters into `out` (its size field set here); the result of sim_counters.
  uint32_t ReadCounters(SIM_COUNTERS& out) {
    out = SIM_COUNTERS{};
    out.size = sizeof out;
    return counters(&out);
  }

 private:
  // The one place that releases the module.
  void Unload() {
#define SIMPHONE_CLEAR(name) name = nullptr;
    SIMPHONE_FUNCTIONS(SIMPHONE_CLEAR)
#undef SIMPHONE_CLEAR
    if (module_) ::FreeLibrary(module_);
    module_ = nullptr;
  }

  HMODULE module_ = nullptr;
  std::string error_;
};

// A fault of `library` for the next call of `entry` ("" = any of its entry points); the
// caller sets message, selector, count, code and value where it needs others.
inline SIM_FAULT MakeSimFault(uint32_t library, const char* entry, uint32_t action) {
  SIM_FAULT fault = {};
  fault.size = sizeof fault;
  fault.library = library;
  std::snprintf(fault.entry, sizeof fault.entry, "%s", entry);
  fault.action = action;
  fault.count = 1;
  return fault;
}
