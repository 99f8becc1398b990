#include "binding/dxif_link.h"

#include "binding/entry_points.h"

namespace phoneapi {

uint32_t DxifLink::Open(const wchar_t* serialNumber, uint32_t* media) {
  return dxif::DXIFAPI_OpenHandle(serialNumber, media, &handle_);
}

uint32_t DxifLink::RegisterNotification(IDXIFAPINotification* notification) {
  return dxif::DXIFAPI_RegisterNotificationIF(handle_, kLinkRegister, notification);
}

uint32_t DxifLink::Send(DxifMessageHeader* message) { return dxif::DXIFAPI_SendMessage(handle_, message, 0); }

uint32_t DxifLink::Free(DxifMessageHeader* message) { return dxif::DXIFAPI_FreeMessage(handle_, message); }

uint32_t DxifLink::UnregisterNotification(IDXIFAPINotification* notification) {
  return dxif::DXIFAPI_RegisterNotificationIF(handle_, kLinkUnregister, notification);
}

uint32_t DxifLink::Close() {
  uint32_t result = dxif::DXIFAPI_CloseHandle(handle_);
  if (result == RC_OK) handle_ = nullptr;
  return result;
}

}  // namespace phoneapi
