#include "api/notify_registration.h"

#include "notify/notifying_handler.h"

namespace phoneapi {

// The kind of a device-information registration was tested by the export and is not
// kept: every registered interface receives every notification of its handler.
uint32_t RegisterClientInterface(CDeviceInfoHandler& handler, IDINotify* notify, uint32_t flag) {
  return ChangeRegistration(handler, notify, flag);
}

uint32_t RegisterClientInterface(CCallControlHandler& handler, ICallControlNotify* notify, uint32_t flag) {
  return ChangeRegistration(handler, notify, flag);
}

uint32_t RegisterClientInterface(CEventLogHandler& handler, IELogNotify* notify, uint32_t flag) {
  return ChangeRegistration(handler, notify, flag);
}

}  // namespace phoneapi
