#pragma once
// The device-information handler for phones of the DXIF platform: every read becomes one
// or more exchanges of MSG_DEVICE_INFO over the handler's DXIF link.
//
// Lifecycle: built by DIAPI_OpenHandle (joins the handle set, acquires the DXIF binding),
// Open (link, worker, callback registration), Close (unregister, close link, stop worker),
// destroyed by DIAPI_CloseHandle or the family's close-all (releases the binding first).
//
// Threading: the reads run on client threads, without a lock of their own; each exchange
// uses its own record on the stack. Only Open and Close change the link handle. The DXIF
// callback operations may run on any thread of the DXIF library: this handler produces
// no notification from them, so they touch nothing.
#include "binding/dxif_link.h"
#include "binding/dxif_notification.h"
#include "deviceinfo/device_info_handler.h"

namespace phoneapi {

class CDxifDeviceInfo : public CDeviceInfoHandler, public IDXIFAPINotification {
 public:
  CDxifDeviceInfo();
  ~CDxifDeviceInfo() override;

  uint32_t Open(const wchar_t* serialNumber, uint32_t* media) override;
  uint32_t Close() override;
  uint32_t GetDeviceInfo(DIAPI_DEVICE_INFO* record) override;
  uint32_t GetPlatformInfo(DIAPI_PLATFORM_INFO* record) override;
  uint32_t GetBatteryInfo(uint32_t* first, uint32_t* second) override;
  uint32_t GetNetworkLevel(uint32_t* level) override;
  uint32_t GetOperatorInfo(DIAPI_OPERATOR_INFO* record) override;

  // IDXIFAPINotification: incoming messages and link notices are not forwarded.
  uint32_t MessageArrived(DxifMessageHeader* message) override;
  uint32_t LinkNotice() override;

 private:
  DxifLink link_;
};

}  // namespace phoneapi
