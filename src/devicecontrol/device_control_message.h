#pragma once
// The two requests of the device-control service. Each carries the path as a system
// string copy made for the message; the phone's reply is not read and no payload is
// freed for them.
#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <cstdint>

#include "binding/dxif_message.h"

namespace phoneapi {

inline constexpr uint32_t kMsgSetWallpaper = 0x0C01;
inline constexpr uint32_t kMsgSetRingingTone = 0x0C02;

struct WallpaperMessage {
  DxifMessageHeader header;  // size 16, identifier 0x0C01
  BSTR path;
};
static_assert(sizeof(WallpaperMessage) == 16);
static_assert(offsetof(WallpaperMessage, path) == 8);

struct RingingToneMessage {
  DxifMessageHeader header;  // size 24, identifier 0x0C02
  uint8_t toneKind;          // 1 to 4: the low byte of the client's tone kind
  uint8_t zero[7];
  BSTR path;
};
static_assert(sizeof(RingingToneMessage) == 24);
static_assert(offsetof(RingingToneMessage, toneKind) == 8);
static_assert(offsetof(RingingToneMessage, path) == 16);

}  // namespace phoneapi
