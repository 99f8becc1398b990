#pragma once
// The abstract handler behind every device-information handle. The concrete handler for
// phones of the DXIF platform implements the operations; the exports call them after
// their argument checks, so pointers are readable and record sizes are right.
#include <cstdint>

#include "deviceinfo/device_info_notification.h"
#include "handles/handle_base.h"
#include "handles/notifying_handler.h"
#include "phoneapi.h"

namespace phoneapi {

// The handle base of every device-information handler: its handles are members of the
// device-information handle set.
class CHandleBaseDI : public HandleBase<Family::DeviceInfo> {
 protected:
  using HandleBase::HandleBase;
};

class CDeviceInfoHandler : public NotifyingHandler<CHandleBaseDI, _DIAPI_NOTIFY_DATA, IDINotify> {
 public:
  // Slots 7 to 11: the reads.
  virtual uint32_t GetDeviceInfo(DIAPI_DEVICE_INFO* info) = 0;
  virtual uint32_t GetPlatformInfo(DIAPI_PLATFORM_INFO* info) = 0;
  virtual uint32_t GetBatteryInfo(uint32_t* battery1, uint32_t* battery2) = 0;
  virtual uint32_t GetNetworkLevel(uint32_t* level) = 0;
  virtual uint32_t GetOperatorInfo(DIAPI_OPERATOR_INFO* info) = 0;
};

}  // namespace phoneapi
