/*
 * Hands the record itself to LookUpDevice, so a failed lookup can leave it partly filled.
 */
#include "device/device_record.h"

#include "device/device_lookup.h"

namespace phoneapi {

uint32_t CTDMYDeviceInfo::FindDevice(const wchar_t* serialNumber, uint32_t* media) {
  return LookUpDevice(*this, serialNumber, media);
}

}  // namespace phoneapi
