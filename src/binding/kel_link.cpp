#include "binding/kel_link.h"

#include "binding/entry_points.h"

namespace phoneapi {

uint32_t KelLink::Open(const wchar_t* serialNumber, uint32_t* media) {
  return kel::KelOpenConnectionUsingSN(serialNumber, media, &connection_);
}

uint32_t KelLink::RegisterNotification(IKelNotify* notification) {
  return kel::KelRegisterNotificationIF(connection_, kLinkRegister, notification);
}

uint32_t KelLink::Subscribe(uint32_t messageIdentifier) {
  return kel::KelRegisterNotification(connection_, kLinkRegister, messageIdentifier);
}

uint32_t KelLink::Send(uint32_t messageIdentifier, void* record) {
  return kel::KelSendMessage(connection_, messageIdentifier, record);
}

uint32_t KelLink::Free(uint32_t messageIdentifier, void* record) {
  return kel::KelFreeMessage(connection_, messageIdentifier, record);
}

uint32_t KelLink::Unsubscribe(uint32_t messageIdentifier) {
  return kel::KelRegisterNotification(connection_, kLinkUnregister, messageIdentifier);
}

uint32_t KelLink::UnregisterNotification(IKelNotify* notification) {
  return kel::KelRegisterNotificationIF(connection_, kLinkUnregister, notification);
}

uint32_t KelLink::Close() {
  uint32_t result = kel::KelCloseConnection(connection_);
  if (result == RC_OK) connection_ = nullptr;
  return result;
}

}  // namespace phoneapi
