// Device management as the device lookup uses it: manager, device structure with its
// connections, general information and the property request.
#include "sim_test_support.h"

namespace simtest {
namespace {

// Each test starts with the library initialized and a manager open. Finish is not called
// automatically: a test that should end with everything released calls it last, while tests that
// leave blocks outstanding or shut down by themselves do without it.
class DeviceManagementTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // Must come before openDM, which answers SIM_E_NOT_INITIALIZED otherwise, as the last test of
    // this fixture shows.
    ASSERT_EQ(svc.qenInitialize(30, 0), SIM_OK);
    ASSERT_EQ(svc.openDM(&manager), SIM_OK);
  }
  void Finish() {
    // Undoes SetUp in reverse: the manager is closed while the library is still initialized, and
    // the clean end is checked after both.
    EXPECT_EQ(svc.closeDM(manager), SIM_OK);
    EXPECT_EQ(svc.qenTerminate(0), SIM_OK);
    ExpectCleanEnd();
  }
  void* manager = nullptr;
};

TEST_F(DeviceManagementTest, DeviceStructureHoldsTextsAndConnectionsUntilFreed) {
  QenDeviceStructure dev{};
  ASSERT_EQ(svc.getDevice(manager, kDxifSerialW, &dev), SIM_OK);
  EXPECT_EQ(W(dev.text[0]), L"T1");
  // A text the phone does not have is a null pointer, not an empty string, so it is compared
  // directly and not through W.
  EXPECT_EQ(dev.text[1], nullptr);
  EXPECT_EQ(W(dev.text[3]), L"T4");
  ASSERT_EQ(dev.connectionCount, 1u);
  EXPECT_EQ(dev.connections[0].value1, 7u);
  EXPECT_EQ(dev.connections[0].media, 4u);
  EXPECT_EQ(W(dev.connections[0].text1), L"USB");
  EXPECT_EQ(W(dev.connections[0].text2), L"COM4");
  EXPECT_EQ(dev.connections[0].value2, 9u);
  EXPECT_GT(Counters().outstanding_strings, 0u);

  EXPECT_EQ(svc.freeDevice(1, &dev), SIM_OK);
  // The free also clears the pointer in the caller's structure. The double free test further down
  // therefore needs a copy made beforehand.
  EXPECT_EQ(dev.connections, nullptr);
  // Negative indexes count back from the newest entry: -1 is the freeDevice call just made, -2 the
  // getDevice call before it.
  SIM_JOURNAL_ENTRY e = Journal(-2);
  EXPECT_STREQ(e.entry, "QENAGetDevice");
  auto serial = BlockOf(-2, 0);
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(serial.data())), kDxifSerialW);
  Finish();
}

TEST_F(DeviceManagementTest, GeneralInformationIsTheLibrarysStructure) {
  QenGeneralInfo* info = nullptr;
  ASSERT_EQ(svc.getDeviceInfo(manager, kZ7SerialW, kQenGeneralInfoKind, &info), SIM_OK);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->platform, 0x1000001u);
  // Reusing info overwrites the pointer to the Z7 structure. That block can no longer be freed
  // here, which is why one stays outstanding and the test ends without Finish.
  ASSERT_EQ(svc.getDeviceInfo(manager, kDxifSerialW, kQenGeneralInfoKind, &info), SIM_OK);
  EXPECT_EQ(info->platform, 0x2000020u);
  EXPECT_EQ(W(info->text[0]), L"I1");
  EXPECT_EQ(info->text[2], nullptr);
  EXPECT_EQ(info->value1, 11u);
  EXPECT_EQ(info->value2, 12u);
  EXPECT_EQ(svc.freeDeviceInfo(kQenGeneralInfoKind, info), SIM_OK);
  // The Z7 structure of the first call is still handed out.
  EXPECT_EQ(Counters().outstanding_blocks, 1u);
  EXPECT_EQ(svc.freeDeviceInfo(kQenGeneralInfoKind, info), SIM_E_BAD_FREE);
  EXPECT_EQ(Counters().double_frees, 1u);
}

TEST_F(DeviceManagementTest, PropertyRequestAnswersKnownNamesAndTheCallerKeepsTheHeader) {
  const wchar_t* names[] = {L"WKS_BkMkSupported", L"PB_Sync", L"Unknown"};
  // One entry more than there are names: the fourth stays zeroed and ends the list. The count in
  // the header is 3 and leaves it out.
  QenPropertyEntry entries[4] = {};
  for (int i = 0; i < 3; ++i) entries[i] = QenPropertyEntry{32, 1, names[i], 0, 0, nullptr};
  // Here the caller owns the header and the entries, so the header's own address is passed; for
  // general information it is the address of a pointer that the library fills.
  QenPropertyRequest header{16, 3, entries};
  ASSERT_EQ(svc.getDeviceInfo(manager, kDxifSerialW, kQenPropertyKind, &header), SIM_OK);
  EXPECT_EQ(entries[0].status, 0u);
  EXPECT_EQ(W(entries[0].value), L"1");
  // SysStringLen reads the length stored in front of a BSTR, so the 2 for "16" also shows how the
  // value was allocated.
  EXPECT_EQ(SysStringLen(entries[1].value), 2u);  // a system string
  EXPECT_EQ(W(entries[1].value), L"16");
  EXPECT_NE(entries[2].status, 0u);
  EXPECT_EQ(entries[2].value, nullptr);
  EXPECT_EQ(entries[3].size, 0u);

  // The journal holds the request as it arrived: header, entry array, names, serial.
  auto record = RecordOf(-1);
  ASSERT_EQ(record.size(), 16u);
  EXPECT_EQ(record[4], 3);
  // One entry array, three names and the serial make five blocks: index 0 is the array, 1 to 3 are
  // the names and 4 is the serial.
  EXPECT_EQ(Journal(-1).block_count, 5u);
  // The recorded array includes the terminating entry, hence 4 and not the 3 of the header.
  EXPECT_EQ(BlockOf(-1, 0).size(), 4 * sizeof(QenPropertyEntry));
  // sizeof on a wide literal counts bytes with the terminator: 17 characters and the null make 36.
  EXPECT_EQ(BlockOf(-1, 1).size(), sizeof(L"WKS_BkMkSupported"));
  EXPECT_EQ(BlockOf(-1, 4).size(), (wcslen(kDxifSerialW) + 1) * sizeof(wchar_t));

  // Releases the values the library attached and sets them to null. The header and entries live on
  // this test's stack and remain usable.
  EXPECT_EQ(svc.freeDeviceInfo(kQenPropertyKind, &header), SIM_OK);
  EXPECT_EQ(entries[0].value, nullptr);
  EXPECT_EQ(entries[1].value, nullptr);
  Finish();
}

TEST_F(DeviceManagementTest, MalformedPropertyRequestsAreRefused) {
  // One real entry and the zeroed terminator, so the matching header would be {16, 1, entries}.
  // Each case below departs from it in one field.
  QenPropertyEntry entries[2] = {{32, 1, L"PB_Sync", 0, 0, nullptr}, {}};
  struct Case {
    const char* what;
    QenPropertyRequest header;
  } cases[] = {
      {"header size", {12, 1, entries}},
      {"count beyond the terminator", {16, 2, entries}},
      {"count short of the terminator", {16, 0, entries}},
      {"null entries", {16, 1, nullptr}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(svc.getDeviceInfo(manager, kDxifSerialW, kQenPropertyKind, &c.header), SIM_E_BAD_RECORD) << c.what;
    // A refused request must attach nothing, since the caller would have no reason to free it.
    EXPECT_EQ(entries[0].value, nullptr) << c.what;
  }
  EXPECT_EQ(Counters().bad_requests, 4u);
}

TEST_F(DeviceManagementTest, UnknownPhonesManagersAndFreesAreReported) {
  QenDeviceStructure dev{};
  EXPECT_EQ(svc.getDevice(manager, L"nobody", &dev), SIM_E_UNKNOWN_PHONE);
  EXPECT_EQ(svc.getDevice(reinterpret_cast<void*>(0x1234), kDxifSerialW, &dev), SIM_E_CLOSED_LINK);
  EXPECT_EQ(svc.closeDM(reinterpret_cast<void*>(0x1234)), SIM_E_CLOSED_LINK);
  EXPECT_EQ(Counters().closed_link_calls, 2u);

  ASSERT_EQ(svc.getDevice(manager, kDxifSerialW, &dev), SIM_OK);
  // freeDevice clears dev.connections, so the copy keeps the old address and can present it a
  // second time.
  QenDeviceStructure copy = dev;
  EXPECT_EQ(svc.freeDevice(1, &dev), SIM_OK);
  EXPECT_EQ(svc.freeDevice(1, &copy), SIM_E_BAD_FREE);
  QenDeviceStructure foreign{};
  static QenConnectionEntry never[1];
  // An address the library never handed out counts under bad_frees, whereas the repeated free
  // above counts under double_frees. Both return SIM_E_BAD_FREE.
  foreign.connections = never;
  EXPECT_EQ(svc.freeDevice(1, &foreign), SIM_E_BAD_FREE);
  SIM_COUNTERS c = Counters();
  EXPECT_EQ(c.double_frees, 1u);
  EXPECT_EQ(c.bad_frees, 1u);
  EXPECT_EQ(c.outstanding_blocks + c.outstanding_strings, 0u);
}

TEST_F(DeviceManagementTest, CallsBeforeInitializeAndAfterTerminateFail) {
  ASSERT_EQ(svc.closeDM(manager), SIM_OK);
  ASSERT_EQ(svc.qenTerminate(0), SIM_OK);
  void* m = nullptr;
  EXPECT_EQ(svc.openDM(&m), SIM_E_NOT_INITIALIZED);
  EXPECT_EQ(svc.qenTerminate(0), SIM_E_NOT_INITIALIZED);
  EXPECT_EQ(svc.qenInitialize(10, 0), SIM_E_BAD_VERSION);
  SIM_COUNTERS c = Counters();
  // Refused calls count too: the initialize calls are the one in SetUp and the one with version
  // 10, the terminate calls the successful one and its repeat.
  EXPECT_EQ(c.initialize_calls[SIM_LIB_QEN], 2u);
  EXPECT_EQ(c.terminate_calls[SIM_LIB_QEN], 2u);
  EXPECT_EQ(c.initialized[SIM_LIB_QEN], 0u);
}

}  // namespace
}  // namespace simtest
