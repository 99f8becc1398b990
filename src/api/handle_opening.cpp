#include "api/handle_opening.h"

#include "api/pointer_check.h"
#include "phoneapi.h"

namespace phoneapi {

uint32_t OpenHandle(Family family, const wchar_t* serialNumber, uint32_t* media, int32_t reserved, void** handle) {
  if (!IsReadablePointer(serialNumber)) return RC_INVALID_POINTER;
  if (serialNumber[0] == L'\0') return RC_INVALID_PARAMETER;
  if (!IsReadablePointer(media)) return RC_INVALID_POINTER;
  if (reserved != 0) return RC_INVALID_PARAMETER;
  if (!IsReadablePointer(handle)) return RC_INVALID_POINTER;
  // Device control's handle variable holds null whenever the open fails.
  if (family == Family::DeviceControl) *handle = nullptr;
  // No handler class exists yet for any family and platform.
  return RC_DEVICE_NOT_SUPPORTED;
}

}  // namespace phoneapi
