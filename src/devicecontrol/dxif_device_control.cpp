#include "devicecontrol/dxif_device_control.h"

#include "base/owned_string.h"
#include "base/pointer_check.h"
#include "base/result.h"
#include "devicecontrol/device_control_message.h"

namespace phoneapi {
namespace {

// The path copy a request carries: null when the path is null or unreadable. Released
// when the request is done, whatever the send returned. 0x80100010, and nothing is sent,
// when the copy cannot be made.
uint32_t CopyPath(OwnedString& copy, const wchar_t* path) { return copy.Assign(IsReadablePointer(path) ? path : nullptr); }

}  // namespace

// Sends MSG_SET_WALLPAPER; the phone's reply is not read.
uint32_t CDxifDeviceControl::SetWallpaper(const wchar_t* path) {
  OwnedString copy;
  RETURN_IF_NOT_OK(CopyPath(copy, path));
  WallpaperMessage message = {};
  message.header.size = sizeof message;
  message.header.identifier = kMsgSetWallpaper;
  message.path = copy.get();
  return link_.Send(&message.header);
}

// Sends MSG_SET_RINGING_TONE with the low byte of the tone kind; the reply is not read.
uint32_t CDxifDeviceControl::SetRingingtone(uint32_t toneKind, const wchar_t* path) {
  OwnedString copy;
  RETURN_IF_NOT_OK(CopyPath(copy, path));
  RingingToneMessage message = {};
  message.header.size = sizeof message;
  message.header.identifier = kMsgSetRingingTone;
  message.toneKind = static_cast<uint8_t>(toneKind);
  message.path = copy.get();
  return link_.Send(&message.header);
}

}  // namespace phoneapi
