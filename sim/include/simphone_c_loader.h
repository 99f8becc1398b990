#ifndef SIMPHONE_C_LOADER_H
#define SIMPHONE_C_LOADER_H
/* Header-only loader of simphone.dll, the simulated phone world, for tests and programs
 * written in C (simphone_loader.h is the C++ one). The module is loaded at run time and
 * nothing is linked: a program drives the world PhoneAPI64.dll uses only when it loads
 * the simphone.dll beside the registered service libraries, as
 * SimPhoneControl_LoadRegistered does once siminstall has pointed the registry at them.
 *
 * Typical usage (a test of an application, in C):
 *   SimPhoneControl sim;
 *   if (!SimPhoneControl_LoadRegistered(&sim)) { ... sim.error says what failed ... }
 *   sim.reset();                       an empty world, no default world later
 *   sim.load_world_text("[phone 3501]\nplatform = 0x2000020\nconnection = media=4\n");
 *   ... run the code under test ...
 *   sim.wait_idle(5000);
 *   left = sim.outstanding();          0: nothing open, registered or unfreed
 *   SimPhoneControl_Unload(&sim);
 *
 * Every control function of simphone.h is a member of the same name without the "sim_"
 * prefix, called through the struct. The module stays loaded until SimPhoneControl_Unload.
 * C99 and later; every function here is static, so several files of one program may
 * include the header. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "simphone.h"

typedef struct SimPhoneControl {
  uint32_t (*reset)(void);
  uint32_t (*load_world_text)(const char* text);
  uint32_t (*load_world_file)(const char* path);
  uint32_t (*phone_set)(const char* serial, const char* key, const char* value);
  uint32_t (*phone_get)(const char* serial, const char* key, char* buffer, uint32_t capacity);
  uint32_t (*phone_serial)(uint32_t index, char* buffer, uint32_t capacity);
  const char* (*last_error)(void);
  uint32_t (*fault_add)(const SIM_FAULT* fault);
  uint32_t (*fault_clear)(void);
  uint32_t (*gate_wait_arrived)(uint32_t gate, uint32_t timeout_ms);
  uint32_t (*gate_release)(uint32_t gate);
  uint32_t (*event_incoming_call)(const char* serial, const char* number, uint32_t call_type, uint32_t* call_id);
  uint32_t (*event_call_state)(const char* serial, uint32_t call_id, uint32_t state, uint32_t detail, uint32_t cause);
  uint32_t (*event_dxif_call_message)(const char* serial, uint32_t message, uint32_t call_id_byte,
                                     uint32_t flag_byte, uint32_t cause);
  uint32_t (*event_link_notice)(const char* serial);
  uint32_t (*event_link_state)(const char* serial, uint32_t plugged);
  uint32_t (*event_log_change)(const char* serial, uint32_t entry_id, uint32_t change, uint32_t position);
  uint32_t (*event_log_entry)(const char* serial, uint32_t entry_id, const char* fields, uint32_t* entry);
  uint32_t (*event_raw)(const char* serial, uint32_t library, uint32_t message, const void* record, uint32_t size);
  uint32_t (*event_mutated)(const char* serial, uint32_t library, uint32_t message, uint32_t seed);
  uint32_t (*wait_idle)(uint32_t timeout_ms);
  uint32_t (*journal_count)(void);
  uint32_t (*journal_get)(uint32_t index, SIM_JOURNAL_ENTRY* entry);
  uint32_t (*journal_record)(uint32_t index, void* buffer, uint32_t capacity, uint32_t* length);
  uint32_t (*journal_block)(uint32_t index, uint32_t block, void* buffer, uint32_t capacity, uint32_t* length);
  uint32_t (*journal_clear)(void);
  uint32_t (*counters)(SIM_COUNTERS* counters);
  uint32_t (*outstanding)(void);
  uint32_t (*mode)(void);
  uint32_t (*service_start)(const char* world_file, uint32_t tied, uint32_t* pid);
  uint32_t (*service_stop)(uint32_t timeout_ms);
  uint32_t (*service_status)(SIM_SERVICE_STATUS* status);
  uint32_t (*service_ping)(uint32_t bytes);
  uint32_t (*install_registry)(const char* folder);
  uint32_t (*module_folder)(char* buffer, uint32_t capacity);
  HMODULE module;            /* NULL when not loaded */
  char error[MAX_PATH + 64]; /* why the last load failed; "" after a successful one */
} SimPhoneControl;

/* Unloads the module (if any) and empties every member; the error text stays. */
static __inline void SimPhoneControl_Unload(SimPhoneControl* sim) {
  HMODULE module = sim->module;
  memset(sim, 0, offsetof(SimPhoneControl, error));
  if (module) FreeLibrary(module);
}

/* Loads folder\simphone.dll (folder with or without a trailing backslash) and resolves
 * every control function. Returns 1, or 0 with every member empty and sim->error telling
 * what failed. */
static __inline int SimPhoneControl_Load(SimPhoneControl* sim, const char* folder) {
  static const struct {
    const char* name;
    size_t offset;
  } kEntries[] = {
      {"sim_reset", offsetof(SimPhoneControl, reset)},
      {"sim_load_world_text", offsetof(SimPhoneControl, load_world_text)},
      {"sim_load_world_file", offsetof(SimPhoneControl, load_world_file)},
      {"sim_phone_set", offsetof(SimPhoneControl, phone_set)},
      {"sim_phone_get", offsetof(SimPhoneControl, phone_get)},
      {"sim_phone_serial", offsetof(SimPhoneControl, phone_serial)},
      {"sim_last_error", offsetof(SimPhoneControl, last_error)},
      {"sim_fault_add", offsetof(SimPhoneControl, fault_add)},
      {"sim_fault_clear", offsetof(SimPhoneControl, fault_clear)},
      {"sim_gate_wait_arrived", offsetof(SimPhoneControl, gate_wait_arrived)},
      {"sim_gate_release", offsetof(SimPhoneControl, gate_release)},
      {"sim_event_incoming_call", offsetof(SimPhoneControl, event_incoming_call)},
      {"sim_event_call_state", offsetof(SimPhoneControl, event_call_state)},
      {"sim_event_dxif_call_message", offsetof(SimPhoneControl, event_dxif_call_message)},
      {"sim_event_link_notice", offsetof(SimPhoneControl, event_link_notice)},
      {"sim_event_link_state", offsetof(SimPhoneControl, event_link_state)},
      {"sim_event_log_change", offsetof(SimPhoneControl, event_log_change)},
      {"sim_event_log_entry", offsetof(SimPhoneControl, event_log_entry)},
      {"sim_event_raw", offsetof(SimPhoneControl, event_raw)},
      {"sim_event_mutated", offsetof(SimPhoneControl, event_mutated)},
      {"sim_wait_idle", offsetof(SimPhoneControl, wait_idle)},
      {"sim_journal_count", offsetof(SimPhoneControl, journal_count)},
      {"sim_journal_get", offsetof(SimPhoneControl, journal_get)},
      {"sim_journal_record", offsetof(SimPhoneControl, journal_record)},
      {"sim_journal_block", offsetof(SimPhoneControl, journal_block)},
      {"sim_journal_clear", offsetof(SimPhoneControl, journal_clear)},
      {"sim_counters", offsetof(SimPhoneControl, counters)},
      {"sim_outstanding", offsetof(SimPhoneControl, outstanding)},
      {"sim_mode", offsetof(SimPhoneControl, mode)},
      {"sim_service_start", offsetof(SimPhoneControl, service_start)},
      {"sim_service_stop", offsetof(SimPhoneControl, service_stop)},
      {"sim_service_status", offsetof(SimPhoneControl, service_status)},
      {"sim_service_ping", offsetof(SimPhoneControl, service_ping)},
      {"sim_install_registry", offsetof(SimPhoneControl, install_registry)},
      {"sim_module_folder", offsetof(SimPhoneControl, module_folder)},
  };
  const size_t length = strlen(folder);
  const char* separator = length == 0 || folder[length - 1] == '\\' || folder[length - 1] == '/' ? "" : "\\";
  char path[MAX_PATH];
  size_t i;
  memset(sim, 0, sizeof *sim);
  if (length + sizeof "\\simphone.dll" > sizeof path) {
    snprintf(sim->error, sizeof sim->error, "the folder's name is too long: %.*s...", 40, folder);
    return 0;
  }
  snprintf(path, sizeof path, "%s%s%s", folder, separator, "simphone.dll");
  sim->module = LoadLibraryA(path);
  if (!sim->module) {
    snprintf(sim->error, sizeof sim->error, "cannot load %s", path);
    return 0;
  }
  for (i = 0; i < sizeof kEntries / sizeof kEntries[0]; ++i) {
    FARPROC address = GetProcAddress(sim->module, kEntries[i].name);
    if (!address) {
      SimPhoneControl_Unload(sim);
      snprintf(sim->error, sizeof sim->error, "simphone.dll lacks %s", kEntries[i].name);
      return 0;
    }
    /* The member is a function pointer of the function's own type: the address is
     * copied in as the bytes it is. */
    memcpy((char*)sim + kEntries[i].offset, &address, sizeof address);
  }
  return 1;
}

/* Loads the simphone.dll of the folder whose service libraries the registry names
 * (HKEY_LOCAL_MACHINE\SOFTWARE\Tandemy\API\ value OVMAPI64, written by siminstall): the
 * world PhoneAPI64.dll uses in this process. */
static __inline int SimPhoneControl_LoadRegistered(SimPhoneControl* sim) {
  char path[MAX_PATH] = {0};
  DWORD size = sizeof path;
  char* cut;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tandemy\\API\\", "OVMAPI64", RRF_RT_REG_SZ, NULL, path, &size) !=
      ERROR_SUCCESS) {
    memset(sim, 0, sizeof *sim);
    snprintf(sim->error, sizeof sim->error, "%s",
             "the registry names no device-management library (run siminstall.exe from the simulator's folder)");
    return 0;
  }
  cut = strrchr(path, '\\');
  if (cut) cut[1] = '\0';
  else path[0] = '\0';
  return SimPhoneControl_Load(sim, path);
}

/* Loads simphone.dll from the "sim" folder beside the running program or, failing that,
 * from the "sim" folder beside the program's folder (the SDK's layout: programs in bin\,
 * the simulator in sim\). */
static __inline int SimPhoneControl_LoadBesideProgram(SimPhoneControl* sim) {
  char folder[MAX_PATH] = {0};
  char path[MAX_PATH + 8];
  const DWORD n = GetModuleFileNameA(NULL, folder, MAX_PATH);
  char* cut;
  if (n == 0 || n >= MAX_PATH) {
    memset(sim, 0, sizeof *sim);
    snprintf(sim->error, sizeof sim->error, "%s", "the program's own path is not known");
    return 0;
  }
  cut = strrchr(folder, '\\');
  if (cut) cut[1] = '\0';
  snprintf(path, sizeof path, "%ssim\\", folder);
  if (SimPhoneControl_Load(sim, path)) return 1;
  snprintf(path, sizeof path, "%s..\\sim\\", folder);
  if (SimPhoneControl_Load(sim, path)) return 1;
  snprintf(sim->error, sizeof sim->error, "cannot load simphone.dll from %ssim\\ nor from %s..\\sim\\", folder, folder);
  return 0;
}

/* A fault of `library` for the next call of `entry` ("" = any of its entry points); the
 * caller sets message, selector, count, code and value where it needs others. */
static __inline SIM_FAULT SimPhoneControl_MakeFault(uint32_t library, const char* entry, uint32_t action) {
  SIM_FAULT fault;
  memset(&fault, 0, sizeof fault);
  fault.size = sizeof fault;
  fault.library = library;
  snprintf(fault.entry, sizeof fault.entry, "%s", entry);
  fault.action = action;
  fault.count = 1;
  return fault;
}

#endif /* SIMPHONE_C_LOADER_H */
