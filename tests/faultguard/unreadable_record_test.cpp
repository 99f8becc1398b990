// Records and texts whose first byte is readable but whose rest runs into memory the
// process may not touch, passed where no phone is needed: the Free functions and the
// argument checks of OpenHandle. The pointer check cannot see such a record; touching it
// faults, and the library answers 0x80100010 instead of ending the process. The next call
// with a sound record behaves as usual.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdint>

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
// the unreadable page.
TEST(UnreadableRecord, CallInfoWithANumbersArrayRunningIntoUnreadableMemory) {
  PageEdge edge;
  ASSERT_TRUE(edge);
  CCAPI_NUMBER_INFO first = {sizeof first, 1};
  CCAPI_CALL_INFO info = {sizeof info, 1, 7};
  info.numberCount = 2;
  info.numbers = edge.Straddle(first, sizeof first);
  uint32_t rc = CCAPI_FreeCallInfoStruct(&info);
  EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, rc) << "got 0x" << std::hex << rc;
  EXPECT_TRUE((FreesSoundRecord<CCAPI_CALL_INFO, CCAPI_FreeCallInfoStruct>()));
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
