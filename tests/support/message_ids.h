#pragma once
// The identifiers of the DXIF messages as the tests know them: one definition for every
// test, kept apart from the library's own, so that a wrong constant in the library is
// caught by the bytes a test sees on the wire.
#include <cstdint>

namespace phonetest {

inline constexpr uint32_t kMsgDeviceInfo = 0x0B01;
inline constexpr uint32_t kMsgSetWallpaper = 0x0C01;
inline constexpr uint32_t kMsgSetRingingTone = 0x0C02;

}  // namespace phonetest
