#include "notify/notification_base.h"

namespace phoneapi {

CNotificationBase::CNotificationBase() = default;

// The set goes without any call on the interfaces it holds.
CNotificationBase::~CNotificationBase() = default;

// Under the registration lock; a failed insertion throws and leaves the set unchanged.
void CNotificationBase::RegisterInterface(void* clientInterface) {
  auto guard = registrationLock_.Acquire();
  interfaces_.insert(reinterpret_cast<uintptr_t>(clientInterface));
}

void CNotificationBase::UnregisterInterface(void* clientInterface) {
  auto guard = registrationLock_.Acquire();
  interfaces_.erase(reinterpret_cast<uintptr_t>(clientInterface));
}

bool CNotificationBase::IsRegistered(void* clientInterface) {
  auto guard = registrationLock_.Acquire();
  return interfaces_.count(reinterpret_cast<uintptr_t>(clientInterface)) != 0;
}

}  // namespace phoneapi
