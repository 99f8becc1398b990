// Device control as a client sees it: PhoneAPI64.dll over the simulated DXIF phone.
#include <windows.h>
#include <oleauto.h>

#include <cstring>
#include <functional>
#include <string>

#include "failing_allocations.h"
#include "message_ids.h"
#include "family_fixture.h"

namespace phonetest {
namespace {

// Injected as the phone library's failure and then expected back unchanged, so a failure that is
// passed through can be told from a code DCAPI chose itself.
constexpr uint32_t kRejected = RC_REJECTED_BY_DEVICE;

// Joins four bytes, lowest first: 10 00 00 00 (hex) gives 16. The top byte is widened to unsigned
// before the shift, since a byte of 0x80 or more shifted by 24 would not fit a signed int. There
// is no bounds check, so callers assert the record's size first.
uint32_t Read32(const std::vector<uint8_t>& bytes, size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

class DeviceControlTest : public FamilyTest {
 protected:
  DeviceControlTest() : FamilyTest(kDeviceControlFamily, {kDxifPhone, nullptr, 4}) {}
  void SetUp() override {
    FamilyTest::SetUp();
    if (HasFatalFailure()) return;
    SIM_COUNTERS c = {sizeof c};
    Sim().counters(&c);
    EXPECT_EQ(0u, c.dxif_interfaces) << "device control registers no callback interface";
  }
};

TEST_F(DeviceControlTest, WallpaperRecordCarriesThePath) {
  const std::wstring path = L"C:\\Pictures\\Fjord at dusk.jpg";
  ASSERT_EQ(RC_OK, DCAPI_SetWallpaper(handle_, 0, path.c_str()));
  std::vector<uint32_t> sends = SendsOf(kMsgSetWallpaper);
  ASSERT_EQ(1u, sends.size());
  std::vector<uint8_t> record = RecordOf(sends[0]);
  // The layout is the record's own length at 0, the message id at 4 and a 64-bit pointer to the
  // path at 8, together 16 bytes.
  ASSERT_EQ(16u, record.size());
  EXPECT_EQ(16u, Read32(record, 0));
  EXPECT_EQ(kMsgSetWallpaper, Read32(record, 4));
  // The two halves of the pointer are joined with OR because either half alone may be zero in a
  // valid address.
  EXPECT_NE(0u, Read32(record, 8) | Read32(record, 12)) << "a path copy";
  EXPECT_EQ(TextBytes(path), BlockOf(sends[0], 0));
  EXPECT_EQ("C:\\Pictures\\Fjord at dusk.jpg", PhoneState("DX100", "wallpaper"));
}

TEST_F(DeviceControlTest, RingingToneRecordCarriesKindAndPath) {
  for (uint32_t kind = 1; kind <= 4; ++kind) {
    SCOPED_TRACE(kind);
    const std::wstring path = L"tones/tone" + std::to_wstring(kind) + L".mid";
    // Without this the second kind would find two sends and fail the count of one.
    Sim().journal_clear();
    ASSERT_EQ(RC_OK, DCAPI_SetRingingtone(handle_, 0, kind, path.c_str()));
    std::vector<uint32_t> sends = SendsOf(kMsgSetRingingTone);
    ASSERT_EQ(1u, sends.size());
    std::vector<uint8_t> record = RecordOf(sends[0]);
    // Eight bytes more than the wallpaper record: the kind takes one byte at 8, and the pointer
    // moves to 16.
    ASSERT_EQ(24u, record.size());
    EXPECT_EQ(24u, Read32(record, 0));
    EXPECT_EQ(kMsgSetRingingTone, Read32(record, 4));
    EXPECT_EQ(kind, record[8]);
    // The seven bytes between the kind and the pointer must be zero, not leftover memory.
    EXPECT_EQ(std::vector<uint8_t>(7, 0), std::vector<uint8_t>(record.begin() + 9, record.begin() + 16));
    EXPECT_EQ(TextBytes(path), BlockOf(sends[0], 0));
    EXPECT_EQ("tones/tone" + std::to_string(kind) + ".mid",
              PhoneState("DX100", ("ringtone." + std::to_string(kind)).c_str()));
  }
}

// The checks run in order (reserved, tone kind, path) and a refused request sends nothing.
TEST_F(DeviceControlTest, ArgumentChecksInOrderSendNothing) {
  enum Request { kWallpaper, kTone };
  // Rows with two bad arguments show which check wins: reserved 1 with a null path gives
  // RC_INVALID_PARAMETER, so the path was not looked at yet. Kind 0x102 would become 2 if cut to
  // the record's one byte, so the full value has to be checked.
  const struct {
    const char* name;
    Request request;
    int32_t reserved;
    uint32_t kind;
    const wchar_t* path;
    uint32_t expected;
  } cases[] = {
      {"wallpaper: empty path", kWallpaper, 0, 0, L"", RC_INVALID_PARAMETER},
      {"wallpaper: null path", kWallpaper, 0, 0, nullptr, RC_INVALID_POINTER},
      {"wallpaper: reserved before path", kWallpaper, 1, 0, nullptr, RC_INVALID_PARAMETER},
      {"tone: kind 0 before path", kTone, 0, 0, nullptr, RC_INVALID_PARAMETER},
      {"tone: kind 5 before path", kTone, 0, 5, nullptr, RC_INVALID_PARAMETER},
      {"tone: kind 0x102, whose low byte is a valid kind", kTone, 0, 0x102, L"tone.mid", RC_INVALID_PARAMETER},
      {"tone: empty path", kTone, 0, 3, L"", RC_INVALID_PARAMETER},
      {"tone: null path", kTone, 0, 3, nullptr, RC_INVALID_POINTER},
      {"tone: reserved first", kTone, -1, 5, nullptr, RC_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    uint32_t rc = c.request == kWallpaper ? DCAPI_SetWallpaper(handle_, c.reserved, c.path)
                                          : DCAPI_SetRingingtone(handle_, c.reserved, c.kind, c.path);
    EXPECT_EQ(c.expected, rc) << c.name;
  }
  // The journal is not cleared between the cases, so one look at the end covers them all.
  EXPECT_TRUE(SendsOf(kMsgSetWallpaper).empty());
  EXPECT_TRUE(SendsOf(kMsgSetRingingTone).empty());
  EXPECT_EQ(RC_INVALID_HANDLE, DCAPI_SetWallpaper(nullptr, 1, nullptr)) << "the handle is tested first";
}

// Whether `text` is a system string whose memory is still allocated. A system string
// lives 8 bytes into a block of the process heap (its length field and padding before
// it); freed strings are not cached in test runs (OANOCACHE), so a released one is no
// longer a heap block. Nothing may allocate between the release and this question.
bool IsLiveSystemString(const void* text) {
  return ::HeapValidate(::GetProcessHeap(), 0, static_cast<const uint8_t*>(text) - 8) != FALSE;
}

// The path copy carried by the last request the phone received (read without allocating).
const void* LastPathCopy(size_t offset) {
  // Needs at least one journal entry, and the request must be the newest one.
  uint32_t index = Sim().journal_count() - 1;
  // Large enough for both records, 16 and 24 bytes. It is on the stack because a vector could take
  // over the block just released and make it look live.
  uint8_t record[24] = {};
  uint32_t length = 0;
  Sim().journal_record(index, record, sizeof record, &length);
  const void* copy = nullptr;
  // The offset is 8 for a wallpaper record and 16 for a ringing tone.
  memcpy(&copy, record + offset, sizeof copy);
  return copy;
}

// A rejected request reports the library's code; the path copy made for the message is
// released all the same, as it is after a request the phone accepted.
TEST_F(DeviceControlTest, PathCopyIsReleasedWhateverTheSendReturned) {
  // Tries the check on a string known to be live and then known to be freed. Otherwise the "not
  // allocated" results below could come from a wrong layout.
  BSTR probe = SysAllocString(L"a probe of the string allocator");
  ASSERT_TRUE(IsLiveSystemString(probe)) << "system strings are not laid out as this test expects";
  SysFreeString(probe);
  ASSERT_FALSE(IsLiveSystemString(probe)) << "freed strings are cached: run with OANOCACHE=1";

  const std::wstring path(3000, L'p');
  for (uint32_t code : {kRejected, RC_SERVICE_NOT_LOADED, RC_OK}) {
    SCOPED_TRACE(code);
    // One fault has to cover both requests of a round and be used up by its end, as the last round
    // expects RC_OK with no fault added.
    if (code != RC_OK) AddFault(DxifFault("DXIFAPI_SendMessage", 0, 0, SIM_FAULT_FAIL, code, 0, 2));
    ASSERT_EQ(code, DCAPI_SetWallpaper(handle_, 0, path.c_str()));
    // The pointer may already be dangling; it is only tested as an address, and its text is not
    // read.
    const void* copy = LastPathCopy(8);
    ASSERT_NE(nullptr, copy);
    EXPECT_FALSE(IsLiveSystemString(copy)) << "wallpaper path copy still allocated";
    ASSERT_EQ(code, DCAPI_SetRingingtone(handle_, 0, 2, path.c_str()));
    copy = LastPathCopy(16);
    ASSERT_NE(nullptr, copy);
    EXPECT_FALSE(IsLiveSystemString(copy)) << "ringing-tone path copy still allocated";
  }
}

TEST_F(DeviceControlTest, CloseThatFailsStillDestroysTheHandle) {
  AddFault(DxifFault("DXIFAPI_CloseHandle", 0, 0, SIM_FAULT_FAIL, kRejected));
  EXPECT_EQ(kRejected, DCAPI_CloseHandle(handle_));
  // The handle is already invalid although the close reported a failure, so a client cannot use it
  // or close it again.
  EXPECT_EQ(RC_INVALID_HANDLE, DCAPI_SetWallpaper(handle_, 0, L"x"));
  EXPECT_EQ(RC_INVALID_HANDLE, DCAPI_CloseHandle(handle_));
  // Keeps TearDown from closing the handle again, which would return RC_INVALID_HANDLE.
  handle_ = nullptr;
  EXPECT_EQ(1u, CallsOf("DXIFAPI_CloseHandle").size()) << "one close, not retried";
}

using DeviceControlRefusalTest = SimulatedPhoneTest;

TEST_F(DeviceControlRefusalTest, Z7PhoneIsRefusedWithNullHandle) {
  // Starts as a non-null value so that the null found afterwards must have been written by the
  // refused open.
  PHONEAPI_HANDLE handle = reinterpret_cast<PHONEAPI_HANDLE>(0x1234);
  uint32_t media = PHONEAPI_MEDIA_ANY;
  EXPECT_EQ(RC_DEVICE_NOT_SUPPORTED, DCAPI_OpenHandle(kZ7Phone, &media, 0, &handle));
  EXPECT_EQ(nullptr, handle);
  SIM_COUNTERS c = {sizeof c};
  Sim().counters(&c);
  EXPECT_EQ(0u, c.initialize_calls[SIM_LIB_DXIF]) << "no handler was built";
}

// A path whose copy cannot be allocated: 0x80100010, and nothing reaches the phone.
TEST_F(DeviceControlTest, APathThatCannotBeCopiedSendsNothing) {
  FailingAllocations& failing = FailingAllocations::OfLibrary();
  ASSERT_TRUE(failing.Installed());
  const std::wstring path = L"C:\\Pictures\\Fjord.jpg";
  const struct {
    const char* name;
    std::function<uint32_t()> request;
  } requests[] = {
      {"wallpaper", [&] { return DCAPI_SetWallpaper(handle_, 0, path.c_str()); }},
      {"ringing tone", [&] { return DCAPI_SetRingingtone(handle_, 0, 2, path.c_str()); }},
  };
  for (const auto& r : requests) {
    SCOPED_TRACE(r.name);
    failing.FailNth(Allocation::kSystemString, 1, {path.size(), kThisThread});
    EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, r.request());
    EXPECT_EQ(1, failing.Failed());
    failing.Clear();
    EXPECT_EQ(0u, Sim().journal_count()) << "nothing was sent";
  }
}

}  // namespace
}  // namespace phonetest
