#include "binding/kel_link.h"

#include "base/result.h"
#include "binding/entry_points.h"

namespace phoneapi {

// Opens the connection for the phone over the media the lookup chose.
uint32_t KelLink::Open(const wchar_t* serialNumber, uint32_t* media) {
  KelConnectionHandle opened = nullptr;
  const uint32_t result = kel::KelOpenConnectionUsingSN(serialNumber, media, &opened);
  connection_.store(opened);
  return result;
}

// Lets the library call the handler from now on.
uint32_t KelLink::RegisterNotification(IKelNotify* notification) {
  return kel::KelRegisterNotificationIF(connection_, kLinkRegister, notification);
}

uint32_t KelLink::Attach(IKelNotify* notification, bool& registered) {
  const uint32_t result = RegisterNotification(notification);
  registered = result == RC_OK;
  RETURN_IF_NOT_OK(result);
  return subscription_ != 0 ? Subscribe(subscription_) : RC_OK;
}

bool KelLink::Detach(IKelNotify* notification) {
  if (subscription_ != 0) Unsubscribe(subscription_);
  bool reached = false;
  const uint32_t result = kel::KelRegisterNotificationIF(reached, connection_, kLinkUnregister, notification);
  return result == RC_OK || !reached;
}

// Asks for incoming messages of one identifier.
uint32_t KelLink::Subscribe(uint32_t messageIdentifier) {
  return kel::KelRegisterNotification(connection_, kLinkRegister, messageIdentifier);
}

// One request with its identifier beside the record.
uint32_t KelLink::Send(uint32_t messageIdentifier, void* record) {
  return kel::KelSendMessage(connection_, messageIdentifier, record);
}

uint32_t KelLink::Free(uint32_t messageIdentifier, void* record, bool& reached) {
  return kel::KelFreeMessage(reached, connection_, messageIdentifier, record);
}

// Stops incoming messages of one identifier.
uint32_t KelLink::Unsubscribe(uint32_t messageIdentifier) {
  return kel::KelRegisterNotification(connection_, kLinkUnregister, messageIdentifier);
}

// Stops the library's calls to the handler.
uint32_t KelLink::UnregisterNotification(IKelNotify* notification) {
  return kel::KelRegisterNotificationIF(connection_, kLinkUnregister, notification);
}

// Closes the connection; the handle is kept when the library refuses.
uint32_t KelLink::Close() {
  bool reached = false;
  return Close(reached);
}

uint32_t KelLink::Close(bool& reached) {
  const uint32_t result = kel::KelCloseConnection(reached, connection_);
  if (result == RC_OK) connection_.store(nullptr);
  return result;
}

}  // namespace phoneapi
