#include "api/notify_registration.h"

namespace phoneapi {

// Placeholders until the handlers keep interface sets: registration is not available.
uint32_t RegisterClientInterface(CDeviceInfoHandler&, IDINotify*, uint32_t) { return RC_DEVICE_NOT_SUPPORTED; }
uint32_t RegisterClientInterface(CCallControlHandler&, ICallControlNotify*, uint32_t) {
  return RC_DEVICE_NOT_SUPPORTED;
}
uint32_t RegisterClientInterface(CEventLogHandler&, IELogNotify*, uint32_t) { return RC_DEVICE_NOT_SUPPORTED; }

}  // namespace phoneapi
