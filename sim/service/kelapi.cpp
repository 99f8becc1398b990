// KelAPI64.dll: the Kel connection library, forwarding to the simulated world.
#include "world_link.h"

using simphone::U;
using simphone::Unsupported;

SIM_EXPORT uint32_t KelAPI_Initialize(uint32_t version, uintptr_t reserved) {
  simphone::ScriptedEntryFault(SIM_LIB_KEL, "KelAPI_Initialize");
#ifdef SIM_VARIANT_INIT_FAILS
  // This build still journals the attempt with both arguments, but the world's Initialize is not
  // reached. SIM_E_INIT_FAILS is returned whether or not a world was found, so here it takes the
  // place of SIM_E_NO_WORLD.
  Unsupported(SIM_LIB_KEL, "KelAPI_Initialize", {version, reserved});
  return SIM_E_INIT_FAILS;
#else
  SIM_FORWARD(Initialize, SIM_LIB_KEL, version, reserved);
#endif
}
SIM_EXPORT uint32_t KelAPI_Terminate(uintptr_t reserved) {
  simphone::ScriptedEntryFault(SIM_LIB_KEL, "KelAPI_Terminate");
  SIM_FORWARD(Terminate, SIM_LIB_KEL, reserved);
}
SIM_EXPORT uint32_t KelOpenConnectionUsingSN(const wchar_t* serial, uint32_t* media, void** connection) {
  simphone::ScriptedEntryFault(SIM_LIB_KEL, "KelOpenConnectionUsingSN");
  // The pointers are passed on unchecked. Without a world nothing is written to media or
  // connection, so a caller has to test the result before using either.
  SIM_FORWARD(KelOpenConnectionUsingSN, serial, media, connection);
}
SIM_EXPORT uint32_t KelCloseConnection(void* connection) {
  simphone::ScriptedEntryFault(SIM_LIB_KEL, "KelCloseConnection");
  SIM_FORWARD(KelCloseConnection, connection);
}
SIM_EXPORT uint32_t KelRegisterNotificationIF(void* connection, uint32_t kind, IKelNotify* sink) {
  simphone::ScriptedEntryFault(SIM_LIB_KEL, "KelRegisterNotificationIF");
  SIM_FORWARD(KelRegisterNotificationIF, connection, kind, sink);
}
SIM_EXPORT uint32_t KelRegisterNotification(void* connection, uint32_t kind, uint32_t identifier) {
  simphone::ScriptedEntryFault(SIM_LIB_KEL, "KelRegisterNotification");
  SIM_FORWARD(KelRegisterNotification, connection, kind, identifier);
}
SIM_EXPORT uint32_t KelSendMessage(void* connection, uint32_t identifier, void* record) {
  simphone::ScriptedEntryFault(SIM_LIB_KEL, "KelSendMessage");
  // The identifier goes before the record here, while DXIFAPI_SendMessage passes the record before
  // its value; keep each order as its own table member expects it.
  SIM_FORWARD(KelSendMessage, connection, identifier, record);
}
SIM_EXPORT uint32_t KelFreeMessage(void* connection, uint32_t identifier, void* record) {
  simphone::ScriptedEntryFault(SIM_LIB_KEL, "KelFreeMessage");
  // The record is an untyped pointer, so the identifier travels with it to the world, which
  // handles the release.
  SIM_FORWARD(KelFreeMessage, connection, identifier, record);
}

// Entry points that no caller of this system uses.
SIM_EXPORT uint32_t KelGetAPIVersion(uintptr_t a) {
  simphone::ScriptedEntryFault(SIM_LIB_KEL, "KelGetAPIVersion");
  return Unsupported(SIM_LIB_KEL, "KelGetAPIVersion", {a});
}
SIM_EXPORT uint32_t KelOpenConnection(uint32_t a, uintptr_t b) {
  simphone::ScriptedEntryFault(SIM_LIB_KEL, "KelOpenConnection");
  // The 32-bit a is widened to 64 bits in the list. With a = 5, NotSupported gets 5 in slot 0, b
  // in slot 1 and a count of 2; the other four slots stay zero.
  return Unsupported(SIM_LIB_KEL, "KelOpenConnection", {a, b});
}
SIM_EXPORT uint32_t KelMsgSupportQuery(uintptr_t a, uint32_t b, uintptr_t c) {
  simphone::ScriptedEntryFault(SIM_LIB_KEL, "KelMsgSupportQuery");
  return Unsupported(SIM_LIB_KEL, "KelMsgSupportQuery", {a, b, c});
}
SIM_EXPORT uint32_t KelRegisterCallback(uintptr_t a, uint32_t b, uintptr_t c) {
  simphone::ScriptedEntryFault(SIM_LIB_KEL, "KelRegisterCallback");
  return Unsupported(SIM_LIB_KEL, "KelRegisterCallback", {a, b, c});
}
