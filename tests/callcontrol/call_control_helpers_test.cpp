// The helpers both call-control handlers share, as tables of the phone's bytes and what
// they become.
#include <gtest/gtest.h>

#include <cstdint>

#include "callcontrol/call_control_helpers.h"
#include "callcontrol/kel_cause.h"

namespace phonetest {
namespace {

using namespace phoneapi;

TEST(CallControlHelpers, StripCallIdFlagsKeepsTheLowBitsAndReportsTheHighestFlag) {
  const struct {
    // Several high bits may be set at once, but just the top one is reported: 0x93 has 0x80 and
    // 0x10, giving id 3 and flags 0x80.
    uint8_t in, id, flags;
  } cases[] = {{0x93, 3, 0x80}, {0x25, 5, 0x20}, {0x07, 7, 0}, {0xF0, 0, 0x80}, {0x00, 0, 0}, {0x5A, 0x0A, 0x40}};
  for (const auto& c : cases) {
    uint8_t id = c.in, flags = 0;
    StripCallIdFlags(id, flags);
    // The cast to int makes a failure print the input as a hex number; a uint8_t would stream as a
    // character.
    EXPECT_EQ(c.id, id) << std::hex << int(c.in);
    EXPECT_EQ(c.flags, flags) << std::hex << int(c.in);
  }
}

TEST(CallControlHelpers, NormalizeNumberTypeFoldsThePhonesByte) {
  const struct {
    uint8_t in, out;
  } cases[] = {{0x37, 4}, {0x12, 2}, {0x47, 0x47}, {0x07, 4}, {0x27, 4}, {0x00, 0}, {0x30, 0}};
  for (const auto& c : cases) {
    uint8_t type = c.in;
    NormalizeNumberType(type);
    EXPECT_EQ(c.out, type) << std::hex << int(c.in);
  }
}

TEST(CallControlHelpers, MapKelCauseByItsLow16Bits) {
  const struct {
    uint32_t cause, value;
  } cases[] = {{0x102, 0x80100022}, {0x113, 0x80100022}, {0x103, 0x405}, {0x104, 0x405}, {0x111, 0x405},
               {0x109, 0x80100013}, {0x10B, 0x80100013}, {0x10C, 0x408}, {0x200, 0x80100010}, {0x1, 0x80100010},
               {0x7FFF0102, 0x80100022}};
  for (const auto& c : cases) EXPECT_EQ(c.value, MapKelCause(c.cause)) << std::hex << c.cause;
}

}  // namespace
}  // namespace phonetest
