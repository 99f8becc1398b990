// Device-information replies that are malformed: payloads that end in unreadable
// memory, texts without terminator, pointers to nowhere. First the readers themselves,
// against no-access pages of this process: a fault while reading is caught by the
// exchange's guard and leaves the outputs untouched. Then every read as a client sees
// it, through the built PhoneAPI64.dll over the simulated phone answering malformed.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <vector>

#include "base/fault_guard.h"
#include "deviceinfo/device_info_exchange.h"
#include "deviceinfo/device_info_replies.h"
#include "message_ids.h"
#include "page_edge.h"
#include "simulated_phone_test.h"

namespace phoneapi {
namespace {

// Runs `read` on `reply` under the library's fault guard; false when it faulted or threw.
template <typename Read>
bool ReadsCleanly(const DeviceInfoMessage& reply, Read& read) {
  return GuardedCall([&] { return read(reply); }) == RC_OK;
}

DeviceInfoMessage Reply(uint16_t type, const void* payload) {
  DeviceInfoMessage reply = {};
  reply.header = {sizeof reply, kMsgDeviceInfo};
  reply.infoType = type;
  reply.payload = payload;
  return reply;
}

TEST(MalformedReply, TextWithoutTerminatorFaultsAndLeavesFieldsAlone) {
  phonetest::PageEdge memory;
  const wchar_t unterminated[3] = {L'T', L'6', L'8'};
  for (uint16_t type : {kInfoText1, kInfoText3, kInfoText4}) {
    DIAPI_DEVICE_INFO info = {sizeof info};
    DeviceTextsReader read(&info);
    DeviceInfoMessage reply = Reply(type, memory.AtEnd(unterminated, sizeof unterminated));
    EXPECT_FALSE(ReadsCleanly(reply, read)) << type;
    EXPECT_EQ(nullptr, info.text1);
    EXPECT_EQ(nullptr, info.text3);
    EXPECT_EQ(nullptr, info.text4);
  }
  // The same text with its terminator inside readable memory is copied.
  const wchar_t terminated[4] = {L'Q', L'3', L'A', 0};
  DIAPI_DEVICE_INFO info = {sizeof info};
  DeviceTextsReader read(&info);
  DeviceInfoMessage reply = Reply(kInfoText1, memory.AtEnd(terminated, sizeof terminated));
  ASSERT_TRUE(ReadsCleanly(reply, read));
  EXPECT_STREQ(L"Q3A", info.text1);
  SysFreeString(info.text1);
}

TEST(MalformedReply, PayloadsEndingEarlyOrPointingNowhereLeaveOutputsUntouched) {
  phonetest::PageEdge memory;
  const uint8_t shortPayload[4] = {};
  const void* endsEarly = memory.AtEnd(shortPayload, sizeof shortPayload);
  const uint8_t* nowhere = static_cast<const uint8_t*>(memory.Unreadable());
  AddressPayload badAddress = {};
  badAddress.address = reinterpret_cast<const HardwareAddress*>(nowhere);
  const void* addressToNowhere = memory.AtEnd(&badAddress, sizeof badAddress);

  DIAPI_DEVICE_INFO info = {sizeof info};
  DeviceTextsReader texts(&info);
  for (const void* payload : {endsEarly, addressToNowhere}) {
    DeviceInfoMessage reply = Reply(kInfoAddress, payload);
    EXPECT_FALSE(ReadsCleanly(reply, texts));
    EXPECT_EQ(nullptr, info.hardwareAddress);
  }

  DIAPI_PLATFORM_INFO platform = {sizeof platform, 1, 2, 3};
  auto readPlatform = [&](const DeviceInfoMessage& r) { return ReadPlatformReply(r, &platform); };
  DeviceInfoMessage reply = Reply(kInfoPlatform, endsEarly);
  EXPECT_FALSE(ReadsCleanly(reply, readPlatform));
  EXPECT_EQ(1u, platform.value1);
  EXPECT_EQ(3u, platform.value3);

  uint32_t first = 5, second = 6, level = 7;
  auto readBattery = [&](const DeviceInfoMessage& r) { return ReadBatteryReply(r, &first, &second); };
  reply = Reply(kInfoBattery, endsEarly);
  EXPECT_FALSE(ReadsCleanly(reply, readBattery));
  EXPECT_EQ(5u, first);
  EXPECT_EQ(6u, second);
  auto readLevel = [&](const DeviceInfoMessage& r) { return ReadNetworkLevelReply(r, &level); };
  reply = Reply(kInfoNetworkLevel, endsEarly);
  EXPECT_FALSE(ReadsCleanly(reply, readLevel));
  EXPECT_EQ(7u, level);

  DIAPI_OPERATOR_INFO op = {sizeof op, 1, 2, 3, nullptr};
  HandedOverText pending;
  auto readOperator = [&](const DeviceInfoMessage& r) { return ReadOperatorReply(r, &op, pending); };
  reply = Reply(kInfoOperator, endsEarly);
  EXPECT_FALSE(ReadsCleanly(reply, readOperator));
  EXPECT_EQ(1u, op.number1);
  EXPECT_EQ(nullptr, op.text);
  // A complete payload whose operator text lies in unreadable memory: the text is not
  // handed to the client.
  OperatorPayload textToNowhere = {};
  textToNowhere.text = reinterpret_cast<BSTR>(const_cast<uint8_t*>(nowhere + 64));
  reply = Reply(kInfoOperator, memory.AtEnd(&textToNowhere, sizeof textToNowhere));
  EXPECT_FALSE(ReadsCleanly(reply, readOperator));
  EXPECT_EQ(1u, op.number1);
  EXPECT_EQ(nullptr, op.text);
}

// A reply whose payload is fine but of another type than asked is no fault: the read
// writes its not-available markers without touching the payload's bytes beyond what
// the reply's own type has.
TEST(MalformedReply, ReplyOfAnotherTypeIsReadWithoutFault) {
  phonetest::PageEdge memory;
  const uint8_t shortPayload[4] = {};
  DeviceInfoMessage reply = Reply(kInfoNetworkLevel, memory.AtEnd(shortPayload, sizeof shortPayload));
  uint32_t first = 5, second = 6;
  auto readBattery = [&](const DeviceInfoMessage& r) { return ReadBatteryReply(r, &first, &second); };
  EXPECT_TRUE(ReadsCleanly(reply, readBattery));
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
  ASSERT_TRUE(ReadsCleanly(reply, read));
  const wchar_t* earlier = info.text3;
  ASSERT_TRUE(::HeapValidate(::GetProcessHeap(), 0, reinterpret_cast<const uint8_t*>(earlier) - 8));
  reply = Reply(kInfoText3, second);
  ASSERT_TRUE(ReadsCleanly(reply, read));
  EXPECT_FALSE(::HeapValidate(::GetProcessHeap(), 0, reinterpret_cast<const uint8_t*>(earlier) - 8));
  EXPECT_STREQ(L"second answer", info.text3);
  SysFreeString(info.text3);
}

}  // namespace
}  // namespace phoneapi

namespace phonetest {
namespace {

// PhoneAPI64.dll beside this program, loaded as a client that binds at run time does,
// its device-information exports looked up by name. (The library's code linked into
// this program for the reader tests is never called by the client tests.) Kept loaded
// for the program's life, like the simulator.
struct DeviceInfoExports {
  decltype(&DIAPI_Initialize) Initialize = nullptr;
  decltype(&DIAPI_Terminate) Terminate = nullptr;
  decltype(&DIAPI_OpenHandle) OpenHandle = nullptr;
  decltype(&DIAPI_CloseHandle) CloseHandle = nullptr;
  decltype(&DIAPI_GetDeviceInfo) GetDeviceInfo = nullptr;
  decltype(&DIAPI_FreeDeviceInfo) FreeDeviceInfo = nullptr;
  decltype(&DIAPI_GetPlatformInfo) GetPlatformInfo = nullptr;
  decltype(&DIAPI_GetBatteryInfo) GetBatteryInfo = nullptr;
  decltype(&DIAPI_GetNetworkLevel) GetNetworkLevel = nullptr;
  decltype(&DIAPI_GetOperatorInfo) GetOperatorInfo = nullptr;
  decltype(&DIAPI_FreeOperatorInfo) FreeOperatorInfo = nullptr;

  bool complete() const {
    return Initialize && Terminate && OpenHandle && CloseHandle && GetDeviceInfo && FreeDeviceInfo && GetPlatformInfo &&
           GetBatteryInfo && GetNetworkLevel && GetOperatorInfo && FreeOperatorInfo;
  }

  static const DeviceInfoExports& Get() {
    static const DeviceInfoExports exports = Load();
    return exports;
  }

 private:
  static DeviceInfoExports Load() {
    DeviceInfoExports e;
    HMODULE dll = ::LoadLibraryA((SimPhone::ProgramFolder() + "PhoneAPI64.dll").c_str());
    if (!dll) return e;
    auto find = [dll](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(
          reinterpret_cast<void*>(::GetProcAddress(dll, name)));
    };
    find(e.Initialize, "DIAPI_Initialize");
    find(e.Terminate, "DIAPI_Terminate");
    find(e.OpenHandle, "DIAPI_OpenHandle");
    find(e.CloseHandle, "DIAPI_CloseHandle");
    find(e.GetDeviceInfo, "DIAPI_GetDeviceInfo");
    find(e.FreeDeviceInfo, "DIAPI_FreeDeviceInfo");
    find(e.GetPlatformInfo, "DIAPI_GetPlatformInfo");
    find(e.GetBatteryInfo, "DIAPI_GetBatteryInfo");
    find(e.GetNetworkLevel, "DIAPI_GetNetworkLevel");
    find(e.GetOperatorInfo, "DIAPI_GetOperatorInfo");
    find(e.FreeOperatorInfo, "DIAPI_FreeOperatorInfo");
    return e;
  }
};

// The outputs of every read, set as a client sets them before the call.
struct ReadOutputs {
  DIAPI_DEVICE_INFO info = {sizeof info};
  DIAPI_PLATFORM_INFO platform = {sizeof platform, 1, 2, 3};
  DIAPI_OPERATOR_INFO op = {sizeof op, 1, 2, 3, nullptr};
  uint32_t first = 5, second = 6, level = 7;
};

class MalformedReplyClientTest : public SimulatedPhoneTest {
 protected:
  const DeviceInfoExports& api = DeviceInfoExports::Get();

  void SetUp() override {
    SimulatedPhoneTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(api.complete()) << "PhoneAPI64.dll or one of its device-information exports is missing";
    ASSERT_EQ(RC_OK, api.Initialize(DIAPI_INTERFACE_VERSION, nullptr));
    uint32_t media = PHONEAPI_MEDIA_ANY;
    ASSERT_EQ(RC_OK, api.OpenHandle(kDxifPhone, &media, 0, &handle_));
  }

  void TearDown() override {
    if (handle_) EXPECT_EQ(RC_OK, api.CloseHandle(handle_));
    if (api.complete()) EXPECT_EQ(RC_OK, api.Terminate(nullptr));
    SimulatedPhoneTest::TearDown();
  }

  // The read operation whose exchange asks for info type `type`.
  uint32_t Read(uint16_t type, ReadOutputs& out) {
    switch (type) {
      case 1:
      case 2:
      case 3:
      case 4: return api.GetDeviceInfo(handle_, 0, &out.info);
      case 5: return api.GetPlatformInfo(handle_, 0, &out.platform);
      case 6: return api.GetBatteryInfo(handle_, 0, &out.first, &out.second);
      case 7: return api.GetNetworkLevel(handle_, 0, &out.level);
      default: return api.GetOperatorInfo(handle_, 0, &out.op);
    }
  }

  // Whether the outputs that info type `type` fills are still as the client set them.
  static bool Untouched(uint16_t type, const ReadOutputs& out) {
    switch (type) {
      case 1: return out.info.text1 == nullptr;
      case 2: return out.info.hardwareAddress == nullptr;
      case 3: return out.info.text3 == nullptr;
      case 4: return out.info.text4 == nullptr;
      case 5: return out.platform.value1 == 1 && out.platform.value2 == 2 && out.platform.value3 == 3;
      case 6: return out.first == 5 && out.second == 6;
      case 7: return out.level == 7;
      default: return out.op.number1 == 1 && out.op.number2 == 2 && out.op.number3 == 3 && out.op.text == nullptr;
    }
  }

  PHONEAPI_HANDLE handle_ = nullptr;
};

// Bytes of its payload a read of each info type takes, from the start of the payload:
// a text with its terminator (the phone's texts), the address pointer, the three
// platform values, the battery bytes, the level byte, the operator text pointer.
size_t PayloadBytesRead(uint32_t type) {
  switch (type) {
    case 1: return sizeof L"Tandemy D7 Pro";
    case 2: return 16;
    case 3: return sizeof L"Tandemy";
    case 4: return sizeof L"FW 4.2.1";
    case 5: return 12;
    case 6: return 10;
    case 7: return 9;
    default: return 24;
  }
}

// Every read against every kind of malformed reply to its exchange: the process goes on,
// the read reports the fault (or, for a payload pointer it cannot read at all, treats the
// reply as one without payload), the client's outputs of that exchange stay as they were,
// everything the phone's library allocated is released, nothing is handed over, and the
// handle keeps working.
TEST_F(MalformedReplyClientTest, EveryReadSurvivesEveryMalformedReply) {
  struct Fault {
    const char* what;
    uint32_t action;
    uint16_t type;
    uint32_t value;
    uint32_t result;
  };
  const Fault named[] = {
      // The payload pointer itself unreadable: a reply without a payload, not freed.
      {"unreadable payload", SIM_FAULT_UNREADABLE_PAYLOAD, 1, 0, RC_OK},
      {"unreadable payload", SIM_FAULT_UNREADABLE_PAYLOAD, 2, 0, RC_OK},
      {"unreadable payload", SIM_FAULT_UNREADABLE_PAYLOAD, 3, 0, RC_OK},
      {"unreadable payload", SIM_FAULT_UNREADABLE_PAYLOAD, 4, 0, RC_OK},
      {"unreadable payload", SIM_FAULT_UNREADABLE_PAYLOAD, 5, 0, RC_OK},
      {"unreadable payload", SIM_FAULT_UNREADABLE_PAYLOAD, 6, 0, RC_OK},
      {"unreadable payload", SIM_FAULT_UNREADABLE_PAYLOAD, 7, 0, RC_OK},
      {"unreadable payload", SIM_FAULT_UNREADABLE_PAYLOAD, 8, 0, RC_OK},
      // A readable payload that leads into unreadable memory.
      {"address block unreadable", SIM_FAULT_UNREADABLE_POINTER, 2, 0, RC_UNEXPECTED_EXCEPTION},
      {"operator text unreadable", SIM_FAULT_UNREADABLE_POINTER, 8, 0, RC_UNEXPECTED_EXCEPTION},
      {"text without terminator", SIM_FAULT_UNTERMINATED_TEXT, 1, 0, RC_UNEXPECTED_EXCEPTION},
      {"text without terminator", SIM_FAULT_UNTERMINATED_TEXT, 3, 0, RC_UNEXPECTED_EXCEPTION},
      {"text without terminator", SIM_FAULT_UNTERMINATED_TEXT, 4, 0, RC_UNEXPECTED_EXCEPTION},
      {"operator text without terminator", SIM_FAULT_UNTERMINATED_TEXT, 8, 0, RC_UNEXPECTED_EXCEPTION},
      // Payloads that end, at the edge of readable memory, before what is read.
      {"text cut short", SIM_FAULT_TRUNCATED, 1, 4, RC_UNEXPECTED_EXCEPTION},
      {"address pointer cut short", SIM_FAULT_TRUNCATED, 2, 12, RC_UNEXPECTED_EXCEPTION},
      {"text cut short", SIM_FAULT_TRUNCATED, 3, 4, RC_UNEXPECTED_EXCEPTION},
      {"text cut short", SIM_FAULT_TRUNCATED, 4, 4, RC_UNEXPECTED_EXCEPTION},
      {"third platform value cut off", SIM_FAULT_TRUNCATED, 5, 10, RC_UNEXPECTED_EXCEPTION},
      {"second battery value cut off", SIM_FAULT_TRUNCATED, 6, 9, RC_UNEXPECTED_EXCEPTION},
      {"network level cut off", SIM_FAULT_TRUNCATED, 7, 8, RC_UNEXPECTED_EXCEPTION},
      {"operator text pointer cut off", SIM_FAULT_TRUNCATED, 8, 16, RC_UNEXPECTED_EXCEPTION},
  };
  std::vector<Fault> faults(std::begin(named), std::end(named));
  // For every info type, payloads cut short at three lengths, at the edge of readable
  // memory and in a heap block of their own with readable memory after it (bytes that are
  // not the reply's), and a count fault that device-information replies do not carry: a
  // payload that ends before the bytes its read takes fails with the catch-all code; one
  // that holds them is read as usual.
  const struct {
    uint32_t action;
    uint32_t value;
  } cuts[] = {{SIM_FAULT_TRUNCATED, 0},         {SIM_FAULT_TRUNCATED, 9},         {SIM_FAULT_TRUNCATED, 16},
              {SIM_FAULT_MALFORMED_IN_HEAP, 0}, {SIM_FAULT_MALFORMED_IN_HEAP, 9}, {SIM_FAULT_MALFORMED_IN_HEAP, 16},
              {SIM_FAULT_MALFORMED, 0}};
  for (uint16_t type = 1; type <= 8; ++type) {
    for (const auto& cut : cuts) {
      const bool cutShort = cut.action != SIM_FAULT_MALFORMED;
      const size_t kept = cutShort ? (cut.value ? cut.value : 1) : SIZE_MAX;
      const char* what = !cutShort                                ? "count fault"
                         : cut.action == SIM_FAULT_MALFORMED_IN_HEAP ? "payload cut short in the heap"
                                                                    : "payload cut short";
      faults.push_back({what, cut.action, type, cut.value, kept < PayloadBytesRead(type) ? RC_UNEXPECTED_EXCEPTION : RC_OK});
    }
  }
  for (const Fault& f : faults) {
    SCOPED_TRACE(testing::Message() << f.what << ", info type " << f.type << ", value " << f.value);
    Sim().journal_clear();
    const uint32_t handedOverBefore = Counters().strings_handed_over;
    AddFault(DxifFault("DXIFAPI_SendMessage", kMsgDeviceInfo, f.type, f.action, 0, f.value));
    ReadOutputs out;
    const uint32_t result = Read(f.type, out);
    EXPECT_EQ(f.result, result) << std::hex << std::showbase << "got " << result;
    // Only a reply that was read as usual fills the outputs of its exchange.
    const bool filled = f.result == RC_OK && f.action != SIM_FAULT_UNREADABLE_PAYLOAD;
    EXPECT_EQ(!filled, Untouched(f.type, out));
    if (f.type <= 4 && f.result == RC_OK) {
      // The other exchanges of the read went on and filled their fields.
      for (uint16_t other = 1; other <= 4; ++other) EXPECT_EQ(other == f.type && !filled, Untouched(other, out)) << other;
    }
    if (filled && f.type == 7) EXPECT_EQ(4u, out.level);
    if (filled && f.type == 8) EXPECT_STREQ(L"Nordlink", out.op.text);
    const uint32_t handedOver = Counters().strings_handed_over - handedOverBefore;
    EXPECT_EQ(filled && f.type == 8 ? 1u : 0u, handedOver) << "no text of a malformed reply reaches the client";
    size_t sends = SendsOf(kMsgDeviceInfo).size(), frees = CallsOf("DXIFAPI_FreeMessage").size();
    EXPECT_EQ(f.action == SIM_FAULT_UNREADABLE_PAYLOAD ? sends - 1 : sends, frees)
        << "every reply with a readable payload is freed, also one whose reading faulted";
    EXPECT_EQ(RC_OK, api.FreeDeviceInfo(&out.info));
    EXPECT_EQ(RC_OK, api.FreeOperatorInfo(&out.op));
    SIM_COUNTERS c = Counters();
    EXPECT_EQ(0u, c.outstanding_payloads + c.outstanding_blocks + c.outstanding_strings);
    EXPECT_EQ(0u, c.bad_frees);
    ASSERT_EQ(SIM_OK, Sim().fault_clear());
    // The handle still answers.
    uint32_t level = 0;
    EXPECT_EQ(RC_OK, api.GetNetworkLevel(handle_, 0, &level));
    EXPECT_EQ(4u, level);
  }
  ReadOutputs out;
  ASSERT_EQ(RC_OK, Read(1, out));
  EXPECT_STREQ(L"Tandemy D7 Pro", out.info.text1);
  EXPECT_STREQ(L"00:1A:2B:3C:4D:5E", out.info.hardwareAddress);
  EXPECT_EQ(RC_OK, api.FreeDeviceInfo(&out.info));
  ASSERT_EQ(RC_OK, Read(8, out));
  EXPECT_STREQ(L"Nordlink", out.op.text);
  EXPECT_EQ(RC_OK, api.FreeOperatorInfo(&out.op));
}

}  // namespace
}  // namespace phonetest
