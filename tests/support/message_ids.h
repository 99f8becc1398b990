#pragma once
// The identifiers of the DXIF messages as the tests know them: one definition for every
// test, kept apart from the library's own, so that a wrong constant in the library is
// caught by the bytes a test sees on the wire.
#include <cstdint>

namespace phonetest {

inline constexpr uint32_t kMsgDeviceInfo = 0x0B01;
inline constexpr uint32_t kMsgSetWallpaper = 0x0C01;
inline constexpr uint32_t kMsgSetRingingTone = 0x0C02;
inline constexpr uint32_t kMsgElogReadMore = 0x1001;
inline constexpr uint32_t kMsgElogReadFirst = 0x1002;
inline constexpr uint32_t kMsgElogChanged = 0x10FF;
// Kel messages of the event log.
inline constexpr uint32_t kKelElogFolder = 0x303;
inline constexpr uint32_t kKelElogChanged = 0x31E;

}  // namespace phonetest
