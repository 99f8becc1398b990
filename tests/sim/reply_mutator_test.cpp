// The mutating reply mode (SIM_FAULT_MUTATE, sim_event_mutated) that the fuzzers drive:
// one seed gives one reply, every block a mutated reply points to ends at a no-access
// page, the seeds cover every kind of damage, and the free of a mutated reply releases
// everything it allocated.
#include <cstring>
#include <vector>

#include "sim_test_support.h"

namespace simtest {
namespace {

// What a reader of a device-information reply can see: the answered type, where the
// payload points, and the bytes readable from there up to the next no-access page.
struct Seen {
  uint32_t result = 0;
  uint16_t type = 0;
  enum { kNull, kUnreadable, kReadable } payload = kNull;
  std::vector<uint8_t> bytes;
  bool endsAtNoAccess = false;
  bool operator==(const Seen& o) const {
    return result == o.result && type == o.type && payload == o.payload && bytes == o.bytes;
  }
};

// The readable bytes from p on (at most one page), and whether a no-access page ends them.
std::vector<uint8_t> ReadableFrom(const void* p, bool* endsAtNoAccess) {
  std::vector<uint8_t> bytes;
  const auto* at = static_cast<const uint8_t*>(p);
  while (bytes.size() < 4096 && !IsBadReadPtr(at + bytes.size(), 1)) bytes.push_back(at[bytes.size()]);
  *endsAtNoAccess = bytes.size() < 4096;
  return bytes;
}

class ReplyMutatorTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    link_ = OpenDxif();
  }
  void TearDown() override {
    CloseDxif(link_);
    ExpectCleanEnd();
  }

  // Asks for `type` with the reply mutated from seed and frees the reply again; the
  // address block of type 2 is seen by its bytes, not its address.
  Seen Ask(uint16_t type, uint32_t seed) {
    AddFault(SIM_LIB_DXIF, "DXIFAPI_SendMessage", 0x0B01, 0, SIM_FAULT_MUTATE, 1, 0, seed);
    DxifDeviceInfoMessage m{24, 0x0B01, type, {}, nullptr};
    Seen seen;
    seen.result = svc.dxifSend(link_, &m, 0);
    seen.type = m.infoType;
    if (m.payload != nullptr) {
      seen.payload = IsBadReadPtr(m.payload, 1) ? Seen::kUnreadable : Seen::kReadable;
      if (seen.payload == Seen::kReadable) seen.bytes = ReadableFrom(m.payload, &seen.endsAtNoAccess);
      if (type == 2 && seen.bytes.size() >= 16) {
        const void* address = nullptr;
        std::memcpy(&address, &seen.bytes[8], sizeof address);
        bool ignored = false;
        std::vector<uint8_t> block = address != nullptr && !IsBadReadPtr(address, 1) ? ReadableFrom(address, &ignored)
                                                                                      : std::vector<uint8_t>{};
        seen.bytes.resize(8);
        seen.bytes.insert(seen.bytes.end(), block.begin(), block.end());
      }
    }
    EXPECT_EQ(SIM_OK, svc.dxifFree(link_, &m));
    phonetest::Sim().fault_clear();
    return seen;
  }

  void* link_ = nullptr;
};

TEST_F(ReplyMutatorTest, OneSeedGivesOneReplyAndEveryBlockEndsAtANoAccessPage) {
  for (uint16_t type : {uint16_t{1}, uint16_t{2}, uint16_t{5}}) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
      const Seen first = Ask(type, seed);
      EXPECT_TRUE(first == Ask(type, seed)) << "type " << type << " seed " << seed;
      if (first.payload == Seen::kReadable) EXPECT_TRUE(first.endsAtNoAccess) << "type " << type << " seed " << seed;
      EXPECT_EQ(0u, Counters().outstanding_payloads + Counters().outstanding_blocks + Counters().outstanding_strings)
          << "type " << type << " seed " << seed;
    }
  }
}

TEST_F(ReplyMutatorTest, TheSeedsCoverEveryKindOfDamage) {
  bool null = false, unreadable = false, shortened = false, otherType = false, otherValues = false, asPhone = false;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    const Seen s = Ask(5, seed);
    null |= s.payload == Seen::kNull;
    unreadable |= s.payload == Seen::kUnreadable;
    shortened |= s.payload == Seen::kReadable && s.bytes.size() < sizeof(DxifPlatformPayload);
    otherType |= s.type != 5;
    const bool exact = s.payload == Seen::kReadable && s.bytes.size() == sizeof(DxifPlatformPayload);
    DxifPlatformPayload v{};
    if (exact) std::memcpy(&v, s.bytes.data(), sizeof v);
    otherValues |= exact && (v.value1 != 3 || v.value2 != 1 || v.value3 != 5 || v.size != sizeof v);
    asPhone |= exact && s.type == 5 && v.value1 == 3 && v.value2 == 1 && v.value3 == 5;
  }
  EXPECT_TRUE(null);
  EXPECT_TRUE(unreadable);
  EXPECT_TRUE(shortened);
  EXPECT_TRUE(otherType);
  EXPECT_TRUE(otherValues);
  EXPECT_TRUE(asPhone) << "most replies keep what the phone said";
}

TEST_F(ReplyMutatorTest, IncomingMessagesOnlyOfTheIdentifiersItBuilds) {
  EXPECT_EQ(SIM_E_UNKNOWN_MESSAGE, phonetest::Sim().event_mutated(kDxifSerial, SIM_LIB_DXIF, 0x1234, 1));
  EXPECT_EQ(SIM_E_UNKNOWN_MESSAGE, phonetest::Sim().event_mutated(kDxifSerial, SIM_LIB_KEL, 0x303, 1));
  EXPECT_EQ(SIM_E_UNKNOWN_PHONE, phonetest::Sim().event_mutated("999", SIM_LIB_DXIF, 0x4FF, 1));
  EXPECT_EQ(SIM_OK, phonetest::Sim().event_mutated(kDxifSerial, SIM_LIB_DXIF, 0x4FF, 1));  // no interface: delivered to none
  EXPECT_EQ(SIM_OK, phonetest::Sim().wait_idle(5000));
}

}  // namespace
}  // namespace simtest
