// The Free functions: pointer check, size check, release of what the library placed in
// the record, and a marked record that a second Free refuses.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include "phoneapi.h"
#include "test_handlers.h"

namespace phoneapi::test {
namespace {

// Each test fills a record by hand, passes it to the matching Free function and inspects what is
// left. The size member decides the path: a wrong size ends the call before anything is touched,
// and a right one leads to the release. Most records are then zeroed, so their size no longer
// matches and a second Free is refused. The log item keeps its size, so a second Free of it
// succeeds.
TEST(Free, NullAndUnreadableRecordsAreRefused) {
  void* bad[] = {nullptr, UnreadableAddress()};
  for (void* p : bad) {
    EXPECT_EQ(DIAPI_FreeDeviceInfo(static_cast<DIAPI_DEVICE_INFO*>(p)), RC_INVALID_POINTER);
    EXPECT_EQ(DIAPI_FreePlatformInfo(static_cast<DIAPI_PLATFORM_INFO*>(p)), RC_INVALID_POINTER);
    EXPECT_EQ(DIAPI_FreeOperatorInfo(static_cast<DIAPI_OPERATOR_INFO*>(p)), RC_INVALID_POINTER);
    EXPECT_EQ(CCAPI_FreeCallInfoStruct(static_cast<CCAPI_CALL_INFO*>(p)), RC_INVALID_POINTER);
    EXPECT_EQ(ELOGAPI_FreeLogItem(static_cast<ELOG_ITEM*>(p)), RC_INVALID_POINTER);
  }
}

TEST(Free, WrongSizesAreRefusedAndNothingIsTouched) {
  // One string is shared by three records. That works because each call must be refused; a Free
  // that released it would leave the other records, and the final SysFreeString, with a dead
  // pointer.
  BSTR text = ::SysAllocString(L"kept");
  DIAPI_DEVICE_INFO device{39, 0, text};
  // The wrong sizes lie one byte off on either side (39 for 40, 17 for 16), so the check has to be
  // for equality and not for a minimum.
  DIAPI_PLATFORM_INFO platform{17, 1, 2, 3};
  DIAPI_OPERATOR_INFO op{23, 1, 2, 3, text};
  CCAPI_CALL_INFO call{25};
  ELOG_ITEM item{79};
  item.text1 = text;
  EXPECT_EQ(DIAPI_FreeDeviceInfo(&device), RC_INVALID_PARAMETER);
  EXPECT_EQ(DIAPI_FreePlatformInfo(&platform), RC_INVALID_PARAMETER);
  EXPECT_EQ(DIAPI_FreeOperatorInfo(&op), RC_INVALID_PARAMETER);
  EXPECT_EQ(CCAPI_FreeCallInfoStruct(&call), RC_INVALID_PARAMETER);
  EXPECT_EQ(ELOGAPI_FreeLogItem(&item), RC_INVALID_PARAMETER);
  EXPECT_EQ(device.hardwareAddress, text);
  EXPECT_EQ(platform.value3, 3u);
  EXPECT_EQ(op.text, text);
  EXPECT_EQ(item.text1, text);
  EXPECT_EQ(::SysStringLen(text), 4u);
  ::SysFreeString(text);
}

TEST(Free, DeviceInfoReleasesTheFourTextsAndClearsTheSize) {
  DIAPI_DEVICE_INFO device{40, 0, ::SysAllocString(L"00:1A:2B:3C:4D:5E"), ::SysAllocString(L"one"),
                           ::SysAllocString(L"four"), nullptr};
  EXPECT_EQ(DIAPI_FreeDeviceInfo(&device), RC_OK);
  DIAPI_DEVICE_INFO zero{};
  // Compares the whole record, so the text pointers must be cleared along with the size.
  EXPECT_EQ(memcmp(&device, &zero, sizeof(zero)), 0);
  EXPECT_EQ(DIAPI_FreeDeviceInfo(&device), RC_INVALID_PARAMETER);
}

TEST(Free, PlatformAndOperatorRecordsEndAllZero) {
  DIAPI_PLATFORM_INFO platform{16, 1, 2, 3};
  DIAPI_OPERATOR_INFO op{24, 1, 2, 3, ::SysAllocString(L"operator")};
  EXPECT_EQ(DIAPI_FreePlatformInfo(&platform), RC_OK);
  EXPECT_EQ(DIAPI_FreeOperatorInfo(&op), RC_OK);
  DIAPI_PLATFORM_INFO zeroPlatform{};
  DIAPI_OPERATOR_INFO zeroOperator{};
  EXPECT_EQ(memcmp(&platform, &zeroPlatform, sizeof(platform)), 0);
  EXPECT_EQ(memcmp(&op, &zeroOperator, sizeof(op)), 0);
  EXPECT_EQ(DIAPI_FreeOperatorInfo(&op), RC_INVALID_PARAMETER);
}

TEST(Free, CallInfoReleasesItsNumbersAndZeroesTheRecord) {
  HANDLE heap = ::GetProcessHeap();
  // The Free takes over this array and its texts, so the test must not use or release `numbers`
  // afterwards.
  auto* numbers = static_cast<CCAPI_NUMBER_INFO*>(::HeapAlloc(heap, HEAP_ZERO_MEMORY, 2 * sizeof(CCAPI_NUMBER_INFO)));
  numbers[0] = CCAPI_NUMBER_INFO{24, 1, {}, ::SysAllocString(L"+4912345")};
  // An entry without a text: the release must cope with a null string inside a counted array.
  numbers[1] = CCAPI_NUMBER_INFO{24, 4, {}, nullptr};
  CCAPI_CALL_INFO info{24, 1, 7, 0, 0, 0, 2, {}, numbers};
  EXPECT_EQ(CCAPI_FreeCallInfoStruct(&info), RC_OK);
  CCAPI_CALL_INFO zero{};
  EXPECT_EQ(memcmp(&info, &zero, sizeof(info)), 0);
  EXPECT_FALSE(::HeapValidate(heap, 0, nullptr) == FALSE);  // the heap is still sound
  EXPECT_EQ(CCAPI_FreeCallInfoStruct(&info), RC_INVALID_PARAMETER);

  // The members not given are zero, so this record has no numbers and a null array, and is still
  // accepted.
  CCAPI_CALL_INFO empty{24, 1, 7};
  EXPECT_EQ(CCAPI_FreeCallInfoStruct(&empty), RC_OK);
  EXPECT_EQ(empty.size, 0u);
}

TEST(Free, LogItemReleasesItsTextsAndKeepsTheRecord) {
  ELOG_ITEM item{80, 42};
  item.text1 = ::SysAllocString(L"first");
  item.text2 = ::SysAllocString(L"second");
  EXPECT_EQ(ELOGAPI_FreeLogItem(&item), RC_OK);
  EXPECT_EQ(item.text1, nullptr);
  EXPECT_EQ(item.text2, nullptr);
  EXPECT_EQ(item.size, 80u);
  EXPECT_EQ(item.entryId, 42u);
  EXPECT_EQ(ELOGAPI_FreeLogItem(&item), RC_OK);  // nothing left to release
}

}  // namespace
}  // namespace phoneapi::test
