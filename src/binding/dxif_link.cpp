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

// Hands the reply's payload back to the library.
uint32_t DxifLink::Free(DxifMessageHeader* message) { return dxif::DXIFAPI_FreeMessage(handle_, message); }

uint32_t DxifLink::Free(DxifMessageHeader* message, bool& reached) {
  const DxifLinkHandle link = handle_;
  return DxifBinding().CallEntryPoint(
      "DXIFAPI_FreeMessage", dxif::DXIFAPI_FreeMessage_slot, [&](EntryInvoker call) { return call(link, message); },
      &reached);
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
  const DxifLinkHandle link = handle_;
  bool reached = false;
  const uint32_t result = DxifBinding().CallEntryPoint(
      "DXIFAPI_RegisterNotificationIF", dxif::DXIFAPI_RegisterNotificationIF_slot,
      [&](EntryInvoker call) { return call(link, kLinkUnregister, notification); }, &reached);
  return result == RC_OK || !reached;
}

// Closes the link; the handle is kept when the library refuses.
uint32_t DxifLink::Close() {
  bool reached = false;
  return Close(reached);
}

uint32_t DxifLink::Close(bool& reached) {
  const DxifLinkHandle link = handle_;
  const uint32_t result = DxifBinding().CallEntryPoint(
      "DXIFAPI_CloseHandle", dxif::DXIFAPI_CloseHandle_slot, [&](EntryInvoker call) { return call(link); }, &reached);
  if (result == RC_OK) handle_.store(nullptr);
  return result;
}

}  // namespace phoneapi
