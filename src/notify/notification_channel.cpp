#include "notify/notification_channel.h"

namespace phoneapi {

// A failed allocation throws out of the handler's construction.
CNotificationBase::CNotificationBase() : registry_(std::make_shared<InterfaceRegistry>()) {}

// The set goes without any call on the interfaces it holds (a worker still delivering
// keeps the registry alive until it ends).
CNotificationBase::~CNotificationBase() = default;

void CNotificationBase::RegisterInterface(void* clientInterface) { registry_->Register(clientInterface); }

uint32_t CNotificationBase::UnregisterInterface(void* clientInterface) {
  return registry_->Unregister(clientInterface, OnWorkerThread() ? 0 : kWorkerStopTimeoutMs);
}

bool CNotificationBase::IsRegistered(void* clientInterface) { return registry_->Contains(clientInterface); }

}  // namespace phoneapi
