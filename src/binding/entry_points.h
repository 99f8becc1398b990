#pragma once
// One wrapper per entry point of the three service libraries, generated from one
// description per entry point: its name, its parameters, and the arguments as passed.
// Every wrapper behaves alike (see ServiceBinding::CallEntryPoint): 0x80100004 when the
// library is not loaded, 0x80100101 when it lacks the entry point, otherwise the entry
// point's own result. The address is looked up once per loaded library (each wrapper has
// its slot in the binding, by its position in the list below) and forgotten when the
// library is unloaded. Each entry point has a second wrapper whose first argument says
// whether the entry point was called at all (it was not when the library is not loaded or
// lacks it): only then did the library see the call's arguments.
//
// Typical usage:
//   QenManagerHandle manager = nullptr;
//   uint32_t rc = devicemanagement::QENAOpenDM(&manager);
//   bool reached = false;
//   rc = dxif::DXIFAPI_FreeMessage(reached, link, &message.header);
//
// Parameters named only by their shape (a1, a2, ...) belong to entry points that no
// operation of the library calls; they are passed on unchanged.
#include <cstdint>

#include "binding/device_management_records.h"
#include "binding/dxif_message.h"
#include "binding/dxif_notification.h"
#include "binding/kel_message.h"
#include "binding/kel_notify.h"
#include "binding/service_binding.h"

namespace phoneapi {

// X(name, (parameters), (arguments as passed to the entry point))
#define PHONEAPI_DEVICE_MANAGEMENT_ENTRY_POINTS(X)                                                             \
  X(OVMAPI_Initialize, (uint32_t version, uintptr_t reserved), (version, reserved))                            \
  X(OVMAPI_Terminate, (uintptr_t reserved), (reserved))                                                        \
  X(OVMAPI_GetAPIVersion, (), ())                                                                              \
  X(QENAOpenDM, (QenManagerHandle * manager), (manager))                                                       \
  X(QENACloseDM, (QenManagerHandle manager), (manager))                                                        \
  X(QENASetDeviceListOption, (uintptr_t a1, uint32_t a2, uintptr_t a3), (a1, a2, a3))                          \
  X(QENAGetDeviceCount, (uintptr_t a1, uintptr_t a2), (a1, a2))                                                \
  X(QENAGetDevices, (uintptr_t a1, uintptr_t a2, uintptr_t a3), (a1, a2, a3))                                  \
  X(QENAGetDevice, (QenManagerHandle manager, const wchar_t* serialNumber, QenDeviceStructure* device),         \
    (manager, serialNumber, device))                                                                           \
  X(QENAFreeDeviceStructure, (uint32_t kind, QenDeviceStructure * device), (kind, device))                     \
  X(QENARefreshDeviceList, (uintptr_t a1, uint32_t a2), (a1, a2))                                              \
  X(QENARenameFriendlyName, (uintptr_t a1, uintptr_t a2, uintptr_t a3), (a1, a2, a3))                          \
  X(QENARegisterNotifyCallback, (uintptr_t a1, uint32_t a2, uintptr_t a3), (a1, a2, a3))                       \
  X(QENARegisterDMNotifyIF, (uintptr_t a1, uint32_t a2, uintptr_t a3), (a1, a2, a3))                           \
  X(QENASearchDevices, (uintptr_t a1, uint32_t a2, uint32_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6),     \
    (a1, a2, a3, a4, a5, a6))                                                                                  \
  X(QENAFreeConnectionInfoStructures, (uint32_t a1, uintptr_t a2), (a1, a2))                                   \
  X(QENAChangeDeviceTrustedState, (uintptr_t a1, uint32_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5),       \
    (a1, a2, a3, a4, a5))                                                                                      \
  X(QENAGetDeviceInfo, (QenManagerHandle manager, const wchar_t* serialNumber, uint32_t kind, void* information), \
    (manager, serialNumber, kind, information))                                                                \
  X(QENAFreeDeviceInfoStructure, (uint32_t kind, void* information), (kind, information))                      \
  X(QENAModemConfig,                                                                                           \
    (uintptr_t a1, uintptr_t a2, uint32_t a3, QenModemConfigBlock block, uint32_t a5, uintptr_t a6),           \
    (a1, a2, a3, &block, a5, a6))                                                                              \
  X(QENAFreeModemConfigData, (uint32_t a1, uintptr_t a2), (a1, a2))

// ServiceBinding does not go through the Initialize wrapper when it loads the library. It
// publishes the module only after Initialize has returned, so a wrapper called at that point would
// get 0x80100004; it fetches the address with GetProcAddress instead.
#define PHONEAPI_DXIF_ENTRY_POINTS(X)                                                                          \
  X(DXIFAPI_Initialize, (uint32_t version, uintptr_t reserved), (version, reserved))                           \
  X(DXIFAPI_Terminate, (uintptr_t reserved), (reserved))                                                       \
  X(DXIFAPI_GetAPIVersion, (), ())                                                                             \
  X(DXIFAPI_OpenHandle, (const wchar_t* serialNumber, uint32_t* media, DxifLinkHandle* link),                  \
    (serialNumber, media, link))                                                                               \
  X(DXIFAPI_CloseHandle, (DxifLinkHandle link), (link))                                                        \
  X(DXIFAPI_RegisterNotification, (uintptr_t a1, uint32_t a2, uint32_t a3), (a1, a2, a3))                      \
  X(DXIFAPI_SendMessage, (DxifLinkHandle link, DxifMessageHeader* message, uint32_t flags),                    \
    (link, message, flags))                                                                                    \
  X(DXIFAPI_FreeMessage, (DxifLinkHandle link, DxifMessageHeader* message), (link, message))                   \
  X(DXIFAPI_RegisterNotificationCB, (uintptr_t a1, uint32_t a2, uintptr_t a3), (a1, a2, a3))                   \
  X(DXIFAPI_RegisterNotificationIF, (DxifLinkHandle link, uint32_t kind, IDXIFAPINotification* notification),  \
    (link, kind, notification))

// The message identifier is an argument of its own in the send and free calls, so the same value
// must be given to both for one record. Unlike its counterparts in the other two lists,
// KelGetAPIVersion takes an argument.
#define PHONEAPI_KEL_ENTRY_POINTS(X)                                                                           \
  X(KelAPI_Initialize, (uint32_t version, uintptr_t reserved), (version, reserved))                            \
  X(KelAPI_Terminate, (uintptr_t reserved), (reserved))                                                        \
  X(KelGetAPIVersion, (uintptr_t a1), (a1))                                                                    \
  X(KelOpenConnection, (uint32_t a1, uintptr_t a2), (a1, a2))                                                  \
  X(KelOpenConnectionUsingSN, (const wchar_t* serialNumber, uint32_t* media, KelConnectionHandle* connection), \
    (serialNumber, media, connection))                                                                         \
  X(KelCloseConnection, (KelConnectionHandle connection), (connection))                                        \
  X(KelRegisterNotification, (KelConnectionHandle connection, uint32_t kind, uint32_t messageIdentifier),      \
    (connection, kind, messageIdentifier))                                                                     \
  X(KelSendMessage, (KelConnectionHandle connection, uint32_t messageIdentifier, void* record),                \
    (connection, messageIdentifier, record))                                                                   \
  X(KelFreeMessage, (KelConnectionHandle connection, uint32_t messageIdentifier, void* record),                \
    (connection, messageIdentifier, record))                                                                   \
  X(KelMsgSupportQuery, (uintptr_t a1, uint32_t a2, uintptr_t a3), (a1, a2, a3))                               \
  X(KelRegisterCallback, (uintptr_t a1, uint32_t a2, uintptr_t a3), (a1, a2, a3))                              \
  X(KelRegisterNotificationIF, (KelConnectionHandle connection, uint32_t kind, IKelNotify* notification),      \
    (connection, kind, notification))

// The slot of each entry point in its binding's address cache: its position in its list.
#define PHONEAPI_ENTRY_SLOT(name, parameters, arguments) name##_slot,
namespace devicemanagement {
enum EntrySlot : uint32_t { PHONEAPI_DEVICE_MANAGEMENT_ENTRY_POINTS(PHONEAPI_ENTRY_SLOT) kEntrySlots };
}
namespace dxif {
enum EntrySlot : uint32_t { PHONEAPI_DXIF_ENTRY_POINTS(PHONEAPI_ENTRY_SLOT) kEntrySlots };
}
namespace kel {
enum EntrySlot : uint32_t { PHONEAPI_KEL_ENTRY_POINTS(PHONEAPI_ENTRY_SLOT) kEntrySlots };
}
#undef PHONEAPI_ENTRY_SLOT
static_assert(devicemanagement::kEntrySlots <= ServiceBinding::kEntrySlots &&
                  dxif::kEntrySlots <= ServiceBinding::kEntrySlots && kel::kEntrySlots <= ServiceBinding::kEntrySlots,
              "every entry point has its slot in the binding's address cache");

// The parameters of an entry point with `bool& reached` before them.
#define PHONEAPI_REACHED_PARAMETERS(...) (bool& reached, ##__VA_ARGS__)

// The two wrappers of one entry point of the library bound by `binding()`.
#define PHONEAPI_DEFINE_ENTRY_WRAPPER(binding, name, parameters, arguments)                                      \
  inline uint32_t name parameters {                                                                              \
    return binding().CallEntryPoint(#name, name##_slot, [&](EntryInvoker call) { return call arguments; });      \
  }                                                                                                              \
  inline uint32_t name PHONEAPI_REACHED_PARAMETERS parameters {                                                  \
    return binding().CallEntryPoint(#name, name##_slot, [&](EntryInvoker call) { return call arguments; }, &reached); \
  }
#define PHONEAPI_DEVICE_MANAGEMENT_WRAPPER(name, parameters, arguments) \
  PHONEAPI_DEFINE_ENTRY_WRAPPER(DeviceManagementBinding, name, parameters, arguments)
#define PHONEAPI_DXIF_WRAPPER(name, parameters, arguments) \
  PHONEAPI_DEFINE_ENTRY_WRAPPER(DxifBinding, name, parameters, arguments)
#define PHONEAPI_KEL_WRAPPER(name, parameters, arguments) \
  PHONEAPI_DEFINE_ENTRY_WRAPPER(KelBinding, name, parameters, arguments)

namespace devicemanagement {
PHONEAPI_DEVICE_MANAGEMENT_ENTRY_POINTS(PHONEAPI_DEVICE_MANAGEMENT_WRAPPER)
}
namespace dxif {
PHONEAPI_DXIF_ENTRY_POINTS(PHONEAPI_DXIF_WRAPPER)
}
namespace kel {
PHONEAPI_KEL_ENTRY_POINTS(PHONEAPI_KEL_WRAPPER)
}

#undef PHONEAPI_DEVICE_MANAGEMENT_WRAPPER
#undef PHONEAPI_DXIF_WRAPPER
#undef PHONEAPI_KEL_WRAPPER
#undef PHONEAPI_DEFINE_ENTRY_WRAPPER
#undef PHONEAPI_REACHED_PARAMETERS

}  // namespace phoneapi
