// Records and texts whose first byte is readable but whose rest runs into memory the
// process may not touch, passed where no phone is needed: the Free functions and the
// argument checks of OpenHandle. The pointer check cannot see such a record; touching it
// faults, and the library answers 0x80100010 instead of ending the process. The next call
// with a sound record behaves as usual, and a Free that faulted partway has taken every
// text it released out of the record, so the client's next Free releases nothing twice.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "page_edge.h"
#include "phoneapi.h"

namespace phonetest {
namespace {

// Frees a record of type Record, correctly sized, of which only `readable` bytes lie
// before the unreadable page.
template <class Record, uint32_t (*Free)(Record*)>
uint32_t FreeAtEdge(PageEdge& edge, size_t readable) {
  Record record = {};
  record.size = sizeof record;
  return Free(edge.Straddle(record, readable));
}

// Frees a sound record holding a text in `Text`: the result, and whether the text was
// taken out of the record.
template <class Record, uint32_t (*Free)(Record*), wchar_t* Record::*Text>
bool FreesSoundRecord() {
  Record record = {};
  record.size = sizeof record;
  record.*Text = ::SysAllocString(L"sound");
  return Free(&record) == RC_OK && record.*Text == nullptr;
}

// The same for a record without a text of its own.
template <class Record, uint32_t (*Free)(Record*)>
bool FreesSoundRecord() {
  Record record = {};
  record.size = sizeof record;
  return Free(&record) == RC_OK;
}

struct FreeCase {
  const char* name;
  uint32_t (*freeAtEdge)(PageEdge& edge, size_t readable);
  bool (*freesSoundRecord)();
};

const FreeCase kFreeCases[] = {
    {"DIAPI_FreeDeviceInfo", FreeAtEdge<DIAPI_DEVICE_INFO, DIAPI_FreeDeviceInfo>,
     FreesSoundRecord<DIAPI_DEVICE_INFO, DIAPI_FreeDeviceInfo, &DIAPI_DEVICE_INFO::text1>},
    {"DIAPI_FreePlatformInfo", FreeAtEdge<DIAPI_PLATFORM_INFO, DIAPI_FreePlatformInfo>,
     FreesSoundRecord<DIAPI_PLATFORM_INFO, DIAPI_FreePlatformInfo>},
    {"DIAPI_FreeOperatorInfo", FreeAtEdge<DIAPI_OPERATOR_INFO, DIAPI_FreeOperatorInfo>,
     FreesSoundRecord<DIAPI_OPERATOR_INFO, DIAPI_FreeOperatorInfo, &DIAPI_OPERATOR_INFO::text>},
    {"CCAPI_FreeCallInfoStruct", FreeAtEdge<CCAPI_CALL_INFO, CCAPI_FreeCallInfoStruct>,
     FreesSoundRecord<CCAPI_CALL_INFO, CCAPI_FreeCallInfoStruct>},
    {"ELOGAPI_FreeLogItem", FreeAtEdge<ELOG_ITEM, ELOGAPI_FreeLogItem>,
     FreesSoundRecord<ELOG_ITEM, ELOGAPI_FreeLogItem, &ELOG_ITEM::text1>},
};

TEST(UnreadableRecord, FreeFunctionsAnswerTheCatchAllCodeAndStayUsable) {
  for (const FreeCase& c : kFreeCases) {
    for (size_t readable : {kFirstByteOnly, kSizeFieldOnly}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << readable << " readable byte(s)");
      PageEdge edge;
      ASSERT_TRUE(edge);
      uint32_t rc = c.freeAtEdge(edge, readable);
      EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, rc) << "got 0x" << std::hex << rc;
      EXPECT_TRUE(c.freesSoundRecord()) << "a sound record afterwards";
    }
  }
}

// The numbers array of a call record is followed entry by entry; its second entry lies in
// the unreadable page. The number already released is no longer in the array, so the
// client's second Free, once it has repaired the count, releases nothing twice.
TEST(UnreadableRecord, CallInfoWithANumbersArrayRunningIntoUnreadableMemory) {
  PageEdge edge;
  ASSERT_TRUE(edge);
  CCAPI_NUMBER_INFO first = {sizeof first, 1};
  first.number = ::SysAllocString(L"+4930123");
  CCAPI_CALL_INFO info = {sizeof info, 1, 7};
  info.numberCount = 2;
  info.numbers = edge.Straddle(first, sizeof first);
  uint32_t rc = CCAPI_FreeCallInfoStruct(&info);
  EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, rc) << "got 0x" << std::hex << rc;
  EXPECT_EQ(nullptr, info.numbers[0].number) << "the released number is taken out of the array";

  info.numberCount = 1;
  EXPECT_EQ(RC_OK, CCAPI_FreeCallInfoStruct(&info));
  EXPECT_EQ(nullptr, info.numbers);
  EXPECT_TRUE((FreesSoundRecord<CCAPI_CALL_INFO, CCAPI_FreeCallInfoStruct>()));
}

// A device record whose last text lies in the unreadable page: the texts released before
// the fault are null, the one not reached is still there, and the second Free of the
// repaired record releases only that one.
TEST(UnreadableRecord, DeviceInfoFreeFaultingPartwayLeavesNoReleasedTextBehind) {
  PageEdge edge;
  ASSERT_TRUE(edge);
  DIAPI_DEVICE_INFO sound = {sizeof sound};
  sound.hardwareAddress = ::SysAllocString(L"00:1A:2B:3C:4D:5E");
  sound.text1 = ::SysAllocString(L"one");
  sound.text4 = ::SysAllocString(L"four");
  DIAPI_DEVICE_INFO* cut = edge.Straddle(sound, offsetof(DIAPI_DEVICE_INFO, text3));
  uint32_t rc = DIAPI_FreeDeviceInfo(cut);
  EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, rc) << "got 0x" << std::hex << rc;
  EXPECT_EQ(nullptr, cut->text1);
  EXPECT_EQ(nullptr, cut->text4);
  EXPECT_EQ(sound.hardwareAddress, cut->hardwareAddress) << "released after text3, so not reached";

  DIAPI_DEVICE_INFO repaired = {sizeof repaired};
  repaired.hardwareAddress = cut->hardwareAddress;
  repaired.text1 = cut->text1;
  repaired.text4 = cut->text4;
  EXPECT_EQ(RC_OK, DIAPI_FreeDeviceInfo(&repaired));
  EXPECT_EQ(nullptr, repaired.hardwareAddress);
}

// A whole record that can be read but not written: the first field the Free clears
// faults before anything is released, so the texts are still the client's to release.
TEST(UnreadableRecord, FreeOfAnUnwritableRecordReleasesNothing) {
  DIAPI_OPERATOR_INFO op = {sizeof op, 1, 2, 3};
  op.text = ::SysAllocString(L"operator");
  ELOG_ITEM item = {sizeof item};
  item.text1 = ::SysAllocString(L"first");
  item.text2 = ::SysAllocString(L"second");
  CCAPI_NUMBER_INFO number = {sizeof number, 1};
  number.number = ::SysAllocString(L"+4930123");
  CCAPI_CALL_INFO call = {sizeof call, 1, 7};
  call.numberCount = 1;
  call.numbers = &number;
  ReadOnlyPage page;
  ASSERT_TRUE(page);

  uint32_t rc = DIAPI_FreeOperatorInfo(page.Hold(op));
  EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, rc) << "operator: got 0x" << std::hex << rc;
  EXPECT_EQ(L"operator", std::wstring(page.Held<DIAPI_OPERATOR_INFO>()->text));
  rc = ELOGAPI_FreeLogItem(page.Hold(item));
  EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, rc) << "log item: got 0x" << std::hex << rc;
  EXPECT_EQ(L"second", std::wstring(page.Held<ELOG_ITEM>()->text2));
  // The call record itself is writable here; its numbers array is not.
  call.numbers = page.Hold(number);
  rc = CCAPI_FreeCallInfoStruct(&call);
  EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, rc) << "call: got 0x" << std::hex << rc;
  EXPECT_EQ(L"+4930123", std::wstring(page.Held<CCAPI_NUMBER_INFO>()->number));

  // The same records in writable memory release their texts once.
  EXPECT_EQ(RC_OK, DIAPI_FreeOperatorInfo(&op));
  EXPECT_EQ(nullptr, op.text);
  EXPECT_EQ(RC_OK, ELOGAPI_FreeLogItem(&item));
  EXPECT_EQ(nullptr, item.text1);
  EXPECT_EQ(nullptr, item.text2);
  ::SysFreeString(number.number);
}

using OpenHandleFunction = uint32_t (*)(const wchar_t*, uint32_t*, int32_t, PHONEAPI_HANDLE*);

struct OpenCase {
  const char* name;
  OpenHandleFunction open;
};

const OpenCase kOpenCases[] = {
    {"DIAPI_OpenHandle", DIAPI_OpenHandle},
    {"CCAPI_OpenHandle", CCAPI_OpenHandle},
    {"ELOGAPI_OpenHandle", ELOGAPI_OpenHandle},
    {"DCAPI_OpenHandle", DCAPI_OpenHandle},
};

// A serial number whose first character runs into the unreadable page, and a media
// variable likewise: no handle, the catch-all code.
TEST(UnreadableRecord, OpenHandleWithArgumentsRunningIntoUnreadableMemory) {
  for (const OpenCase& c : kOpenCases) {
    SCOPED_TRACE(c.name);
    PageEdge serialEdge, mediaEdge;
    ASSERT_TRUE(serialEdge && mediaEdge);
    const wchar_t serial[] = L"DX100";
    uint32_t media = PHONEAPI_MEDIA_ANY;
    PHONEAPI_HANDLE handle = nullptr;

    uint32_t rc = c.open(*serialEdge.Straddle(serial, kFirstByteOnly), &media, 0, &handle);
    EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, rc) << "serial number: got 0x" << std::hex << rc;
    EXPECT_EQ(nullptr, handle);

    rc = c.open(serial, mediaEdge.Straddle(media, kFirstByteOnly), 0, &handle);
    EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, rc) << "media: got 0x" << std::hex << rc;
    EXPECT_EQ(nullptr, handle);
  }
}

}  // namespace
}  // namespace phonetest
