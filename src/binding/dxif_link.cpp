#include "binding/dxif_link.h"

#include "binding/entry_points.h"

namespace phoneapi {

// Opens the link for the phone over the media the lookup chose.
uint32_t DxifLink::Open(const wchar_t* serialNumber, uint32_t* media) {
  return dxif::DXIFAPI_OpenHandle(serialNumber, media, &handle_);
}

// Lets the library call the handler from now on.
uint32_t DxifLink::RegisterNotification(IDXIFAPINotification* notification) {
  return dxif::DXIFAPI_RegisterNotificationIF(handle_, kLinkRegister, notification);
}

// One request; the third argument of the send is always 0.
uint32_t DxifLink::Send(DxifMessageHeader* message) { return dxif::DXIFAPI_SendMessage(handle_, message, 0); }

// Hands the reply's payload back to the library.
uint32_t DxifLink::Free(DxifMessageHeader* message) { return dxif::DXIFAPI_FreeMessage(handle_, message); }

// Stops the library's calls to the handler.
uint32_t DxifLink::UnregisterNotification(IDXIFAPINotification* notification) {
  return dxif::DXIFAPI_RegisterNotificationIF(handle_, kLinkUnregister, notification);
}

// Closes the link; the handle is kept when the library refuses.
uint32_t DxifLink::Close() {
  uint32_t result = dxif::DXIFAPI_CloseHandle(handle_);
  if (result == RC_OK) handle_ = nullptr;
  return result;
}

}  // namespace phoneapi
