// KelAPI64.dll: the Kel connection library, forwarding to the simulated world.
#include "world_link.h"

using simphone::U;
using simphone::Unsupported;

SIM_EXPORT uint32_t KelAPI_Initialize(uint32_t version, uintptr_t reserved) {
#ifdef SIM_VARIANT_INIT_FAILS
  Unsupported(SIM_LIB_KEL, "KelAPI_Initialize", {version, reserved});
  return SIM_E_INIT_FAILS;
#else
  SIM_FORWARD(Initialize, SIM_LIB_KEL, version, reserved);
#endif
}
SIM_EXPORT uint32_t KelAPI_Terminate(uintptr_t reserved) { SIM_FORWARD(Terminate, SIM_LIB_KEL, reserved); }
SIM_EXPORT uint32_t KelOpenConnectionUsingSN(const wchar_t* serial, uint32_t* media, void** connection) {
  SIM_FORWARD(KelOpenConnectionUsingSN, serial, media, connection);
}
SIM_EXPORT uint32_t KelCloseConnection(void* connection) { SIM_FORWARD(KelCloseConnection, connection); }
SIM_EXPORT uint32_t KelRegisterNotificationIF(void* connection, uint32_t kind, IKelNotify* sink) {
  SIM_FORWARD(KelRegisterNotificationIF, connection, kind, sink);
}
SIM_EXPORT uint32_t KelRegisterNotification(void* connection, uint32_t kind, uint32_t identifier) {
  SIM_FORWARD(KelRegisterNotification, connection, kind, identifier);
}
SIM_EXPORT uint32_t KelSendMessage(void* connection, uint32_t identifier, void* record) {
  SIM_FORWARD(KelSendMessage, connection, identifier, record);
}
SIM_EXPORT uint32_t KelFreeMessage(void* connection, uint32_t identifier, void* record) {
  SIM_FORWARD(KelFreeMessage, connection, identifier, record);
}

// Entry points that no caller of this system uses.
SIM_EXPORT uint32_t KelGetAPIVersion(uintptr_t a) { return Unsupported(SIM_LIB_KEL, "KelGetAPIVersion", {a}); }
SIM_EXPORT uint32_t KelOpenConnection(uint32_t a, uintptr_t b) { return Unsupported(SIM_LIB_KEL, "KelOpenConnection", {a, b}); }
SIM_EXPORT uint32_t KelMsgSupportQuery(uintptr_t a, uint32_t b, uintptr_t c) {
  return Unsupported(SIM_LIB_KEL, "KelMsgSupportQuery", {a, b, c});
}
SIM_EXPORT uint32_t KelRegisterCallback(uintptr_t a, uint32_t b, uintptr_t c) {
  return Unsupported(SIM_LIB_KEL, "KelRegisterCallback", {a, b, c});
}
