#pragma once
// The table through which the three service DLLs reach the world in simphone.dll.
// simphone.dll exports simphone_service_table(); each service DLL resolves it once at
// run time and forwards every entry point to it. Internal to sim/: the service DLLs
// and simphone.dll are always built together.
#include <cstdint>

#include "callback_interfaces.h"

namespace simphone {

constexpr uint32_t kServiceTableVersion = 2;

struct ServiceTable {
  uint32_t size;
  uint32_t version;
  uint32_t (*Initialize)(uint32_t library, uint32_t version, uintptr_t reserved);
  uint32_t (*Terminate)(uint32_t library, uintptr_t reserved);
  // Journals a call of an entry point that this library does not offer.
  uint32_t (*NotSupported)(uint32_t library, const char* entry, const uint64_t* args, uint32_t argCount);

  uint32_t (*QenOpenDM)(void** manager);
  uint32_t (*QenCloseDM)(void* manager);
  uint32_t (*QenGetDevice)(void* manager, const wchar_t* serial, void* device);
  uint32_t (*QenFreeDeviceStructure)(uint32_t value, void* device);
  uint32_t (*QenGetDeviceInfo)(void* manager, const wchar_t* serial, uint32_t kind, void* info);
  uint32_t (*QenFreeDeviceInfoStructure)(uint32_t kind, void* info);

  uint32_t (*DxifOpenHandle)(const wchar_t* serial, uint32_t* media, void** link);
  uint32_t (*DxifCloseHandle)(void* link);
  uint32_t (*DxifSendMessage)(void* link, void* record, uint32_t value);
  uint32_t (*DxifFreeMessage)(void* link, void* record);
  uint32_t (*DxifRegisterNotificationIF)(void* link, uint32_t kind, IDXIFAPINotification* sink);

  uint32_t (*KelOpenConnectionUsingSN)(const wchar_t* serial, uint32_t* media, void** connection);
  uint32_t (*KelCloseConnection)(void* connection);
  uint32_t (*KelRegisterNotificationIF)(void* connection, uint32_t kind, IKelNotify* sink);
  uint32_t (*KelRegisterNotification)(void* connection, uint32_t kind, uint32_t identifier);
  uint32_t (*KelSendMessage)(void* connection, uint32_t identifier, void* record);
  uint32_t (*KelFreeMessage)(void* connection, uint32_t identifier, void* record);

  // Whether the entry point is to fault or throw now (SIM_FAULT_ACCESS_VIOLATION,
  // SIM_FAULT_THROW), or 0 to go on; the service DLL does the faulting in its own code,
  // outside the world's lock.
  uint32_t (*EntryFault)(uint32_t library, const char* entry);
};

using ServiceTableGetter = const ServiceTable* (*)(uint32_t version);

}  // namespace simphone
