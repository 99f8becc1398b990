// Initialize and Terminate of the three libraries: counted, version-checked, nested.
// The last Terminate of a library drops its open managers, links or connections, as a
// library that lets go of its phones would.
#include "service_call.h"
#include "service_functions.h"

namespace simphone {

static const char* const kInitializeNames[SIM_LIB_COUNT] = {"OVMAPI_Initialize", "DXIFAPI_Initialize", "KelAPI_Initialize"};
static const char* const kTerminateNames[SIM_LIB_COUNT] = {"OVMAPI_Terminate", "DXIFAPI_Terminate", "KelAPI_Terminate"};

uint32_t Initialize(uint32_t library, uint32_t version, uintptr_t reserved) {
  if (library >= SIM_LIB_COUNT) return SIM_E_BAD_ARGUMENT;
  ServiceCall call(library, kInitializeNames[library], 0, {version, reserved});
  ++call.world.initializeCalls[library];
  if (!call.world.worldFileError.empty()) {
    // A world that could not be loaded is refused loudly rather than served half empty.
    call.world.lastError = call.world.worldFileError;
    return call.Done(SIM_E_WORLD_FILE);
  }
  uint32_t expected = library == SIM_LIB_QEN ? 30 : 10;
  if (version != expected) return call.Bad(SIM_E_BAD_VERSION);
  FaultOutcome f = call.Faults(0, 0);
  if (f.active && f.fault.action == SIM_FAULT_FAIL) return call.Done(f.fault.code);
  ++call.world.initialized[library];
  return call.Done(SIM_OK);
}

uint32_t Terminate(uint32_t library, uintptr_t reserved) {
  if (library >= SIM_LIB_COUNT) return SIM_E_BAD_ARGUMENT;
  ServiceCall call(library, kTerminateNames[library], 0, {reserved});
  ++call.world.terminateCalls[library];
  if (call.world.initialized[library] == 0) return call.Bad(SIM_E_NOT_INITIALIZED);
  FaultOutcome f = call.Faults(0, 0);
  if (f.active && f.fault.action == SIM_FAULT_FAIL) return call.Done(f.fault.code);
  if (call.world.initialized[library] == 0) return call.Bad(SIM_E_NOT_INITIALIZED);  // reset while held
  if (--call.world.initialized[library] == 0) {
    // A callback running into a sink of this library finishes before its links go; the
    // phone service, when the phones are its, forgets them too.
    call.world.WaitLibraryIdle(call.guard, library);
    if (call.world.mode == WorldMode::kShared) {
      if (library == SIM_LIB_DXIF)
        for (auto& [h, link] : call.world.dxifLinks) call.phones().LinkClosed(h);
      if (library == SIM_LIB_KEL)
        for (auto& [h, connection] : call.world.kelConnections) call.phones().LinkClosed(h);
    }
    call.world.DropLinks(library);
  }
  return call.Done(SIM_OK);
}

// Journals the call that is to fault, with SIM_E_FAULTED as its result.
uint32_t EntryFault(uint32_t library, const char* entry) {
  World& w = World::Instance();
  auto guard = w.lock.Acquire();
  SIM_FAULT f{};
  if (library >= SIM_LIB_COUNT || !entry || !w.faults.NextEntryFault(library, entry, &f)) return 0;
  w.journal.SetResult(w.journal.Add(library, SIM_JOURNAL_CALL, entry, 0, {}), SIM_E_FAULTED);
  return f.action;
}

uint32_t NotSupported(uint32_t library, const char* entry, const uint64_t* args, uint32_t argCount) {
  if (library >= SIM_LIB_COUNT) return SIM_E_BAD_ARGUMENT;
  uint64_t a[6] = {};
  for (uint32_t i = 0; i < argCount && i < 6; ++i) a[i] = args[i];
  ServiceCall call(library, entry, 0, {a[0], a[1], a[2], a[3], a[4], a[5]});
  // Faults apply here too, so that a test can hold or fail any entry point.
  FaultOutcome f = call.Faults(0, 0);
  if (f.active && f.fault.action == SIM_FAULT_FAIL) return call.Done(f.fault.code);
  return call.Done(SIM_E_NOT_SUPPORTED);
}

}  // namespace simphone
