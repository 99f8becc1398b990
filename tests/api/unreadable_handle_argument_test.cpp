// Handle operations on the simulated DXIF phone given records, values and texts whose
// first byte is readable but whose rest runs into memory the process may not touch. The
// fault may come while the arguments are checked or while the phone's reply is written
// into the record; either way the call answers 0x80100010, a reply's payload has been
// given back to the DXIF library, the handle works as before, and it closes at once (a
// call left counted inside the handle would make the close wait forever).
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>

#include "allocation_spy.h"
#include "page_edge.h"
#include "message_ids.h"
#include "family_fixture.h"

namespace phonetest {
namespace {


// A close run on a thread of its own. It stays allocated if the thread never ends.
struct PendingClose {
  uint32_t (*close)(PHONEAPI_HANDLE);
  PHONEAPI_HANDLE handle;
  uint32_t result;
};

// Runs `close(handle)` on a thread of its own: its result, or nothing when it has not
// returned within five seconds.
std::optional<uint32_t> CloseWithinFiveSeconds(uint32_t (*close)(PHONEAPI_HANDLE), PHONEAPI_HANDLE handle) {
  auto pending = std::make_unique<PendingClose>(PendingClose{close, handle, 0});
  auto run = [](void* start) -> DWORD {
    auto* p = static_cast<PendingClose*>(start);
    p->result = p->close(p->handle);
    return 0;
  };
  std::unique_ptr<void, decltype(&::CloseHandle)> thread(::CreateThread(nullptr, 0, run, pending.get(), 0, nullptr),
                                                         &::CloseHandle);
  if (!thread) return pending->close(pending->handle);
  if (::WaitForSingleObject(thread.get(), 5000) != WAIT_OBJECT_0) {
    pending.release();  // still in use by the waiting thread
    return std::nullopt;
  }
  return pending->result;
}

// DXIF reply payloads (and their blocks and strings) not yet given back.
uint32_t PayloadsOutstanding() {
  SIM_COUNTERS c;
  if (Sim().ReadCounters(c) != SIM_OK) return ~0u;
  return c.outstanding_payloads + c.outstanding_blocks + c.outstanding_strings;
}

// The family's fixture with the test's handle on the DXIF phone, closed with a bound.
class HandleOnPhoneTest : public FamilyTest {
 protected:
  explicit HandleOnPhoneTest(const FamilyExports& family) : FamilyTest(family, {kDxifPhone}) {}

  void SetUp() override {
    FamilyTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(edge_);
  }

  void TearDown() override {
    if (handle_ != nullptr) {
      std::optional<uint32_t> closed = CloseWithinFiveSeconds(family_.close, handle_);
      ASSERT_TRUE(closed.has_value()) << "the close still waits for a call inside the handle";
      EXPECT_EQ(RC_OK, *closed);
      handle_ = nullptr;
    }
    FamilyTest::TearDown();
  }

  PageEdge edge_;
};

class DeviceInfoHandleTest : public HandleOnPhoneTest {
 protected:
  DeviceInfoHandleTest() : HandleOnPhoneTest(kDeviceInfoFamily) {}
};

class DeviceControlHandleTest : public HandleOnPhoneTest {
 protected:
  DeviceControlHandleTest() : HandleOnPhoneTest(kDeviceControlFamily) {}
};

// Calls a read of device information with an argument straddling the unreadable page.
using StraddlingRead = uint32_t (*)(PHONEAPI_HANDLE handle, PageEdge& edge);

struct ReadCase {
  const char* name;
  StraddlingRead read;
  bool reachesPhone;  // the fault comes while the reply is written, not while checking
};

template <class Record, uint32_t (*Read)(PHONEAPI_HANDLE, int32_t, Record*), size_t Readable>
uint32_t ReadIntoStraddlingRecord(PHONEAPI_HANDLE handle, PageEdge& edge) {
  Record record = {};
  record.size = sizeof record;
  return Read(handle, 0, edge.Straddle(record, Readable));
}

const ReadCase kReadCases[] = {
    {"device texts, size field cut", ReadIntoStraddlingRecord<DIAPI_DEVICE_INFO, DIAPI_GetDeviceInfo, kFirstByteOnly>,
     false},
    {"device texts, only the size readable",
     ReadIntoStraddlingRecord<DIAPI_DEVICE_INFO, DIAPI_GetDeviceInfo, kSizeFieldOnly>, true},
    {"platform, size field cut",
     ReadIntoStraddlingRecord<DIAPI_PLATFORM_INFO, DIAPI_GetPlatformInfo, kFirstByteOnly>, false},
    {"platform, only the size readable",
     ReadIntoStraddlingRecord<DIAPI_PLATFORM_INFO, DIAPI_GetPlatformInfo, kSizeFieldOnly>, true},
    {"operator, size field cut",
     ReadIntoStraddlingRecord<DIAPI_OPERATOR_INFO, DIAPI_GetOperatorInfo, kFirstByteOnly>, false},
    {"operator, only the size readable",
     ReadIntoStraddlingRecord<DIAPI_OPERATOR_INFO, DIAPI_GetOperatorInfo, kSizeFieldOnly>, true},
    {"battery, second value cut",
     [](PHONEAPI_HANDLE handle, PageEdge& edge) {
       uint32_t first = 0, second = 0;
       return DIAPI_GetBatteryInfo(handle, 0, &first, edge.Straddle(second, kFirstByteOnly));
     },
     true},
    {"network level cut",
     [](PHONEAPI_HANDLE handle, PageEdge& edge) {
       uint32_t level = 0;
       return DIAPI_GetNetworkLevel(handle, 0, edge.Straddle(level, kFirstByteOnly));
     },
     true},
};

TEST_F(DeviceInfoHandleTest, ReadsIntoRecordsRunningIntoUnreadableMemoryAnswerTheCatchAllCode) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    Sim().journal_clear();
    uint32_t rc = c.read(handle_, edge_);
    EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, rc) << "got 0x" << std::hex << rc;
    EXPECT_EQ(c.reachesPhone, !SendsOf(kMsgDeviceInfo).empty());
    EXPECT_EQ(0u, PayloadsOutstanding()) << "the reply's payload is given back";

    DIAPI_PLATFORM_INFO platform = {sizeof platform};
    ASSERT_EQ(RC_OK, DIAPI_GetPlatformInfo(handle_, 0, &platform)) << "a sound read afterwards";
    EXPECT_EQ(7u, platform.value1);
    EXPECT_EQ(1024u, platform.value3);
  }
}

// A device record that can be read but not written: the first text the phone answers
// cannot be stored, and the read fails before it allocates the copy, so nothing the
// library allocated is left without owner and the record is as the client passed it.
TEST_F(DeviceInfoHandleTest, DeviceTextsForAnUnwritableRecordAllocateNothing) {
  ReadOnlyPage page;
  ASSERT_TRUE(page);
  DIAPI_DEVICE_INFO info = {sizeof info};
  DIAPI_DEVICE_INFO* unwritable = page.Hold(info);
  ASSERT_NE(nullptr, unwritable);
  AllocationSpy& spy = AllocationSpy::Instance();
  ASSERT_TRUE(spy.Start());
  BSTR probe = ::SysAllocString(L"seen by the spy");
  EXPECT_EQ(1, spy.Live()) << "system strings pass the spy";
  ::SysFreeString(probe);
  uint32_t rc = DIAPI_GetDeviceInfo(handle_, 0, unwritable);
  EXPECT_EQ(0, spy.Stop()) << "allocations left behind by the read";
  EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, rc) << "got 0x" << std::hex << rc;
  EXPECT_EQ(0, std::memcmp(&info, unwritable, sizeof info)) << "the record is unchanged";
  EXPECT_EQ(0u, PayloadsOutstanding()) << "the reply's payload is given back";
}

// An operator record whose numbers can be written but whose text field cannot: the text
// the phone's library handed over never reaches the record, and the library releases it
// rather than leaving it without owner.
TEST_F(DeviceInfoHandleTest, OperatorTextThatCannotReachTheRecordIsReleased) {
  DIAPI_OPERATOR_INFO op = {sizeof op};
  DIAPI_OPERATOR_INFO* textUnwritable = edge_.Straddle(op, offsetof(DIAPI_OPERATOR_INFO, text));
  AllocationSpy& spy = AllocationSpy::Instance();
  ASSERT_TRUE(spy.Start());
  uint32_t rc = DIAPI_GetOperatorInfo(handle_, 0, textUnwritable);
  EXPECT_EQ(0, spy.Stop()) << "allocations left behind by the read";
  EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, rc) << "got 0x" << std::hex << rc;
  EXPECT_EQ(0u, PayloadsOutstanding()) << "the reply's payload is given back";
}

// A path whose first character is cut, and one whose terminator lies in the unreadable
// page: nothing is sent, and a sound path afterwards is.
TEST_F(DeviceControlHandleTest, PathsRunningIntoUnreadableMemoryAreNotSent) {
  const wchar_t path[] = L"C:\\x.jpg";
  for (size_t readable : {size_t{1}, sizeof path - sizeof(wchar_t)}) {
    SCOPED_TRACE(testing::Message() << readable << " readable byte(s)");
    PageEdge edge;
    ASSERT_TRUE(edge);
    uint32_t rc = DCAPI_SetWallpaper(handle_, 0, *edge.Straddle(path, readable));
    EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, rc) << "got 0x" << std::hex << rc;
    EXPECT_TRUE(SendsOf(kMsgSetWallpaper).empty());
  }
  ASSERT_EQ(RC_OK, DCAPI_SetWallpaper(handle_, 0, path));
  EXPECT_EQ(1u, SendsOf(kMsgSetWallpaper).size());
  EXPECT_EQ("C:\\x.jpg", PhoneState("DX100", "wallpaper"));
}

}  // namespace
}  // namespace phonetest
