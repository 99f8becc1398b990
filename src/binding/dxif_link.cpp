#include "binding/dxif_link.h"

#include "binding/entry_points.h"

namespace phoneapi {

// Opens the link for the phone over the media the lookup chose.
uint32_t DxifLink::Open(const wchar_t* serialNumber, uint32_t* media) {
  DxifLinkHandle opened = nullptr;
  const uint32_t result = dxif::DXIFAPI_OpenHandle(serialNumber, media, &opened);
  handle_.store(opened);
  return result;
}

// Lets the library call the handler from now on.
uint32_t DxifLink::RegisterNotification(IDXIFAPINotification* notification) {
  return dxif::DXIFAPI_RegisterNotificationIF(handle_, kLinkRegister, notification);
}

// One request; the third argument of the send is always 0.
uint32_t DxifLink::Send(DxifMessageHeader* message) { return dxif::DXIFAPI_SendMessage(handle_, message, 0); }

uint32_t DxifLink::Free(DxifMessageHeader* message, bool& reached) {
  return dxif::DXIFAPI_FreeMessage(reached, handle_, message);
}

// Stops the library's calls to the handler.
uint32_t DxifLink::UnregisterNotification(IDXIFAPINotification* notification) {
  return dxif::DXIFAPI_RegisterNotificationIF(handle_, kLinkUnregister, notification);
}

uint32_t DxifLink::Attach(IDXIFAPINotification* notification, bool& registered) {
  const uint32_t result = RegisterNotification(notification);
  registered = result == RC_OK;
  return result;
}

bool DxifLink::Detach(IDXIFAPINotification* notification) {
  bool reached = false;
  const uint32_t result = dxif::DXIFAPI_RegisterNotificationIF(reached, handle_, kLinkUnregister, notification);
  return result == RC_OK || !reached;
}

// Closes the link; the handle is kept when the library refuses.
uint32_t DxifLink::Close() {
  bool reached = false;
  return Close(reached);
}

uint32_t DxifLink::Close(bool& reached) {
  const uint32_t result = dxif::DXIFAPI_CloseHandle(reached, handle_);
  if (result == RC_OK) handle_.store(nullptr);
  return result;
}

}  // namespace phoneapi
