#pragma once
// The abstract handler behind every device-information handle. The concrete handler for
// phones of the DXIF platform implements the operations; the exports call them after
// their argument checks, so pointers are readable and record sizes are right.
#include <cstdint>

#include "api/handle_bases.h"
#include "deviceinfo/device_info_notify_data.h"
#include "notify/kel_notification.h"
#include "notify/notification_base.h"
#include "notify/notifying_handler.h"
#include "phoneapi.h"

namespace phoneapi {

class CDeviceInfoHandler : public CHandleBaseDI, public CNotificationBase, public CKelNotification<_DIAPI_NOTIFY_DATA> {
 public:
  // Stops the worker while Process is still there to call (normally Close did already).
  ~CDeviceInfoHandler() override;
  // Slots 3 and 4: the handler's worker thread.
  virtual uint32_t StartWorker() { return StartHandlerWorker(*this); }
  virtual uint32_t StopWorker() { return StopHandlerWorker(*this); }
  // Slots 5 and 6: the link to the phone. `media` is OpenHandle's connection media value.
  virtual uint32_t Open(const wchar_t* serialNumber, uint32_t* media) = 0;
  virtual uint32_t Close() = 0;
  // Slots 7 to 11: the reads.
  virtual uint32_t GetDeviceInfo(DIAPI_DEVICE_INFO* info) = 0;
  virtual uint32_t GetPlatformInfo(DIAPI_PLATFORM_INFO* info) = 0;
  virtual uint32_t GetBatteryInfo(uint32_t* battery1, uint32_t* battery2) = 0;
  virtual uint32_t GetNetworkLevel(uint32_t* level) = 0;
  virtual uint32_t GetOperatorInfo(DIAPI_OPERATOR_INFO* info) = 0;

  // Delivers one record to the registered interfaces in ascending address order under
  // the registration lock, then releases it (worker thread only).
  uint32_t Process(_DIAPI_NOTIFY_DATA* record) override;
};

}  // namespace phoneapi
