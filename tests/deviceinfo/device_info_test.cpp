// Device information as a client sees it: PhoneAPI64.dll over the simulated DXIF phone.
#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "failing_allocations.h"
#include "message_ids.h"
#include "family_fixture.h"

namespace phonetest {
namespace {

// What a read stores in its numbers when the reply is of another info type.
constexpr uint32_t kNotAvailable = PHONEAPI_VALUE_NOT_AVAILABLE;
// The injected failure code, expected back unchanged wherever a failed exchange decides the
// result.
constexpr uint32_t kRejected = RC_REJECTED_BY_DEVICE;

// Building a wstring from a null pointer is undefined, so null becomes a visible word. A missing
// text then fails the comparison and shows up in the output.
std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(L"<null>"); }

class DeviceInfoTest : public FamilyTest {
 protected:
  DeviceInfoTest() : FamilyTest(kDeviceInfoFamily, {kDxifPhone, nullptr, 4}) {}
};

TEST_F(DeviceInfoTest, EveryReadDeliversWhatThePhoneHolds) {
  // The first member carries the record's size, which the library checks; the other members start
  // as zero.
  DIAPI_DEVICE_INFO info = {sizeof info};
  ASSERT_EQ(RC_OK, DIAPI_GetDeviceInfo(handle_, 0, &info));
  EXPECT_EQ(L"Tandemy D7 Pro", Text(info.text1));
  EXPECT_EQ(L"00:1A:2B:3C:4D:5E", Text(info.hardwareAddress));
  EXPECT_EQ(L"Tandemy", Text(info.text3));
  EXPECT_EQ(L"FW 4.2.1", Text(info.text4));
  // SysStringLen reads the stored length of a system string: six pairs of digits and five colons
  // make 17.
  EXPECT_EQ(17u, SysStringLen(info.hardwareAddress));
  // The texts belong to the client once the read returns and are given back through the matching
  // Free function.
  EXPECT_EQ(RC_OK, DIAPI_FreeDeviceInfo(&info));

  DIAPI_PLATFORM_INFO platform = {sizeof platform};
  ASSERT_EQ(RC_OK, DIAPI_GetPlatformInfo(handle_, 0, &platform));
  EXPECT_EQ(7u, platform.value1);
  EXPECT_EQ(3u, platform.value2);
  EXPECT_EQ(1024u, platform.value3);

  uint32_t battery1 = 0, battery2 = 0, level = 0;
  ASSERT_EQ(RC_OK, DIAPI_GetBatteryInfo(handle_, 0, &battery1, &battery2));
  EXPECT_EQ(82u, battery1);
  EXPECT_EQ(1u, battery2);
  ASSERT_EQ(RC_OK, DIAPI_GetNetworkLevel(handle_, 0, &level));
  EXPECT_EQ(4u, level);

  DIAPI_OPERATOR_INFO op = {sizeof op};
  ASSERT_EQ(RC_OK, DIAPI_GetOperatorInfo(handle_, 0, &op));
  EXPECT_EQ(244u, op.number1);
  EXPECT_EQ(91u, op.number2);
  EXPECT_EQ(1u, op.number3);
  EXPECT_EQ(L"Nordlink", Text(op.text));
  EXPECT_EQ(RC_OK, DIAPI_FreeOperatorInfo(&op));

  // One exchange per read, four for the device texts, in the order of their info types.
  std::vector<uint32_t> sends = SendsOf(kMsgDeviceInfo);
  // Four texts, then platform, battery, network level and operator. The calls above must stay in
  // this order, because the loop derives the expected type from the position.
  ASSERT_EQ(8u, sends.size());
  for (uint32_t i = 0; i < sends.size(); ++i) {
    std::vector<uint8_t> record = RecordOf(sends[i]);
    ASSERT_EQ(24u, record.size());
    // The info type is 16 bits wide, low byte first, at offset 8. Types start at 1, so exchange 5,
    // the battery read, must carry type 6.
    EXPECT_EQ(i + 1, record[8] | record[9] << 8) << "exchange " << i;
    // The rest of the eight bytes from offset 8 must be zero.
    EXPECT_EQ(std::vector<uint8_t>(6, 0), std::vector<uint8_t>(record.begin() + 10, record.begin() + 16));
  }
}

// A text whose copy cannot be allocated leaves its field null; the other fields and the
// result are as always.
TEST_F(DeviceInfoTest, ATextThatCannotBeCopiedLeavesItsFieldNull) {
  FailingAllocations& failing = FailingAllocations::OfLibrary();
  ASSERT_TRUE(failing.Installed());
  const struct {
    const char* name;
    size_t length;
    // A pointer to member lets one loop check a different field for each case.
    wchar_t* DIAPI_DEVICE_INFO::*field;
  } cases[] = {
      {"text item 1", std::wstring(L"Tandemy D7 Pro").size(), &DIAPI_DEVICE_INFO::text1},
      {"the hardware address", std::wstring(L"00:1A:2B:3C:4D:5E").size(), &DIAPI_DEVICE_INFO::hardwareAddress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DIAPI_DEVICE_INFO info = {sizeof info};
    // The length picks out the text to fail. The four texts have 14, 17, 7 and 8 characters, so no
    // other copy of this read matches.
    failing.FailNth(Allocation::kSystemString, 1, {c.length, kThisThread});
    EXPECT_EQ(RC_OK, DIAPI_GetDeviceInfo(handle_, 0, &info));
    // Shows that the null field below comes from the planned failure.
    EXPECT_EQ(1, failing.Failed());
    failing.Clear();
    EXPECT_EQ(nullptr, info.*c.field);
    EXPECT_EQ(L"FW 4.2.1", Text(info.text4)) << "the other texts arrive";
    // Free accepts a record in which one text is null.
    EXPECT_EQ(RC_OK, DIAPI_FreeDeviceInfo(&info));
  }
}

TEST_F(DeviceInfoTest, HardwareAddressIsUpperCaseHexJoinedByColons) {
  const struct {
    const char* onPhone;
    const wchar_t* shown;
  } cases[] = {
      {"00:1A:2B:3C:4D:5E", L"00:1A:2B:3C:4D:5E"},
      {"ff:ee:0d:0c:0b:0a", L"FF:EE:0D:0C:0B:0A"},
      {"00:00:00:00:00:00", L"00:00:00:00:00:00"},
  };
  for (const auto& c : cases) {
    // Changed while the handle is open, so each read has to fetch the address from the phone
    // again.
    ASSERT_EQ(SIM_OK, Sim().phone_set("DX100", "di.address", c.onPhone));
    DIAPI_DEVICE_INFO info = {sizeof info};
    ASSERT_EQ(RC_OK, DIAPI_GetDeviceInfo(handle_, 0, &info));
    // Lower-case digits come out in upper case and each byte keeps two digits: 0d is shown as 0D,
    // and zero as 00.
    EXPECT_EQ(c.shown, Text(info.hardwareAddress)) << c.onPhone;
    EXPECT_EQ(RC_OK, DIAPI_FreeDeviceInfo(&info));
  }
}

// Only the last of the four exchanges decides the result; a failed exchange leaves the
// client's value in its field and does not stop the others.
TEST_F(DeviceInfoTest, DeviceTextExchangesFailIndependently) {
  const struct {
    uint32_t failingType;
    uint32_t expected;
  } cases[] = {{1, RC_OK}, {2, RC_OK}, {3, RC_OK}, {4, kRejected}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failingType);
    // The fault applies to one info type, so the other three exchanges work normally.
    AddFault(DxifFault("DXIFAPI_SendMessage", kMsgDeviceInfo, c.failingType, SIM_FAULT_FAIL, kRejected));
    // A string of the client's own in the failing field shows whether that field is written.
    BSTR mine = SysAllocString(L"client's own");
    DIAPI_DEVICE_INFO info = {sizeof info};
    // Indexed by info type. Types start at 1, so entry 0 is an unused null.
    wchar_t** fields[] = {nullptr, &info.text1, &info.hardwareAddress, &info.text3, &info.text4};
    *fields[c.failingType] = mine;
    EXPECT_EQ(c.expected, DIAPI_GetDeviceInfo(handle_, 0, &info));
    // Compares addresses, so even a new copy with the same text would fail.
    EXPECT_EQ(mine, *fields[c.failingType]);
    // With type 1 failing, types 2 to 4 must still be filled, which shows that the read went on
    // after the failure.
    for (uint32_t type = 1; type <= 4; ++type) {
      if (type != c.failingType) EXPECT_NE(nullptr, *fields[type]) << "type " << type;
    }
    EXPECT_EQ(RC_OK, DIAPI_FreeDeviceInfo(&info));  // releases the client's string as well
  }
}

// A read answered with a reply of another info type: the not-available markers, or
// nothing written where the read has none; the result is the free's (0).
TEST_F(DeviceInfoTest, ReplyOfAnotherTypeMarksValuesNotAvailable) {
  // Each case names the type the read asks for, the type the reply claims to have, and a function
  // that does the read and checks the outcome.
  struct Case {
    const char* name;
    uint32_t asked, answered;
    std::function<void(PHONEAPI_HANDLE)> check;
  };
  const Case cases[] = {
      {"battery", 6, 7, [](PHONEAPI_HANDLE h) {
         // Preset to a value that is not the marker, so the marker must have been written.
         uint32_t a = 5, b = 5;
         EXPECT_EQ(RC_OK, DIAPI_GetBatteryInfo(h, 0, &a, &b));
         EXPECT_EQ(kNotAvailable, a);
         EXPECT_EQ(kNotAvailable, b);
       }},
      {"network", 7, 6, [](PHONEAPI_HANDLE h) {
         uint32_t level = 5;
         EXPECT_EQ(RC_OK, DIAPI_GetNetworkLevel(h, 0, &level));
         EXPECT_EQ(kNotAvailable, level);
       }},
      {"operator", 8, 5, [](PHONEAPI_HANDLE h) {
         DIAPI_OPERATOR_INFO op = {sizeof op, 5, 5, 5, nullptr};
         EXPECT_EQ(RC_OK, DIAPI_GetOperatorInfo(h, 0, &op));
         EXPECT_EQ(kNotAvailable, op.number1);
         EXPECT_EQ(kNotAvailable, op.number2);
         EXPECT_EQ(kNotAvailable, op.number3);
         EXPECT_EQ(nullptr, op.text);
         EXPECT_EQ(RC_OK, DIAPI_FreeOperatorInfo(&op));
       }},
      {"platform", 5, 6, [](PHONEAPI_HANDLE h) {
         // This read writes no marker, so a client sees RC_OK together with its own old numbers.
         DIAPI_PLATFORM_INFO platform = {sizeof platform, 11, 22, 33};
         EXPECT_EQ(RC_OK, DIAPI_GetPlatformInfo(h, 0, &platform));
         EXPECT_EQ(11u, platform.value1);
         EXPECT_EQ(22u, platform.value2);
         EXPECT_EQ(33u, platform.value3);
       }},
      // The device texts: the reply's own type decides the field; a type answered twice
      // keeps the later text.
      {"device texts", 1, 3, [](PHONEAPI_HANDLE h) {
         // The reply to type 1 says it is type 3, so it lands in text3 and text1 stays null. The
         // real type 3 exchange comes later and replaces it, leaving "Tandemy".
         DIAPI_DEVICE_INFO info = {sizeof info};
         EXPECT_EQ(RC_OK, DIAPI_GetDeviceInfo(h, 0, &info));
         EXPECT_EQ(nullptr, info.text1);
         EXPECT_EQ(L"Tandemy", Text(info.text3));
         EXPECT_EQ(RC_OK, DIAPI_FreeDeviceInfo(&info));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case asks for a type that an earlier case put a fault on, so the faults need no clearing
    // in between.
    AddFault(DxifFault("DXIFAPI_SendMessage", kMsgDeviceInfo, c.asked, SIM_FAULT_INFO_TYPE, 0, c.answered));
    c.check(handle_);
  }
}

// A failed send, or a reply without payload: every output keeps its value.
TEST_F(DeviceInfoTest, FailedSendOrNullPayloadLeavesOutputsUntouched) {
  // The outputs are untouched in both outcomes, but only the failed send is reported. With a null
  // payload the client gets RC_OK.
  const struct {
    uint32_t action;
    uint32_t expected;
  } outcomes[] = {{SIM_FAULT_FAIL, kRejected}, {SIM_FAULT_NULL_PAYLOAD, RC_OK}};
  for (const auto& outcome : outcomes) {
    SCOPED_TRACE(outcome.action);
    // Not tied to one info type and active until cleared, because all the reads below have to meet
    // it.
    AddFault(DxifFault("DXIFAPI_SendMessage", kMsgDeviceInfo, 0, outcome.action, kRejected, 0, 0));
    // Different start values, so a mix-up between outputs would show as well.
    uint32_t a = 5, b = 6, level = 7;
    EXPECT_EQ(outcome.expected, DIAPI_GetBatteryInfo(handle_, 0, &a, &b));
    EXPECT_EQ(5u, a);
    EXPECT_EQ(6u, b);
    EXPECT_EQ(outcome.expected, DIAPI_GetNetworkLevel(handle_, 0, &level));
    EXPECT_EQ(7u, level);
    DIAPI_PLATFORM_INFO platform = {sizeof platform, 1, 2, 3};
    EXPECT_EQ(outcome.expected, DIAPI_GetPlatformInfo(handle_, 0, &platform));
    EXPECT_EQ(2u, platform.value2);
    DIAPI_OPERATOR_INFO op = {sizeof op, 1, 2, 3, nullptr};
    EXPECT_EQ(outcome.expected, DIAPI_GetOperatorInfo(handle_, 0, &op));
    EXPECT_EQ(3u, op.number3);
    EXPECT_EQ(nullptr, op.text);
    DIAPI_DEVICE_INFO info = {sizeof info};
    EXPECT_EQ(outcome.expected, DIAPI_GetDeviceInfo(handle_, 0, &info));
    EXPECT_EQ(nullptr, info.text1);
    EXPECT_EQ(nullptr, info.hardwareAddress);
    EXPECT_EQ(nullptr, info.text3);
    EXPECT_EQ(nullptr, info.text4);
    // Without this the first round's failure would still be active when the second round expects
    // RC_OK.
    ASSERT_EQ(SIM_OK, Sim().fault_clear());
  }
}

// Reads on one handle from several client threads at once: each exchange has its own
// record, so every read gets its own, right answer and every payload is freed once.
TEST_F(DeviceInfoTest, ConcurrentReadsOnOneHandle) {
  // Each thread has its own Reader and shares only the handle, so the counts need no lock.
  struct Reader {
    PHONEAPI_HANDLE handle;
    long wrong = 0;
    // Static because CreateThread takes a plain function; the reader arrives through the void
    // pointer. Mismatches are counted here and judged by the main thread.
    static DWORD WINAPI Run(void* self) {
      auto* reader = static_cast<Reader*>(self);
      for (int i = 0; i < 100; ++i) {
        uint32_t a = 0, b = 0, level = 0;
        // Made anew in each pass, since freeing clears the size that the next read would need.
        DIAPI_DEVICE_INFO info = {sizeof info};
        // A wrong code and a wrong value count alike. With three checks in each of 100 passes, a
        // reader can count at most 300.
        if (DIAPI_GetBatteryInfo(reader->handle, 0, &a, &b) != RC_OK || a != 82 || b != 1) ++reader->wrong;
        if (DIAPI_GetNetworkLevel(reader->handle, 0, &level) != RC_OK || level != 4) ++reader->wrong;
        if (DIAPI_GetDeviceInfo(reader->handle, 0, &info) != RC_OK || Text(info.text3) != L"Tandemy") ++reader->wrong;
        DIAPI_FreeDeviceInfo(&info);
      }
      return 0;
    }
  };
  // Only the handle is given; the count keeps its default of 0.
  Reader readers[4] = {{handle_}, {handle_}, {handle_}, {handle_}};
  HANDLE threads[4] = {};
  for (int i = 0; i < 4; ++i) threads[i] = CreateThread(nullptr, 0, Reader::Run, &readers[i], 0, nullptr);
  // The readers live on this stack and their counts are read below, so all four threads must have
  // ended first.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(4, threads, TRUE, 5000));
  for (int i = 0; i < 4; ++i) {
    CloseHandle(threads[i]);
    EXPECT_EQ(0, readers[i].wrong) << "reader " << i;
  }
}

// After the reply has been read, the free of its payload decides the result.
TEST_F(DeviceInfoTest, ResultOfTheFreeIsTheResultOfTheRead) {
  // Only the free fails; the send before it succeeds and delivers a full reply.
  AddFault(DxifFault("DXIFAPI_FreeMessage", 0, 0, SIM_FAULT_FAIL, kRejected));
  uint32_t level = 0;
  // RC_REJECTED_BY_DEVICE therefore does not mean that the output was left alone: the level is
  // already the phone's.
  EXPECT_EQ(kRejected, DIAPI_GetNetworkLevel(handle_, 0, &level));
  EXPECT_EQ(4u, level) << "the reply was read before the free";
  // A failed free is not tried again.
  EXPECT_EQ(1u, CallsOf("DXIFAPI_FreeMessage").size());
}

// The argument checks come before any exchange: nothing reaches the phone.
TEST_F(DeviceInfoTest, ArgumentChecksSendNothing) {
  // The size does not match the record, so the read is refused before any text is asked for.
  DIAPI_DEVICE_INFO info = {39};
  EXPECT_EQ(RC_INVALID_PARAMETER, DIAPI_GetDeviceInfo(handle_, 0, &info));
  // The bad reserved value is reported although the record is null too, so it is checked first.
  EXPECT_EQ(RC_INVALID_PARAMETER, DIAPI_GetDeviceInfo(handle_, 1, nullptr));
  uint32_t a = 5;
  // One missing output refuses the whole read, and the valid one keeps its 5.
  EXPECT_EQ(RC_INVALID_POINTER, DIAPI_GetBatteryInfo(handle_, 0, &a, nullptr));
  EXPECT_EQ(5u, a);
  EXPECT_EQ(RC_INVALID_POINTER, DIAPI_GetNetworkLevel(handle_, 0, nullptr));
  // 16 bytes cover the size and the three numbers but leave no room for the text pointer.
  DIAPI_OPERATOR_INFO op = {16};
  EXPECT_EQ(RC_INVALID_PARAMETER, DIAPI_GetOperatorInfo(handle_, 0, &op));
  // Here the size is too large: the size field and three 32-bit numbers make 16 bytes. The size
  // must match, not just be big enough.
  DIAPI_PLATFORM_INFO platform = {24};
  EXPECT_EQ(RC_INVALID_PARAMETER, DIAPI_GetPlatformInfo(handle_, 0, &platform));
  EXPECT_TRUE(SendsOf(kMsgDeviceInfo).empty());
}

// Each Free clears the record, size included, so a second Free is refused.
TEST_F(DeviceInfoTest, FreeFunctionsClearTheRecord) {
  DIAPI_DEVICE_INFO info = {sizeof info};
  ASSERT_EQ(RC_OK, DIAPI_GetDeviceInfo(handle_, 0, &info));
  EXPECT_EQ(RC_OK, DIAPI_FreeDeviceInfo(&info));
  // An all-zero record of the same type, compared byte by byte, also shows that the size and the
  // old pointers are gone.
  DIAPI_DEVICE_INFO zeroInfo = {};
  EXPECT_EQ(0, memcmp(&zeroInfo, &info, sizeof info));
  // The size is now 0 and fails the size check, so the same strings cannot be freed twice.
  EXPECT_EQ(RC_INVALID_PARAMETER, DIAPI_FreeDeviceInfo(&info));
  // A record with the right size that was never filled can be freed: its null texts are accepted.
  DIAPI_DEVICE_INFO empty = {sizeof empty};
  EXPECT_EQ(RC_OK, DIAPI_FreeDeviceInfo(&empty));

  DIAPI_PLATFORM_INFO platform = {sizeof platform};
  ASSERT_EQ(RC_OK, DIAPI_GetPlatformInfo(handle_, 0, &platform));
  EXPECT_EQ(RC_OK, DIAPI_FreePlatformInfo(&platform));
  DIAPI_PLATFORM_INFO zeroPlatform = {};
  EXPECT_EQ(0, memcmp(&zeroPlatform, &platform, sizeof platform));
  EXPECT_EQ(RC_INVALID_PARAMETER, DIAPI_FreePlatformInfo(&platform));

  DIAPI_OPERATOR_INFO op = {sizeof op};
  ASSERT_EQ(RC_OK, DIAPI_GetOperatorInfo(handle_, 0, &op));
  EXPECT_EQ(RC_OK, DIAPI_FreeOperatorInfo(&op));
  DIAPI_OPERATOR_INFO zeroOp = {};
  EXPECT_EQ(0, memcmp(&zeroOp, &op, sizeof op));
  EXPECT_EQ(RC_INVALID_PARAMETER, DIAPI_FreeOperatorInfo(&op));

  // A null record gets RC_INVALID_POINTER, unlike a cleared one, which gets RC_INVALID_PARAMETER.
  EXPECT_EQ(RC_INVALID_POINTER, DIAPI_FreeDeviceInfo(nullptr));
  EXPECT_EQ(RC_INVALID_POINTER, DIAPI_FreePlatformInfo(nullptr));
  EXPECT_EQ(RC_INVALID_POINTER, DIAPI_FreeOperatorInfo(nullptr));
}

// A client interface that counts every call it receives.
class CountingNotify : public IDINotify {
 public:
  uint32_t OnBatteryInfo(uint32_t, uint32_t, uint32_t) override { return ++calls; }
  uint32_t OnNetworkLevel(uint32_t, uint32_t) override { return ++calls; }
  uint32_t OnOperatorInfo(uint32_t, DIAPI_OPERATOR_INFO*) override { return ++calls; }
  uint32_t OnLinkNotify() override { return ++calls; }
  // Counts all four callbacks together. The test reads it only after wait_idle has returned.
  volatile long calls = 0;
};

TEST_F(DeviceInfoTest, RegistrationKindsAndFlags) {
  CountingNotify notify;
  // The order matters: the first row unregisters before anything is registered and still gets
  // RC_OK. The three kinds registered after it stay registered for the deliveries below.
  const struct {
    uint32_t flag, kind, expected;
  } cases[] = {
      {NOTIFY_UNREGISTER, DI_NTF_NETWORK_LEVEL, RC_OK},  // never registered
      {NOTIFY_REGISTER, DI_NTF_BATTERY, RC_OK},
      {NOTIFY_REGISTER, DI_NTF_NETWORK_LEVEL, RC_OK},
      {NOTIFY_REGISTER, DI_NTF_OPERATOR, RC_OK},
      {NOTIFY_REGISTER, 8, RC_INVALID_PARAMETER},
      {NOTIFY_REGISTER, 0, RC_INVALID_PARAMETER},
      {0x30, DI_NTF_BATTERY, RC_INVALID_PARAMETER},
      {0, DI_NTF_BATTERY, RC_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, DIAPI_RegisterNotifyIF(handle_, c.flag, c.kind, &notify))
        << "flag " << c.flag << " kind " << c.kind;
  }
  // Kind 8 alone gives RC_INVALID_PARAMETER, so this result shows that the interface pointer is
  // checked before the kind.
  EXPECT_EQ(RC_INVALID_POINTER, DIAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, 8, nullptr));

  // Whatever the DXIF library delivers, a registered interface hears nothing.
  ASSERT_EQ(SIM_OK, Sim().event_link_notice("DX100"));
  // Bytes not listed are zero, which fills the message up to its 24 bytes.
  const uint8_t battery[24] = {24, 0, 0, 0, 0x01, 0x0B, 0, 0, 6};
  ASSERT_EQ(SIM_OK, Sim().event_raw("DX100", SIM_LIB_DXIF, kMsgDeviceInfo, battery, sizeof battery));
  // Without waiting, a count of zero could simply mean that nothing had been delivered yet.
  ASSERT_EQ(SIM_OK, Sim().wait_idle(5000));
  SIM_COUNTERS c = {sizeof c};
  Sim().counters(&c);
  // Proves that both events arrived inside the library, which gives the zero count of the client's
  // interface its meaning.
  EXPECT_EQ(2u, c.deliveries) << "both reached the handler's callback interface";
  EXPECT_EQ(0, notify.calls);
  EXPECT_EQ(RC_OK, DIAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, DI_NTF_BATTERY, &notify));
}

TEST_F(DeviceInfoTest, CloseThatFailsStillDestroysTheHandle) {
  AddFault(DxifFault("DXIFAPI_CloseHandle", 0, 0, SIM_FAULT_FAIL, kRejected));
  // The failure is reported, yet the cleanup is completed, as the counters below show.
  EXPECT_EQ(kRejected, DIAPI_CloseHandle(handle_));
  EXPECT_EQ(RC_INVALID_HANDLE, DIAPI_CloseHandle(handle_));
  uint32_t level = 0;
  EXPECT_EQ(RC_INVALID_HANDLE, DIAPI_GetNetworkLevel(handle_, 0, &level));
  // Already closed, so TearDown must not try again.
  handle_ = nullptr;
  SIM_COUNTERS c = {sizeof c};
  Sim().counters(&c);
  EXPECT_EQ(0u, c.dxif_interfaces) << "unregistered before the close";
  EXPECT_EQ(0u, c.initialized[SIM_LIB_DXIF]) << "the binding was released all the same";
  std::vector<uint32_t> unregister = CallsOf("DXIFAPI_RegisterNotificationIF", NOTIFY_UNREGISTER);
  std::vector<uint32_t> close = CallsOf("DXIFAPI_CloseHandle");
  ASSERT_EQ(1u, unregister.size());
  ASSERT_EQ(1u, close.size()) << "one close, not retried";
  // CallsOf returns journal positions, so a smaller number means an earlier call. While the link
  // is open the interface can still be called, so it has to go first.
  EXPECT_LT(unregister[0], close[0]) << "the interface goes before the link";
}

using DeviceInfoRefusalTest = SimulatedPhoneTest;

TEST_F(DeviceInfoRefusalTest, Z7PhoneIsRefusedCleanly) {
  // A recognizable value that is not null, so that a write of any kind by the refused open would
  // show.
  PHONEAPI_HANDLE handle = reinterpret_cast<PHONEAPI_HANDLE>(0x1234);
  uint32_t media = PHONEAPI_MEDIA_ANY;
  EXPECT_EQ(RC_DEVICE_NOT_SUPPORTED, DIAPI_OpenHandle(kZ7Phone, &media, 0, &handle));
  // Differs from DCAPI_OpenHandle, which sets the handle to null in the same situation.
  EXPECT_EQ(reinterpret_cast<PHONEAPI_HANDLE>(0x1234), handle) << "left unchanged";
  SIM_COUNTERS c = {sizeof c};
  Sim().counters(&c);
  EXPECT_EQ(0u, c.initialize_calls[SIM_LIB_DXIF]) << "no handler was built";
}

// An Open that fails hands out nothing and leaves nothing open: a failed link open needs
// no close; a failed registration is followed by the handler's Close.
TEST_F(DeviceInfoRefusalTest, FailedOpenLeavesNothingBehind) {
  // Pairs the call that fails with the number of link closes expected after it. When the link open
  // fails there is no link to close; when the registration fails the link is open and must be
  // closed once.
  const struct {
    const char* failing;
    size_t closes;
  } cases[] = {{"DXIFAPI_OpenHandle", 0}, {"DXIFAPI_RegisterNotificationIF", 1}};
  // This fixture opens nothing itself, so the test initializes once for both cases and terminates
  // after them.
  ASSERT_EQ(RC_OK, DIAPI_Initialize(DIAPI_INTERFACE_VERSION, nullptr));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    // Otherwise the closes of an earlier case would be counted again.
    Sim().journal_clear();
    AddFault(DxifFault(c.failing, 0, 0, SIM_FAULT_FAIL, kRejected));
    PHONEAPI_HANDLE handle = reinterpret_cast<PHONEAPI_HANDLE>(0x1234);
    uint32_t media = PHONEAPI_MEDIA_ANY;
    EXPECT_EQ(kRejected, DIAPI_OpenHandle(kDxifPhone, &media, 0, &handle));
    // The client's variable is untouched even in the second case, where a link had been open for a
    // while.
    EXPECT_EQ(reinterpret_cast<PHONEAPI_HANDLE>(0x1234), handle);
    EXPECT_EQ(c.closes, CallsOf("DXIFAPI_CloseHandle").size());
  }
  EXPECT_EQ(RC_OK, DIAPI_Terminate(nullptr));
  // Close unregisters whatever the registration gave; the simulator counts the removal
  // of an interface it never registered as a bad request.
  SIM_COUNTERS c = {sizeof c};
  Sim().counters(&c);
  // Just one, from the second case: the first fails before any registration, so it has nothing to
  // remove.
  EXPECT_EQ(1u, c.bad_requests);
  // Clears the expected bad request from the simulator before TearDown runs.
  ASSERT_EQ(SIM_OK, Sim().reset());
}

}  // namespace
}  // namespace phonetest
