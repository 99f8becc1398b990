#pragma once
// Registration of client notification interfaces on a handler, for the three
// RegisterNotifyIF exports. The exports have already tested the handle, the interface
// pointer (non-null and readable), the device-information kind, and that `flag` is
// NOTIFY_REGISTER or NOTIFY_UNREGISTER.
#include <cstdint>

#include "callcontrol/call_control_handler.h"
#include "deviceinfo/device_info_handler.h"
#include "eventlog/event_log_handler.h"
#include "phoneapi.h"

namespace phoneapi {

uint32_t RegisterClientInterface(CDeviceInfoHandler& handler, IDINotify* notify, uint32_t flag);
uint32_t RegisterClientInterface(CCallControlHandler& handler, ICallControlNotify* notify, uint32_t flag);
uint32_t RegisterClientInterface(CEventLogHandler& handler, IELogNotify* notify, uint32_t flag);

}  // namespace phoneapi
