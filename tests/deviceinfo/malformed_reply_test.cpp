// The readers of device-information replies against malformed payloads: payloads that
// end in unreadable memory, texts without terminator, pointers to nowhere. A fault
// while reading is caught by the exchange's guard and leaves the outputs untouched.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstring>

#include "deviceinfo/device_info_exchange.h"
#include "deviceinfo/device_info_replies.h"

namespace phoneapi {
namespace {

// Two pages: the first readable and writable, the second no-access. Bytes placed at the
// end of the first page run straight into the fault.
class EdgeOfMemory {
 public:
  EdgeOfMemory() {
    base_ = static_cast<uint8_t*>(::VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    ::VirtualProtect(base_ + kPage, kPage, PAGE_NOACCESS, &old);
  }
  ~EdgeOfMemory() { ::VirtualFree(base_, 0, MEM_RELEASE); }
  EdgeOfMemory(const EdgeOfMemory&) = delete;
  EdgeOfMemory& operator=(const EdgeOfMemory&) = delete;

  // `bytes` copied so that they end where the readable memory ends.
  const void* AtEnd(const void* bytes, size_t size) {
    uint8_t* at = base_ + kPage - size;
    memcpy(at, bytes, size);
    return at;
  }
  const void* Unreadable() const { return base_ + kPage; }

 private:
  static constexpr size_t kPage = 4096;
  uint8_t* base_ = nullptr;
};

DeviceInfoMessage Reply(uint16_t type, const void* payload) {
  DeviceInfoMessage reply = {};
  reply.header = {sizeof reply, kMsgDeviceInfo};
  reply.infoType = type;
  reply.payload = payload;
  return reply;
}

TEST(MalformedReply, TextWithoutTerminatorFaultsAndLeavesFieldsAlone) {
  EdgeOfMemory memory;
  const wchar_t unterminated[3] = {L'T', L'6', L'8'};
  for (uint16_t type : {kInfoText1, kInfoText3, kInfoText4}) {
    DIAPI_DEVICE_INFO info = {sizeof info};
    DeviceTextsReader read(&info);
    DeviceInfoMessage reply = Reply(type, memory.AtEnd(unterminated, sizeof unterminated));
    EXPECT_FALSE(ReadGuarded(reply, read)) << type;
    EXPECT_EQ(nullptr, info.text1);
    EXPECT_EQ(nullptr, info.text3);
    EXPECT_EQ(nullptr, info.text4);
  }
  // The same text with its terminator inside readable memory is copied.
  const wchar_t terminated[4] = {L'T', L'6', L'8', 0};
  DIAPI_DEVICE_INFO info = {sizeof info};
  DeviceTextsReader read(&info);
  DeviceInfoMessage reply = Reply(kInfoText1, memory.AtEnd(terminated, sizeof terminated));
  ASSERT_TRUE(ReadGuarded(reply, read));
  EXPECT_STREQ(L"T68", info.text1);
  SysFreeString(info.text1);
}

TEST(MalformedReply, PayloadsEndingEarlyOrPointingNowhereLeaveOutputsUntouched) {
  EdgeOfMemory memory;
  const uint8_t shortPayload[4] = {};
  const void* endsEarly = memory.AtEnd(shortPayload, sizeof shortPayload);
  const uint8_t* nowhere = static_cast<const uint8_t*>(memory.Unreadable());
  AddressPayload badAddress = {};
  badAddress.address = nowhere;
  const void* addressToNowhere = memory.AtEnd(&badAddress, sizeof badAddress);

  DIAPI_DEVICE_INFO info = {sizeof info};
  DeviceTextsReader texts(&info);
  for (const void* payload : {endsEarly, addressToNowhere}) {
    DeviceInfoMessage reply = Reply(kInfoAddress, payload);
    EXPECT_FALSE(ReadGuarded(reply, texts));
    EXPECT_EQ(nullptr, info.hardwareAddress);
  }

  DIAPI_PLATFORM_INFO platform = {sizeof platform, 1, 2, 3};
  auto readPlatform = [&](const DeviceInfoMessage& r) { ReadPlatformReply(r, &platform); };
  DeviceInfoMessage reply = Reply(kInfoPlatform, endsEarly);
  EXPECT_FALSE(ReadGuarded(reply, readPlatform));
  EXPECT_EQ(1u, platform.value1);
  EXPECT_EQ(3u, platform.value3);

  uint32_t first = 5, second = 6, level = 7;
  auto readBattery = [&](const DeviceInfoMessage& r) { ReadBatteryReply(r, &first, &second); };
  reply = Reply(kInfoBattery, endsEarly);
  EXPECT_FALSE(ReadGuarded(reply, readBattery));
  EXPECT_EQ(5u, first);
  EXPECT_EQ(6u, second);
  auto readLevel = [&](const DeviceInfoMessage& r) { ReadNetworkLevelReply(r, &level); };
  reply = Reply(kInfoNetworkLevel, endsEarly);
  EXPECT_FALSE(ReadGuarded(reply, readLevel));
  EXPECT_EQ(7u, level);

  DIAPI_OPERATOR_INFO op = {sizeof op, 1, 2, 3, nullptr};
  auto readOperator = [&](const DeviceInfoMessage& r) { ReadOperatorReply(r, &op); };
  reply = Reply(kInfoOperator, endsEarly);
  EXPECT_FALSE(ReadGuarded(reply, readOperator));
  EXPECT_EQ(1u, op.number1);
  EXPECT_EQ(nullptr, op.text);
}

// A reply whose payload is fine but of another type than asked is no fault: the read
// writes its not-available markers without touching the payload's bytes beyond what
// the reply's own type has.
TEST(MalformedReply, ReplyOfAnotherTypeIsReadWithoutFault) {
  EdgeOfMemory memory;
  const uint8_t shortPayload[4] = {};
  DeviceInfoMessage reply = Reply(kInfoNetworkLevel, memory.AtEnd(shortPayload, sizeof shortPayload));
  uint32_t first = 5, second = 6;
  auto readBattery = [&](const DeviceInfoMessage& r) { ReadBatteryReply(r, &first, &second); };
  EXPECT_TRUE(ReadGuarded(reply, readBattery));
  EXPECT_EQ(PHONEAPI_VALUE_NOT_AVAILABLE, first);
  EXPECT_EQ(PHONEAPI_VALUE_NOT_AVAILABLE, second);
}

// A phone that answers two requests of one read with the same type: the later text
// wins and the earlier copy is released, not lost. (A released system string is no
// longer a heap block 8 bytes before it, since test runs do not cache freed strings.)
TEST(MalformedReply, RepeatedTypeReleasesTheEarlierCopy) {
  const wchar_t first[] = L"first answer";
  const wchar_t second[] = L"second answer";
  DIAPI_DEVICE_INFO info = {sizeof info};
  DeviceTextsReader read(&info);
  DeviceInfoMessage reply = Reply(kInfoText3, first);
  ASSERT_TRUE(ReadGuarded(reply, read));
  const wchar_t* earlier = info.text3;
  ASSERT_TRUE(::HeapValidate(::GetProcessHeap(), 0, reinterpret_cast<const uint8_t*>(earlier) - 8));
  reply = Reply(kInfoText3, second);
  ASSERT_TRUE(ReadGuarded(reply, read));
  EXPECT_FALSE(::HeapValidate(::GetProcessHeap(), 0, reinterpret_cast<const uint8_t*>(earlier) - 8));
  EXPECT_STREQ(L"second answer", info.text3);
  SysFreeString(info.text3);
}

}  // namespace
}  // namespace phoneapi
