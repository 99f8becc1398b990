#pragma once
// The device-information handler for phones of the DXIF platform: every read becomes one
// or more exchanges of MSG_DEVICE_INFO over the handler's DXIF link.
//
// Lifecycle: the DXIF-linked handler's (handles/linked_handler.h).
//
// Threading: the reads run on client threads, without a lock of their own; each exchange
// uses its own record on the stack. Only Open and Close change the link handle. The DXIF
// callback operations may run on any thread of the DXIF library: this handler produces
// no notification from them, so they touch nothing.
#include "deviceinfo/device_info_handler.h"
#include "handles/linked_handler.h"

namespace phoneapi {

class CDxifDeviceInfo : public DxifLinkedHandler<CDeviceInfoHandler> {
 public:
  uint32_t GetDeviceInfo(DIAPI_DEVICE_INFO* record) override;
  uint32_t GetPlatformInfo(DIAPI_PLATFORM_INFO* record) override;
  uint32_t GetBatteryInfo(uint32_t* first, uint32_t* second) override;
  uint32_t GetNetworkLevel(uint32_t* level) override;
  uint32_t GetOperatorInfo(DIAPI_OPERATOR_INFO* record) override;

  // IDXIFAPINotification: incoming messages and link notices are not forwarded.
  uint32_t MessageArrived(DxifMessageHeader* message) override;
  uint32_t LinkNotice() override;
};

}  // namespace phoneapi
