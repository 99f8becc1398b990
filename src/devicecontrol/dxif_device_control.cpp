#include "devicecontrol/dxif_device_control.h"

#include "base/owned_string.h"
#include "base/pointer_check.h"
#include "binding/service_binding.h"
#include "devicecontrol/device_control_message.h"

namespace phoneapi {
namespace {

// The path copy a request carries: null when the path is null or unreadable. Released
// when the request is done, whatever the send returned.
void CopyPath(OwnedString& copy, const wchar_t* path) { copy.Assign(IsReadablePointer(path) ? path : nullptr); }

}  // namespace

// Joins the handle set (base) and holds the DXIF library for the handler's life.
CDxifDeviceControl::CDxifDeviceControl() { DxifBinding().AcquireBinding(kMessageLibraryVersion, 0); }

// Releases the DXIF library before the base leaves the handle set.
CDxifDeviceControl::~CDxifDeviceControl() { DxifBinding().ReleaseBinding(0); }

// Opens the link; nothing else is set up for device control.
uint32_t CDxifDeviceControl::Open(const wchar_t* serialNumber, uint32_t* media) {
  return link_.Open(serialNumber, media);
}

// Closes the link; it stays open when the close fails.
uint32_t CDxifDeviceControl::Close() {
  if (!link_.IsOpen()) return RC_OK;
  return link_.Close();
}

// Sends MSG_SET_WALLPAPER; the phone's reply is not read.
uint32_t CDxifDeviceControl::SetWallpaper(const wchar_t* path) {
  OwnedString copy;
  CopyPath(copy, path);
  WallpaperMessage message = {};
  message.header.size = sizeof message;
  message.header.identifier = kMsgSetWallpaper;
  message.path = copy.get();
  return link_.Send(&message.header);
}

// Sends MSG_SET_RINGING_TONE with the low byte of the tone kind; the reply is not read.
uint32_t CDxifDeviceControl::SetRingingtone(uint32_t toneKind, const wchar_t* path) {
  OwnedString copy;
  CopyPath(copy, path);
  RingingToneMessage message = {};
  message.header.size = sizeof message;
  message.header.identifier = kMsgSetRingingTone;
  message.toneKind = static_cast<uint8_t>(toneKind);
  message.path = copy.get();
  return link_.Send(&message.header);
}

}  // namespace phoneapi
