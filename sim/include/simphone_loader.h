#pragma once
// Header-only loader of simphone.dll, the simulated phone world, for tests, tools and
// programs that script the simulated phones (C++; the module is loaded at run time, so
// nothing is linked).
//
// Typical usage (a test of an application):
//   SimPhone sim = SimPhone::LoadRegistered();   // the simulator that siminstall registered
//   if (!sim) { ... sim.error() names what failed ... }
//   sim.reset();                                  // an empty world, no default world later
//   sim.load_world_text("[phone 3501]\nplatform = 0x2000020\nconnection = media=4\n");
//   ... run the program under test ...
//   sim.wait_idle(5000);
//   uint32_t left = sim.outstanding();            // 0: nothing open, registered or unfreed
//
// Every control function of simphone.h is a member of the same name without the "sim_"
// prefix. The module stays loaded while the SimPhone lives. PhoneAPI64.dll reaches the
// world through the service libraries, which load the simphone.dll of their own folder:
// a program drives the same world only when it loads that same file (LoadRegistered
// does, once siminstall has pointed the registry at the folder).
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
  X(event_link_notice) X(event_link_state) X(event_log_change) X(event_log_entry)        \
  X(event_raw) X(event_mutated) X(wait_idle)                                             \
  X(journal_count) X(journal_get) X(journal_record) X(journal_block) X(journal_clear)    \
  X(counters) X(outstanding) X(mode) X(service_start) X(service_stop) X(service_status)  \
  X(service_ping) X(install_registry) X(module_folder)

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

  // Loads the simphone.dll of the folder whose service libraries the registry names
  // (HKEY_LOCAL_MACHINE\SOFTWARE\Tandemy\API\ value OVMAPI64, written by siminstall or
  // install_registry): the world that PhoneAPI64.dll uses in this process.
  static SimPhone LoadRegistered() {
    char path[MAX_PATH] = {};
    DWORD size = sizeof path;
    if (::RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tandemy\\API\\", "OVMAPI64", RRF_RT_REG_SZ, nullptr, path,
                       &size) != ERROR_SUCCESS) {
      SimPhone sim;
      sim.error_ = "the registry names no device-management library (run siminstall.exe from the simulator's folder)";
      return sim;
    }
    std::string folder(path);
    size_t cut = folder.find_last_of("\\/");
    return Load(cut == std::string::npos ? std::string() : folder.substr(0, cut + 1));
  }

  // Loads simphone.dll from the "sim" folder beside the running program or, failing
  // that, from the "sim" folder beside the program's folder (the SDK's layout: programs
  // in bin\, the simulator in sim\).
  static SimPhone LoadBesideProgram() {
    const std::string folder = ProgramFolder();
    SimPhone sim = Load(folder + "sim\\");
    if (sim) return sim;
    SimPhone above = Load(folder + "..\\sim\\");
    if (!above && above.error_.rfind("cannot load ", 0) == 0)
      above.error_ = "cannot load simphone.dll from " + folder + "sim\\ nor from " + folder + "..\\sim\\";
    return above;
  }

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
