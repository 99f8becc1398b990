// The device lookup against the simulated device-management library: connection choice,
// platform check, properties, failures; after every case the manager is closed, every
// structure freed and the binding released.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "binding/device_management_records.h"
#include "device/device_record.h"
#include "binding_session.h"

namespace phoneapi::testing {
namespace {

// Shows a null string as "<null>", so a comparison can tell a text that was never set from one
// that is set but empty. The length comes from the string itself, not from a search for a
// terminator.
std::wstring Text(const OwnedString& s) { return s.IsNull() ? L"<null>" : std::wstring(s.get(), s.Length()); }

// Fixture for the lookup tests. A case describes a phone with AddPhone, may script a failure with
// FailNext, then runs FindDevice on a fresh record and compares its fields. Phones loaded earlier
// stay in the world, so a test that loops over cases gives each phone a serial of its own.
class DeviceLookupTest : public SimSession {
 protected:
  // A phone of `platform` with one connection per media value, and optional extra lines.
  void AddPhone(const char* serial, uint32_t platform, std::vector<uint32_t> media, const std::string& extra = "") {
    char platformText[16];
    std::snprintf(platformText, sizeof(platformText), "0x%X", platform);
    // For example "3501", 0x2000020 and {4} give a [phone 3501] section with "platform =
    // 0x2000020" and "connection = media=4". `extra` is appended last and so belongs to the same
    // section; its lines must bring their own newlines.
    std::string world = std::string("[phone ") + serial + "]\nplatform = " + platformText + "\n";
    for (uint32_t m : media) world += "connection = media=" + std::to_string(m) + "\n";
    world += extra;
    LoadWorld(world.c_str());
  }

  // Names of the journal's calls, in order.
  std::vector<std::string> CallNames() {
    // Keeps only entries of kind SIM_JOURNAL_CALL, so a position in the returned list equals a
    // journal index only while no entry of another kind comes before it.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < sim_.journal_count(); ++i) {
      SIM_JOURNAL_ENTRY e{};
      e.size = sizeof(e);
      if (sim_.journal_get(i, &e) == SIM_OK && e.kind == SIM_JOURNAL_CALL) names.push_back(e.entry);
    }
    return names;
  }

  // Scripts a failure of `entry` that answers `code`. `kind` goes into the fault's message field
  // and picks one request kind where an entry point serves several: a lookup calls
  // QENAGetDeviceInfo once for general information and once for properties. Entry points without
  // kinds pass 0.
  void FailNext(const char* entry, uint32_t kind, uint32_t code) {
    SIM_FAULT fault = MakeSimFault(SIM_LIB_QEN, entry, SIM_FAULT_FAIL);
    fault.message = kind;
    fault.code = code;
    ASSERT_EQ(sim_.fault_add(&fault), SIM_OK);
  }
};

// `media` is both input and output. A request of 1 means any: 16, 2, 4 and 8 are tried in turn and
// the value last tried is left in the variable. With {4} offered, 16 and 2 miss and 4 remains;
// with nothing offered it ends at 8. A specific request is left as it was, found or not.
TEST_F(DeviceLookupTest, ConnectionSelectionByMedia) {
  struct Case {
    const char* name;
    std::vector<uint32_t> offered;
    uint32_t requested;
    uint32_t result;
    uint32_t mediaAfter;
  } cases[] = {
      {"any takes media 4 after trying 16 and 2", {4}, 1, RC_OK, 4},
      {"any prefers 16 over earlier entries", {2, 16}, 1, RC_OK, 16},
      {"any on a phone without connections leaves the last value tried", {}, 1, RC_NO_SUCH_CONNECTION, 8},
      {"a media the phone lacks", {4}, 2, RC_NO_SUCH_CONNECTION, 2},
      {"an offered media", {2, 8}, 8, RC_OK, 8},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string serial = "media" + std::to_string(index++);
    AddPhone(serial.c_str(), 0x2000020, c.offered);
    std::wstring wideSerial(serial.begin(), serial.end());
    CDeviceHandlerBase record;
    uint32_t media = c.requested;
    EXPECT_EQ(record.FindDevice(wideSerial.c_str(), &media), c.result);
    EXPECT_EQ(media, c.mediaAfter);
    // The record's connection and platform are compared only after a successful lookup; on failure
    // just the result and `media` are checked.
    if (c.result == RC_OK) {
      EXPECT_EQ(record.connectionMedia, c.mediaAfter);
      EXPECT_EQ(record.platform, 0x2000020u);
    }
    // The record is still alive here, so this shows that FindDevice itself gave everything back,
    // not the record's destructor.
    EXPECT_EQ(sim_.outstanding(), 0u) << DescribeOutstanding(sim_);
  }
}

// The phone exists and offers a connection, so a refusal can only come from the arguments: 3 is
// not an accepted media value, and neither pointer may be null. The zero counters then show that
// the library was not even initialized.
TEST_F(DeviceLookupTest, ArgumentsAreRefusedBeforeAnyBinding) {
  AddPhone("3501", 0x2000020, {4});
  CDeviceHandlerBase record;
  uint32_t media = 3;
  EXPECT_EQ(record.FindDevice(L"3501", &media), RC_INVALID_PARAMETER);
  EXPECT_EQ(record.FindDevice(nullptr, &media), RC_INVALID_POINTER);
  EXPECT_EQ(record.FindDevice(L"3501", nullptr), RC_INVALID_POINTER);
  EXPECT_EQ(ReadCounters(sim_).initialize_calls[SIM_LIB_QEN], 0u);
  EXPECT_EQ(sim_.journal_count(), 0u);
}

TEST_F(DeviceLookupTest, CallsInOrderAndThePropertyRequestOnTheWire) {
  AddPhone("3501", 0x2000020, {4});
  // Empties the journal so that its indexes start at this lookup; the fixed index used further
  // down relies on it.
  ASSERT_EQ(sim_.journal_clear(), SIM_OK);
  CDeviceHandlerBase record;
  uint32_t media = 1;
  ASSERT_EQ(record.FindDevice(L"3501", &media), RC_OK);
  // Each structure is freed before the next request is made, and the manager is closed before the
  // library is terminated. General information is asked for first, properties second.
  const std::vector<std::string> expected = {
      "OVMAPI_Initialize", "QENAOpenDM", "QENAGetDevice", "QENAFreeDeviceStructure", "QENAGetDeviceInfo",
      "QENAFreeDeviceInfoStructure", "QENAGetDeviceInfo", "QENAFreeDeviceInfoStructure", "QENACloseDM",
      "OVMAPI_Terminate"};
  EXPECT_EQ(CallNames(), expected);

  // The property request: header (16, two entries), the entry array and its names.
  const uint32_t query = 6;
  SIM_JOURNAL_ENTRY e{};
  e.size = sizeof(e);
  // Counted from 0, entry 6 is the second QENAGetDeviceInfo in the list above. A call added to the
  // lookup before it would shift the index.
  ASSERT_EQ(sim_.journal_get(query, &e), SIM_OK);
  EXPECT_EQ(e.message, kQenPropertyRequest);
  QenPropertyRequest header{};
  uint32_t length = 0;
  ASSERT_EQ(sim_.journal_record(query, &header, sizeof(header), &length), SIM_OK);
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(header.size, 16u);
  EXPECT_EQ(header.count, 2u);
  // The names asked for, in order, among the blocks the request pointed to.
  std::vector<std::wstring> texts;
  for (uint32_t block = 0; block < e.block_count; ++block) {
    // The buffer starts zeroed and the read is limited to one character less than its size, so the
    // text is terminated whatever the block holds. The entry array is among the blocks too and
    // yields a meaningless text, which is why the names are searched for and not taken by
    // position.
    wchar_t text[64] = {};
    if (sim_.journal_block(query, block, text, sizeof(text) - sizeof(wchar_t), &length) == SIM_OK) {
      texts.emplace_back(text);
    }
  }
  auto wks = std::find(texts.begin(), texts.end(), L"WKS_BkMkSupported");
  EXPECT_NE(wks, texts.end());
  // Searching from `wks` onwards also proves the order of the two names. If the first name is
  // missing, the range is empty and this check fails as well.
  EXPECT_NE(std::find(wks, texts.end(), L"PB_Sync"), texts.end());
}

// Whole platform values are matched, not a group of high bits: 0x2000020 is accepted while
// 0x2000040 is refused.
TEST_F(DeviceLookupTest, AcceptedAndRefusedPlatforms) {
  struct Case {
    uint32_t platform;
    uint32_t result;
  } cases[] = {{0x1000001, RC_OK},          {0x2000010, RC_OK},          {0x2000020, RC_OK},
               {0x2000100, RC_OK},          {0x2001000, RC_OK},          {0x2000040, RC_DEVICE_NOT_SUPPORTED},
               {0x1000002, RC_DEVICE_NOT_SUPPORTED}, {0, RC_DEVICE_NOT_SUPPORTED}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform);
    const std::string serial = "platform" + std::to_string(index++);
    AddPhone(serial.c_str(), c.platform, {2});
    std::wstring wideSerial(serial.begin(), serial.end());
    CDeviceHandlerBase record;
    uint32_t media = 2;
    EXPECT_EQ(record.FindDevice(wideSerial.c_str(), &media), c.result);
    // The platform is stored even when it is refused, so a caller can still read what the phone
    // reported.
    EXPECT_EQ(record.platform, c.platform);
    EXPECT_EQ(DeviceManagementBinding().ReferenceCount(), 0u);
    EXPECT_EQ(sim_.outstanding(), 0u) << DescribeOutstanding(sim_);
  }
}

TEST_F(DeviceLookupTest, Z7FoldersFromAnswersOrDefaults) {
  struct Case {
    const char* name;
    std::string properties;
    const wchar_t* applications;
    const wchar_t* games;
    const wchar_t* systemDrive;
  } cases[] = {
      {"no answers: every default", "", L"\\\\C:\\predefjava\\predefcollections\\",
       L"\\\\C:\\predefjava\\predefgames\\", L"\\\\C:\\"},
      {"games equal to applications are dropped",
       "property.Applications = E:\\apps\\\nproperty.Games = E:\\apps\\\nproperty.SystemDrive = E:\\\n",
       L"\\\\E:\\apps\\", L"<null>", L"\\\\E:\\"},
      {"games of their own", "property.Applications = E:\\apps\\\nproperty.Games = E:\\games\\\n",
       L"\\\\E:\\apps\\", L"\\\\E:\\games\\", L"\\\\C:\\"},
      {"an empty answer takes the default", "property.Applications = \nproperty.Games = \n",
       L"\\\\C:\\predefjava\\predefcollections\\", L"\\\\C:\\predefjava\\predefgames\\", L"\\\\C:\\"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string serial = "z7-" + std::to_string(index++);
    AddPhone(serial.c_str(), 0x1000001, {2}, c.properties + "property.Generation = 3G\n");
    std::wstring wideSerial(serial.begin(), serial.end());
    CDeviceHandlerBase record;
    uint32_t media = 1;
    ASSERT_EQ(record.FindDevice(wideSerial.c_str(), &media), RC_OK);
    EXPECT_EQ(Text(record.applicationsFolder), c.applications);
    EXPECT_EQ(Text(record.gamesFolder), c.games);
    EXPECT_EQ(Text(record.systemDriveFolder), c.systemDrive);
    EXPECT_EQ(Text(record.messagesFolder), L"\\\\C:\\predefmessages\\");
    EXPECT_EQ(Text(record.bookmarksFolder), L"\\\\C:\\predefbookmarks\\bookmarks\\");
    EXPECT_EQ(Text(record.generation), L"3G");
    // No case supplies this property, and unlike the folders it has no default, so it stays null.
    EXPECT_TRUE(record.cellularSystem.IsNull());
    EXPECT_EQ(sim_.outstanding(), 0u) << DescribeOutstanding(sim_);
  }
}

// PB_Sync is read as a decimal number and its bits set the flags: 28 is 0x10 + 0x08 + 0x04 and
// sets all three, 16 sets only the first. The length rows pin the limit: 47 zeros plus "28" make
// 49 characters and are read as 28, one more zero makes 50 and reads as 0. An empty answer is not
// a 0: it keeps all three flags, except on 0x2000100, where only 0x10 stays.
TEST_F(DeviceLookupTest, PhonebookSyncAndBookmarkFlags) {
  struct Case {
    const char* name;
    uint32_t platform;
    std::string properties;
    bool sync10, sync08, sync04, bookmarks;
  } cases[] = {
      {"16 keeps only 0x10", 0x2000100, "property.PB_Sync = 16\n", true, false, false, false},
      {"28 keeps all three", 0x2000020, "property.PB_Sync = 28\nproperty.WKS_BkMkSupported = 1\n", true, true,
       true, true},
      {"empty on 0x2000100 clears 0x08 and 0x04", 0x2000100, "property.PB_Sync = \n", true, false, false, false},
      {"empty on 0x2000020 keeps all", 0x2000020, "property.PB_Sync = \n", true, true, true, false},
      {"non-numeric reads as 0", 0x2000020, "property.PB_Sync = many\nproperty.WKS_BkMkSupported = 0\n", false,
       false, false, false},
      {"50 characters do not fit and read as 0", 0x2000020,
       "property.PB_Sync = " + std::string(48, '0') + "28\n", false, false, false, false},
      {"49 characters still fit", 0x2000020, "property.PB_Sync = " + std::string(47, '0') + "28\n", true, true,
       true, false},
      {"no answer keeps all", 0x2001000, "", true, true, true, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string serial = "sync" + std::to_string(index++);
    AddPhone(serial.c_str(), c.platform, {2}, c.properties);
    std::wstring wideSerial(serial.begin(), serial.end());
    CDeviceHandlerBase record;
    uint32_t media = 2;
    ASSERT_EQ(record.FindDevice(wideSerial.c_str(), &media), RC_OK);
    EXPECT_EQ(record.phonebookSync10, c.sync10);
    EXPECT_EQ(record.phonebookSync08, c.sync08);
    EXPECT_EQ(record.phonebookSync04, c.sync04);
    EXPECT_EQ(record.bookmarksSupported, c.bookmarks);
    EXPECT_EQ(sim_.outstanding(), 0u) << DescribeOutstanding(sim_);
  }
}

// Both phones have answers that differ from the defaults, so finding the defaults proves that the
// query failed and that the lookup still succeeded.
TEST_F(DeviceLookupTest, FailedPropertyQueryIsNotAFailure) {
  AddPhone("z7", 0x1000001, {2}, "property.Applications = E:\\apps\\\n");
  AddPhone("old", 0x2000100, {2}, "property.PB_Sync = 28\n");
  FailNext("QENAGetDeviceInfo", kQenPropertyRequest, 0x80110099);
  CDeviceHandlerBase z7;
  uint32_t media = 2;
  ASSERT_EQ(z7.FindDevice(L"z7", &media), RC_OK);
  EXPECT_EQ(Text(z7.applicationsFolder), L"\\\\C:\\predefjava\\predefcollections\\");
  EXPECT_EQ(Text(z7.gamesFolder), L"\\\\C:\\predefjava\\predefgames\\");

  FailNext("QENAGetDeviceInfo", kQenPropertyRequest, 0x80110099);
  CDeviceHandlerBase old;
  ASSERT_EQ(old.FindDevice(L"old", &media), RC_OK);
  // The phone's own answer of 28 would have set all three flags. Only 0x10 is set, the same
  // outcome as an empty answer on platform 0x2000100.
  EXPECT_TRUE(old.phonebookSync10);
  EXPECT_FALSE(old.phonebookSync08);
  EXPECT_FALSE(old.phonebookSync04);
}

// Fails the lookup at successively later steps. The library's code must reach the caller
// unchanged, and whatever was acquired before the failing step must be given back. Failing the
// general information request ends the lookup, whereas a failed property request does not.
TEST_F(DeviceLookupTest, FailingDeviceManagementCallsReleaseEverything) {
  AddPhone("3501", 0x2000020, {4});
  struct Case {
    const char* entry;
    uint32_t kind;
  } cases[] = {{"OVMAPI_Initialize", 0}, {"QENAOpenDM", 0}, {"QENAGetDevice", 0},
               {"QENAGetDeviceInfo", kQenGeneralInformation}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const uint32_t code = 0x80110077;
    FailNext(c.entry, c.kind, code);
    CDeviceHandlerBase record;
    uint32_t media = 4;
    EXPECT_EQ(record.FindDevice(L"3501", &media), code);
    EXPECT_EQ(DeviceManagementBinding().ReferenceCount(), 0u);
    EXPECT_FALSE(DeviceManagementBinding().IsLoaded());
    EXPECT_EQ(sim_.outstanding(), 0u) << DescribeOutstanding(sim_);
    // Removes the scripted fault so that it cannot affect the next case or the unknown phone
    // below.
    ASSERT_EQ(sim_.fault_clear(), SIM_OK);
  }
  CDeviceHandlerBase unknown;
  uint32_t media = 4;
  EXPECT_EQ(unknown.FindDevice(L"no such phone", &media), SIM_E_UNKNOWN_PHONE);
}

TEST_F(DeviceLookupTest, AStructurePointingIntoUnreadableMemoryEndsTheLookupBalanced) {
  AddPhone("3501", 0x2000020, {4});
  // A connection count far beyond the array: the walk runs into unreadable memory.
  SIM_FAULT fault = MakeSimFault(SIM_LIB_QEN, "QENAGetDevice", SIM_FAULT_MALFORMED);
  // The phone has one connection, but the structure now claims 0x10000000 of them. Asking for any
  // media looks for 16 first, which the one real entry does not match, so the search goes on past
  // it.
  fault.value = 0x10000000;
  ASSERT_EQ(sim_.fault_add(&fault), SIM_OK);
  CDeviceHandlerBase record;
  uint32_t media = 1;
  EXPECT_EQ(record.FindDevice(L"3501", &media), RC_UNEXPECTED_EXCEPTION);
  EXPECT_EQ(DeviceManagementBinding().ReferenceCount(), 0u);
  // The manager was already open when the walk failed, so this checks that the exception path
  // closes it too.
  EXPECT_EQ(ReadCounters(sim_).open_managers, 0u);
}

TEST_F(DeviceLookupTest, NoLoadableLibraryGivesLibraryNotFoundAndABalancedCount) {
  // The configured path decides which library is loaded, and nothing exists at this one. No phone
  // is described because the lookup ends before it would ask for one.
  SetConfigurationString("OVMAPI64", "C:\\nowhere\\QenAPI64.dll");
  CDeviceHandlerBase record;
  uint32_t media = 1;
  EXPECT_EQ(record.FindDevice(L"3501", &media), RC_LIBRARY_NOT_FOUND);
  EXPECT_EQ(DeviceManagementBinding().ReferenceCount(), 0u);
}

TEST_F(DeviceLookupTest, FailedInitializeOfTheLibraryEndsTheLookupBalanced) {
  AddPhone("3501", 0x2000020, {4});
  // Loads another build of the simulated library whose initialization fails by itself, without a
  // scripted fault.
  SetConfigurationString("OVMAPI64", SimFolder() + "init_fails\\QenAPI64.dll");
  CDeviceHandlerBase record;
  uint32_t media = 4;
  EXPECT_EQ(record.FindDevice(L"3501", &media), SIM_E_INIT_FAILS);
  EXPECT_EQ(DeviceManagementBinding().ReferenceCount(), 0u);
  // The lookup ended before any device was read, so the platform keeps its initial 0, unlike a
  // refused platform, which is stored.
  EXPECT_EQ(record.platform, 0u);
}

TEST_F(DeviceLookupTest, RecordTakesTheTextsOfDeviceConnectionAndInformation) {
  // The world is written out here because AddPhone gives a connection only its media. The values
  // 7, 9, 11 and 12 and the texts all differ, so two swapped fields would be noticed.
  LoadWorld(
      "[phone 3501]\nplatform = 0x2000020\n"
      "device.text1 = Maker\ndevice.text2 = Model X\n"
      "connection = media=4 value1=7 value2=9 text1=USB text2=COM4\n"
      "info.text1 = 1.0\ninfo.value1 = 11\ninfo.value2 = 12\n");
  CDeviceHandlerBase record;
  uint32_t media = 4;
  ASSERT_EQ(record.FindDevice(L"3501", &media), RC_OK);
  EXPECT_EQ(Text(record.deviceText1), L"Maker");
  EXPECT_EQ(Text(record.deviceText2), L"Model X");
  // The phone has no third text, and the record keeps that as null, not as an empty string.
  EXPECT_TRUE(record.deviceText3.IsNull());
  EXPECT_EQ(record.connectionValue1, 7u);
  EXPECT_EQ(record.connectionValue2, 9u);
  EXPECT_EQ(Text(record.connectionText1), L"USB");
  EXPECT_EQ(Text(record.connectionText2), L"COM4");
  EXPECT_EQ(Text(record.informationText1), L"1.0");
  EXPECT_EQ(record.informationValue1, 11u);
  EXPECT_EQ(record.informationValue2, 12u);
}

}  // namespace
}  // namespace phoneapi::testing
