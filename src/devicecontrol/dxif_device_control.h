#pragma once
// The device-control handler for phones of the DXIF platform: one DXIF message per
// request, carrying a system string copy of the client's path. No worker thread, no
// notifications: Open only opens the link.
//
// Lifecycle: the linked handler's (handles/linked_handler.h), with no callback interface.
//
// Threading: the requests run on client threads without a lock of their own; each uses
// its own record and path copy. Only Open and Close change the link handle.
#include "devicecontrol/device_control_handler.h"
#include "handles/linked_handler.h"

namespace phoneapi {

class CDxifDeviceControl : public LinkedHandler<CDeviceControlHandler, DxifLink> {
 public:
  uint32_t SetWallpaper(const wchar_t* path) override;
  uint32_t SetRingingtone(uint32_t toneKind, const wchar_t* path) override;
};

}  // namespace phoneapi
