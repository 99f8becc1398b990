#pragma once
// The abstract handler behind every device-information handle. The concrete handler for
// phones of the DXIF platform implements the operations; the exports call them after
// their argument checks, so pointers are readable and record sizes are right.
#include <cstdint>

#include "api/handle_bases.h"
#include "phoneapi.h"

namespace phoneapi {

class CDeviceInfoHandler : public CHandleBaseDI {
 public:
  // Slots 3 and 4: the handler's worker thread.
  virtual uint32_t StartWorker() = 0;
  virtual uint32_t StopWorker() = 0;
  // Slots 5 and 6: the link to the phone. `media` is OpenHandle's connection media value.
  virtual uint32_t Open(const wchar_t* serialNumber, uint32_t* media) = 0;
  virtual uint32_t Close() = 0;
  // Slots 7 to 11: the reads.
  virtual uint32_t GetDeviceInfo(DIAPI_DEVICE_INFO* info) = 0;
  virtual uint32_t GetPlatformInfo(DIAPI_PLATFORM_INFO* info) = 0;
  virtual uint32_t GetBatteryInfo(uint32_t* battery1, uint32_t* battery2) = 0;
  virtual uint32_t GetNetworkLevel(uint32_t* level) = 0;
  virtual uint32_t GetOperatorInfo(DIAPI_OPERATOR_INFO* info) = 0;
};

}  // namespace phoneapi
