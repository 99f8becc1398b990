#pragma once
// The world's side of every service entry point; collected into the service table.
#include <cstdint>
#include <string>

#include "callback_interfaces.h"

namespace simphone {

uint32_t Initialize(uint32_t library, uint32_t version, uintptr_t reserved);
uint32_t Terminate(uint32_t library, uintptr_t reserved);
uint32_t NotSupported(uint32_t library, const char* entry, const uint64_t* args, uint32_t argCount);
uint32_t EntryFault(uint32_t library, const char* entry);

uint32_t QenOpenDM(void** manager);
uint32_t QenCloseDM(void* manager);
uint32_t QenGetDevice(void* manager, const wchar_t* serial, void* device);
uint32_t QenFreeDeviceStructure(uint32_t value, void* device);
uint32_t QenGetDeviceInfo(void* manager, const wchar_t* serial, uint32_t kind, void* info);
uint32_t QenFreeDeviceInfoStructure(uint32_t kind, void* info);

uint32_t DxifOpenHandle(const wchar_t* serial, uint32_t* media, void** link);
uint32_t DxifCloseHandle(void* link);
uint32_t DxifSendMessage(void* link, void* record, uint32_t value);
uint32_t DxifFreeMessage(void* link, void* record);
uint32_t DxifRegisterNotificationIF(void* link, uint32_t kind, IDXIFAPINotification* sink);

uint32_t KelOpenConnectionUsingSN(const wchar_t* serial, uint32_t* media, void** connection);
uint32_t KelCloseConnection(void* connection);
uint32_t KelRegisterNotificationIF(void* connection, uint32_t kind, IKelNotify* sink);
uint32_t KelRegisterNotification(void* connection, uint32_t kind, uint32_t identifier);
uint32_t KelSendMessage(void* connection, uint32_t identifier, void* record);
uint32_t KelFreeMessage(void* connection, uint32_t identifier, void* record);

// Picks the connection of the phone for a media value (1 = the first one) and writes
// the chosen media back; false when the phone offers none of that media.
struct Phone;
bool SelectMedia(const Phone& phone, uint32_t* media);

// A text of an event-log reply (DXIF entries, Kel sub-blocks), tracked in `pending` for
// the free call; `action` is the active fault's (0 for none). See kel_service.cpp.
class World;
struct PendingReply;
wchar_t* LogText(World& w, PendingReply& pending, uint32_t action, const std::wstring& text);

}  // namespace simphone
