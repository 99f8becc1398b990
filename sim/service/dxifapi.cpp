// TDMY_DXIFAPI.dll: the DXIF message library, forwarding to the simulated world.
// Test variants: SIM_VARIANT_INIT_FAILS (Initialize fails), SIM_VARIANT_NO_INITIALIZE and
// SIM_VARIANT_NO_SENDMESSAGE (that entry point is not exported).
#include "world_link.h"

using simphone::U;
using simphone::Unsupported;

#ifndef SIM_VARIANT_NO_INITIALIZE
SIM_EXPORT uint32_t DXIFAPI_Initialize(uint32_t version, uintptr_t reserved) {
  // The fault check comes first, so a scripted access violation or throw leaves this function
  // before the world handles the call. It also makes the first World() lookup. A failed lookup is
  // remembered, so later forwarded calls keep answering SIM_E_NO_WORLD, without another load
  // attempt, until this DLL is itself reloaded.
  simphone::ScriptedEntryFault(SIM_LIB_DXIF, "DXIFAPI_Initialize");
#ifdef SIM_VARIANT_INIT_FAILS
  Unsupported(SIM_LIB_DXIF, "DXIFAPI_Initialize", {version, reserved});
  return SIM_E_INIT_FAILS;
#else
  // The three service libraries share the table's Initialize member, so the library id has to go
  // first to tell them apart.
  SIM_FORWARD(Initialize, SIM_LIB_DXIF, version, reserved);
#endif
}
#endif
SIM_EXPORT uint32_t DXIFAPI_Terminate(uintptr_t reserved) {
  simphone::ScriptedEntryFault(SIM_LIB_DXIF, "DXIFAPI_Terminate");
  SIM_FORWARD(Terminate, SIM_LIB_DXIF, reserved);
}
SIM_EXPORT uint32_t DXIFAPI_GetAPIVersion() {
  simphone::ScriptedEntryFault(SIM_LIB_DXIF, "DXIFAPI_GetAPIVersion");
  // Only the journaling matters here: the result is dropped, and the caller gets 10 even when
  // simphone.dll cannot be found.
  Unsupported(SIM_LIB_DXIF, "DXIFAPI_GetAPIVersion", {});
  return 10;
}
SIM_EXPORT uint32_t DXIFAPI_OpenHandle(const wchar_t* serial, uint32_t* media, void** link) {
  simphone::ScriptedEntryFault(SIM_LIB_DXIF, "DXIFAPI_OpenHandle");
  SIM_FORWARD(DxifOpenHandle, serial, media, link);
}
SIM_EXPORT uint32_t DXIFAPI_CloseHandle(void* link) {
  simphone::ScriptedEntryFault(SIM_LIB_DXIF, "DXIFAPI_CloseHandle");
  SIM_FORWARD(DxifCloseHandle, link);
}
#ifndef SIM_VARIANT_NO_SENDMESSAGE
SIM_EXPORT uint32_t DXIFAPI_SendMessage(void* link, void* record, uint32_t value) {
  simphone::ScriptedEntryFault(SIM_LIB_DXIF, "DXIFAPI_SendMessage");
  // The macro contains the return statement, so nothing placed after it would run.
  SIM_FORWARD(DxifSendMessage, link, record, value);
}
#endif
SIM_EXPORT uint32_t DXIFAPI_FreeMessage(void* link, void* record) {
  simphone::ScriptedEntryFault(SIM_LIB_DXIF, "DXIFAPI_FreeMessage");
  SIM_FORWARD(DxifFreeMessage, link, record);
}
SIM_EXPORT uint32_t DXIFAPI_RegisterNotificationIF(void* link, uint32_t kind, IDXIFAPINotification* sink) {
  simphone::ScriptedEntryFault(SIM_LIB_DXIF, "DXIFAPI_RegisterNotificationIF");
  SIM_FORWARD(DxifRegisterNotificationIF, link, kind, sink);
}

// Entry points that no caller of this system uses.
SIM_EXPORT uint32_t DXIFAPI_RegisterNotification(uintptr_t a, uint32_t b, uint32_t c) {
  simphone::ScriptedEntryFault(SIM_LIB_DXIF, "DXIFAPI_RegisterNotification");
  // Unlike KelRegisterNotification, which is forwarded, this form ends in NotSupported, and that
  // result is what the caller receives.
  return Unsupported(SIM_LIB_DXIF, "DXIFAPI_RegisterNotification", {a, b, c});
}
SIM_EXPORT uint32_t DXIFAPI_RegisterNotificationCB(uintptr_t a, uint32_t b, uintptr_t c) {
  simphone::ScriptedEntryFault(SIM_LIB_DXIF, "DXIFAPI_RegisterNotificationCB");
  return Unsupported(SIM_LIB_DXIF, "DXIFAPI_RegisterNotificationCB", {a, b, c});
}
