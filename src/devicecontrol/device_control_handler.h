#pragma once
// The abstract handler behind every device-control handle. It has no worker thread and
// no notifications; the exports call the operations after their argument checks (path
// readable and non-empty, tone kind 1 to 4).
#include <cstdint>

#include "handles/handle_base.h"
#include "phoneapi.h"

namespace phoneapi {

// The handle base of every device-control handler: its handles are members of the
// device-control handle set.
class CHandleBaseDC : public HandleBase<Family::DeviceControl> {
 protected:
  using HandleBase::HandleBase;
};

class CDeviceControlHandler : public CHandleBaseDC {
 public:
  CDeviceControlHandler() : CHandleBaseDC(&CloseUnderGuard<CDeviceControlHandler>) {}

  // Slots 3 and 4: the link to the phone. `media` is OpenHandle's connection media value.
  virtual uint32_t Open(const wchar_t* serialNumber, uint32_t* media) = 0;
  virtual uint32_t Close() = 0;
  // Slots 5 and 6.
  virtual uint32_t SetWallpaper(const wchar_t* path) = 0;
  virtual uint32_t SetRingingtone(uint32_t toneKind, const wchar_t* path) = 0;
};

}  // namespace phoneapi
