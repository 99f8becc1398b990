// QenAPI64.dll: the device-management library, forwarding to the simulated world.
#include "world_link.h"

using simphone::U;
using simphone::Unsupported;

SIM_EXPORT uint32_t OVMAPI_Initialize(uint32_t version, uintptr_t reserved) {
  // The string repeats the exported name by hand, and EntryFault uses it with the library id to
  // decide whether this call fails. After renaming an export, change the string here and in the
  // journaling call too, or faults and journal entries will carry the old name.
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "OVMAPI_Initialize");
#ifdef SIM_VARIANT_INIT_FAILS
  // The result of the journaling is ignored, so the fixed failure code below is returned in every
  // case.
  Unsupported(SIM_LIB_QEN, "OVMAPI_Initialize", {version, reserved});
  return SIM_E_INIT_FAILS;
#else
  SIM_FORWARD(Initialize, SIM_LIB_QEN, version, reserved);
#endif
}
SIM_EXPORT uint32_t OVMAPI_Terminate(uintptr_t reserved) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "OVMAPI_Terminate");
  // The library id keeps this Terminate apart from those of the other two service DLLs, which call
  // the same table member.
  SIM_FORWARD(Terminate, SIM_LIB_QEN, reserved);
}
SIM_EXPORT uint32_t OVMAPI_GetAPIVersion() {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "OVMAPI_GetAPIVersion");
  // The version is a constant of this DLL and does not come from the world, so 30 is returned
  // before any OVMAPI_Initialize and also without simphone.dll. The call is journaled with an
  // empty argument list, that is, a count of 0.
  Unsupported(SIM_LIB_QEN, "OVMAPI_GetAPIVersion", {});
  return 30;
}
SIM_EXPORT uint32_t QENAOpenDM(void** manager) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENAOpenDM");
  // If no world was found, manager is left as the caller set it, and only the SIM_E_NO_WORLD
  // result shows that nothing was opened.
  SIM_FORWARD(QenOpenDM, manager);
}
SIM_EXPORT uint32_t QENACloseDM(void* manager) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENACloseDM");
  SIM_FORWARD(QenCloseDM, manager);
}
SIM_EXPORT uint32_t QENAGetDevice(void* manager, const wchar_t* serial, void* device) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENAGetDevice");
  SIM_FORWARD(QenGetDevice, manager, serial, device);
}
SIM_EXPORT uint32_t QENAFreeDeviceStructure(uint32_t value, void* device) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENAFreeDeviceStructure");
  // No manager is passed on release, so the world has only value and the device pointer to work
  // with.
  SIM_FORWARD(QenFreeDeviceStructure, value, device);
}
SIM_EXPORT uint32_t QENAGetDeviceInfo(void* manager, const wchar_t* serial, uint32_t kind, void* info) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENAGetDeviceInfo");
  // The meaning of info depends on kind, which this layer does not interpret;
  // QENAFreeDeviceInfoStructure takes kind again for the same untyped pointer.
  SIM_FORWARD(QenGetDeviceInfo, manager, serial, kind, info);
}
SIM_EXPORT uint32_t QENAFreeDeviceInfoStructure(uint32_t kind, void* info) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENAFreeDeviceInfoStructure");
  SIM_FORWARD(QenFreeDeviceInfoStructure, kind, info);
}

// Entry points that no caller of this system uses: journaled, answered "not supported".
SIM_EXPORT uint32_t QENASetDeviceListOption(uintptr_t a, uint32_t b, uintptr_t c) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENASetDeviceListOption");
  return Unsupported(SIM_LIB_QEN, "QENASetDeviceListOption", {a, b, c});
}
SIM_EXPORT uint32_t QENAGetDeviceCount(uintptr_t a, uintptr_t b) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENAGetDeviceCount");
  // Both arguments are handed over as plain numbers, so nothing is written through them in this
  // DLL, and a caller must not expect a count.
  return Unsupported(SIM_LIB_QEN, "QENAGetDeviceCount", {a, b});
}
SIM_EXPORT uint32_t QENAGetDevices(uintptr_t a, uintptr_t b, uintptr_t c) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENAGetDevices");
  return Unsupported(SIM_LIB_QEN, "QENAGetDevices", {a, b, c});
}
SIM_EXPORT uint32_t QENARefreshDeviceList(uintptr_t a, uint32_t b) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENARefreshDeviceList");
  return Unsupported(SIM_LIB_QEN, "QENARefreshDeviceList", {a, b});
}
SIM_EXPORT uint32_t QENARenameFriendlyName(uintptr_t a, uintptr_t b, uintptr_t c) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENARenameFriendlyName");
  return Unsupported(SIM_LIB_QEN, "QENARenameFriendlyName", {a, b, c});
}
SIM_EXPORT uint32_t QENARegisterNotifyCallback(uintptr_t a, uint32_t b, uintptr_t c) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENARegisterNotifyCallback");
  return Unsupported(SIM_LIB_QEN, "QENARegisterNotifyCallback", {a, b, c});
}
SIM_EXPORT uint32_t QENARegisterDMNotifyIF(uintptr_t a, uint32_t b, uintptr_t c) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENARegisterDMNotifyIF");
  return Unsupported(SIM_LIB_QEN, "QENARegisterDMNotifyIF", {a, b, c});
}
SIM_EXPORT uint32_t QENASearchDevices(uintptr_t a, uint32_t b, uint32_t c, uintptr_t d, uintptr_t e, uintptr_t f) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENASearchDevices");
  // Six arguments are the most that Unsupported can carry: its array has six slots, and a seventh
  // value would be dropped without an error.
  return Unsupported(SIM_LIB_QEN, "QENASearchDevices", {a, b, c, d, e, f});
}
SIM_EXPORT uint32_t QENAFreeConnectionInfoStructures(uint32_t a, uintptr_t b) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENAFreeConnectionInfoStructures");
  return Unsupported(SIM_LIB_QEN, "QENAFreeConnectionInfoStructures", {a, b});
}
SIM_EXPORT uint32_t QENAChangeDeviceTrustedState(uintptr_t a, uint32_t b, uintptr_t c, uintptr_t d, uintptr_t e) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENAChangeDeviceTrustedState");
  return Unsupported(SIM_LIB_QEN, "QENAChangeDeviceTrustedState", {a, b, c, d, e});
}
SIM_EXPORT uint32_t QENAModemConfig(uintptr_t a, uintptr_t b, uint32_t c, const void* block, uint32_t e, uintptr_t f) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENAModemConfig");
  // The list holds integers, so U turns the block pointer into its address. Only that address is
  // passed to the journaling call; the bytes it points to are not read here.
  return Unsupported(SIM_LIB_QEN, "QENAModemConfig", {a, b, c, U(block), e, f});
}
SIM_EXPORT uint32_t QENAFreeModemConfigData(uint32_t a, uintptr_t b) {
  simphone::ScriptedEntryFault(SIM_LIB_QEN, "QENAFreeModemConfigData");
  // Nothing is released in this function; the call is answered like the other unsupported ones, or
  // with SIM_E_NO_WORLD when the table is null.
  return Unsupported(SIM_LIB_QEN, "QENAFreeModemConfigData", {a, b});
}
