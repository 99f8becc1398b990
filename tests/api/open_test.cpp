// OpenHandle's own argument checks, in their order, for every family. What follows the
// checks (the device lookup) is tested with the handle opening.
#include <gtest/gtest.h>

#include "api/handle_set.h"
#include "phoneapi.h"
#include "test_handlers.h"

namespace phoneapi::test {
namespace {

using OpenFunction = uint32_t (*)(const wchar_t*, uint32_t*, int32_t, PHONEAPI_HANDLE*);

struct OpenExport {
  const char* name;
  Family family;
  OpenFunction open;
};
const OpenExport kOpens[] = {
    {"DIAPI", Family::DeviceInfo, DIAPI_OpenHandle},
    {"CCAPI", Family::CallControl, CCAPI_OpenHandle},
    {"ELOGAPI", Family::EventLog, ELOGAPI_OpenHandle},
    {"DCAPI", Family::DeviceControl, DCAPI_OpenHandle},
};

struct OpenCase {
  const char* name;
  const wchar_t* serial;
  bool media;
  int32_t reserved;
  bool handle;
  uint32_t expected;
};
const OpenCase kCases[] = {
    {"null serial", nullptr, true, 0, true, RC_INVALID_POINTER},
    {"null serial before all else", nullptr, false, 1, false, RC_INVALID_POINTER},
    {"empty serial before media", L"", false, 0, true, RC_INVALID_PARAMETER},
    {"null media", L"SN1", false, 0, true, RC_INVALID_POINTER},
    {"null media before reserved", L"SN1", false, 1, false, RC_INVALID_POINTER},
    {"reserved 1", L"SN1", true, 1, true, RC_INVALID_PARAMETER},
    {"reserved before handle", L"SN1", true, -1, false, RC_INVALID_PARAMETER},
    {"null handle", L"SN1", true, 0, false, RC_INVALID_POINTER},
};

TEST(Open, ArgumentChecksInOrderForEveryFamily) {
  void* const untouched = reinterpret_cast<void*>(0x1234);
  for (const OpenExport& o : kOpens) {
    for (const OpenCase& c : kCases) {
      SCOPED_TRACE(testing::Message() << o.name << ": " << c.name);
      uint32_t media = PHONEAPI_MEDIA_ANY;
      void* handle = untouched;
      CounterSnapshot before = TakeCounters();
      EXPECT_EQ(o.open(c.serial, c.media ? &media : nullptr, c.reserved, c.handle ? &handle : nullptr), c.expected);
      EXPECT_EQ(handle, untouched);
      EXPECT_EQ(media, PHONEAPI_MEDIA_ANY);
      EXPECT_TRUE(TakeCounters() == before);
      EXPECT_EQ(HandleSetOf(o.family).Size(), 0u);
    }
  }
}

// Past its checks an open of a phone that cannot be found fails; device control has
// stored null in the handle variable, the other families leave it alone.
TEST(Open, FailedOpenLeavesTheHandleVariableAsTheFamilySays) {
  void* const untouched = reinterpret_cast<void*>(0x1234);
  for (const OpenExport& o : kOpens) {
    SCOPED_TRACE(o.name);
    uint32_t media = PHONEAPI_MEDIA_ANY;
    void* handle = untouched;
    EXPECT_NE(o.open(L"NO-SUCH-PHONE", &media, 0, &handle), RC_OK);
    EXPECT_EQ(handle, o.family == Family::DeviceControl ? nullptr : untouched);
    EXPECT_EQ(HandleSetOf(o.family).Size(), 0u);
  }
}

}  // namespace
}  // namespace phoneapi::test
