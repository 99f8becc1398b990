#pragma once
// Platform values that the device-management library reports for phones, and the ones
// this library accepts at all. Which family serves which platform is handle opening's
// dispatch table.
#include <cstdint>

namespace phoneapi {

inline constexpr uint32_t kPlatformZ7 = 0x1000001;  // reached over the Kel library
inline constexpr uint32_t kPlatform2000010 = 0x2000010;
inline constexpr uint32_t kPlatformDxif = 0x2000020;  // reached over the DXIF library
inline constexpr uint32_t kPlatform2000100 = 0x2000100;
inline constexpr uint32_t kPlatform2001000 = 0x2001000;

inline constexpr bool IsAcceptedPlatform(uint32_t platform) {
  return platform == kPlatformZ7 || platform == kPlatform2000010 || platform == kPlatformDxif ||
         platform == kPlatform2000100 || platform == kPlatform2001000;
}

}  // namespace phoneapi
