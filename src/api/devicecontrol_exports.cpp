// The device-control operations: wallpaper and ringing tone.
#include "api/call_frame.h"
#include "base/pointer_check.h"
#include "devicecontrol/device_control_handler.h"
#include "phoneapi.h"

using namespace phoneapi;

/* In: handle, reserved 0, path (non-empty). */
extern "C" uint32_t DCAPI_SetWallpaper(PHONEAPI_HANDLE handle, int32_t reserved, const wchar_t* path) {
  return HandleOperation<CDeviceControlHandler>(handle, [&](CDeviceControlHandler& h) {
    if (reserved != 0) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(path)) return RC_INVALID_POINTER;
    // Reading the first character relies on the pointer test above. Only emptiness is decided
    // here; the rest of the text goes to the handler unexamined.
    if (path[0] == L'\0') return RC_INVALID_PARAMETER;
    return h.SetWallpaper(path);
  });
}

/* In: handle, reserved 0, tone kind 1 to 4, path (non-empty). */
extern "C" uint32_t DCAPI_SetRingingtone(PHONEAPI_HANDLE handle, int32_t reserved, uint32_t toneKind,
                                         const wchar_t* path) {
  return HandleOperation<CDeviceControlHandler>(handle, [&](CDeviceControlHandler& h) {
    if (reserved != 0) return RC_INVALID_PARAMETER;
    // Both ends are inclusive: 1 and 4 pass, 0 and 5 do not. The test precedes the path's, so kind
    // 5 with an unreadable path gives RC_INVALID_PARAMETER.
    if (toneKind < 1 || toneKind > 4) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(path)) return RC_INVALID_POINTER;
    if (path[0] == L'\0') return RC_INVALID_PARAMETER;
    return h.SetRingingtone(toneKind, path);
  });
}
