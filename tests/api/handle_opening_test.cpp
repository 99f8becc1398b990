// OpenHandle and CloseHandle through the exports, on the simulated phones: the order of
// the argument checks, the lookup, the dispatch table (with a handler class of the
// tests' own put in place of a row, so that Open's failure paths can be scripted) and
// CloseHandle's result.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "api/family_descriptors.h"
#include "handles/handle_set.h"
#include "binding/dxif_link.h"
#include "devicecontrol/device_control_handler.h"
#include "deviceinfo/device_info_handler.h"
#include "phoneapi.h"
#include "binding_session.h"

namespace phoneapi::testing {
namespace {

// Puts the handler class `Concrete` of the test's own in its family's table for the
// object's lifetime.
template <class Concrete>
class ScopedHandlerRowForTesting {
 public:
  explicit ScopedHandlerRowForTesting(uint32_t platform) : row_{platform, &kHandlerClassOf<Concrete>} {
    PlatformRowOverride(Concrete::kFamily).store(&row_);
  }
  ~ScopedHandlerRowForTesting() { PlatformRowOverride(Concrete::kFamily).store(nullptr); }
  ScopedHandlerRowForTesting(const ScopedHandlerRowForTesting&) = delete;
  ScopedHandlerRowForTesting& operator=(const ScopedHandlerRowForTesting&) = delete;

 private:
  const PlatformRow row_;
};

// Phone 3501 has the platform the tests' rows are registered for, 7701 is served by two of the
// four families, and 5501 by none. Serial 0000 is left out on purpose to serve as the unknown
// phone.
constexpr char kPhones[] =
    "[phone 3501]\nplatform = 0x2000020\nconnection = media=4\n"
    "[phone 7701]\nplatform = 0x1000001\nconnection = media=2\n"
    "[phone 5501]\nplatform = 0x2000100\nconnection = media=4\n";

// What the test handlers do and what happened to them.
struct HandlerScript {
  uint32_t openResult = RC_OK;  // returned by Open after the link opened
  bool openThrows = false;      // Open throws std::bad_alloc instead (kThrownByOpen)
  bool openFaults = false;      // Open writes through a null pointer instead
  uint32_t closeResult = RC_OK;
  int opens = 0, closes = 0, destroyed = 0;
};
HandlerScript gScript;
// What the frame makes of Open's std::bad_alloc.
constexpr uint32_t kThrownByOpen = RC_UNEXPECTED_EXCEPTION;

// The link part shared by both test handlers: the DXIF binding held for the object's
// lifetime, a real link opened and closed on the simulated phone.
class ScriptedLink {
 public:
  ScriptedLink() { DxifBinding().AcquireBinding(10, 0); }
  // This body runs before `link_` is destroyed, so the link has to be closed through Close
  // beforehand, while the binding is still held.
  ~ScriptedLink() {
    DxifBinding().ReleaseBinding(0);
    ++gScript.destroyed;
  }
  uint32_t Open(const wchar_t* serialNumber, uint32_t* media) {
    ++gScript.opens;
    // The throw and the fault come before the link is opened, so in those cases Close finds
    // nothing open.
    if (gScript.openThrows) throw std::bad_alloc();
    // Volatile keeps the compiler from dropping the store, which has to happen for the fault to
    // occur.
    if (gScript.openFaults) *static_cast<volatile int*>(nullptr) = 0;
    if (uint32_t rc = link_.Open(serialNumber, media)) return rc;
    // A scripted failure is returned with the real link already open. With openResult 0x80110099
    // the link exists when OpenHandle sees the error, so only the Close that follows can bring the
    // outstanding count back to 0.
    return gScript.openResult;
  }
  uint32_t Close() {
    ++gScript.closes;
    // Close is also called after an Open that failed early, so the link may not be open here.
    if (link_.IsOpen()) link_.Close();
    return gScript.closeResult;
  }

 private:
  DxifLink link_;
};

// The handler's operations are stubs; what matters is the `link_` member, whose construction and
// destruction tie the binding and the `destroyed` count to the handler's lifetime.
class TestDeviceControl : public CDeviceControlHandler {
 public:
  uint32_t Open(const wchar_t* serialNumber, uint32_t* media) override { return link_.Open(serialNumber, media); }
  uint32_t Close() override { return link_.Close(); }
  uint32_t SetWallpaper(const wchar_t*) override { return RC_OK; }
  uint32_t SetRingingtone(uint32_t, const wchar_t*) override { return RC_OK; }

 private:
  ScriptedLink link_;
};

class TestDeviceInfo : public CDeviceInfoHandler {
 public:
  uint32_t Open(const wchar_t* serialNumber, uint32_t* media) override { return link_.Open(serialNumber, media); }
  uint32_t Close() override { return link_.Close(); }
  uint32_t GetDeviceInfo(DIAPI_DEVICE_INFO*) override { return RC_OK; }
  uint32_t GetPlatformInfo(DIAPI_PLATFORM_INFO*) override { return RC_OK; }
  uint32_t GetBatteryInfo(uint32_t*, uint32_t*) override { return RC_OK; }
  uint32_t GetNetworkLevel(uint32_t*) override { return RC_OK; }
  uint32_t GetOperatorInfo(DIAPI_OPERATOR_INFO*) override { return RC_OK; }

 private:
  ScriptedLink link_;
};

using OpenFunction = uint32_t (*)(const wchar_t*, uint32_t*, int32_t, PHONEAPI_HANDLE*);

struct FamilyExports {
  const char* name;
  Family family;
  OpenFunction open;
};
// The order matters: the failed-open test picks device information and device control by the
// indexes 0 and 3.
const FamilyExports kFamilies[] = {
    {"DIAPI", Family::DeviceInfo, &DIAPI_OpenHandle},
    {"CCAPI", Family::CallControl, &CCAPI_OpenHandle},
    {"ELOGAPI", Family::EventLog, &ELOGAPI_OpenHandle},
    {"DCAPI", Family::DeviceControl, &DCAPI_OpenHandle},
};

// What a failed open leaves in the handle variable: device control null, the others
// whatever the client had there.
PHONEAPI_HANDLE* const kUntouched = reinterpret_cast<PHONEAPI_HANDLE*>(0x5EED);
// Holds for failures after the argument checks that precede device control's null store; a call
// refused earlier leaves the variable untouched in every family.
PHONEAPI_HANDLE ExpectedAfterFailure(Family family) {
  return family == Family::DeviceControl ? nullptr : static_cast<PHONEAPI_HANDLE>(kUntouched);
}

class HandleOpeningTest : public SimSession {
 protected:
  void SetUp() override {
    SimSession::SetUp();
    // The script is global, so counts and settings of the previous test would carry over without
    // this reset.
    gScript = HandlerScript{};
    LoadWorld(kPhones);
  }
  void TearDown() override {
    // Checked while the session still stands, so a handle left open is reported by the test that
    // left it.
    for (Family family : kAllFamilies) EXPECT_EQ(HandleSetOf(family).Size(), 0u);
    SimSession::TearDown();
  }
};

// Up to the fifth row, each row puts right the argument the row before it failed on and leaves the
// later ones wrong. The expected codes alternate between pointer and parameter, so two
// neighbouring checks that changed places would show.
TEST_F(HandleOpeningTest, ArgumentsAreCheckedInOrderBeforeAnythingIsBound) {
  struct Case {
    const char* name;
    const wchar_t* serial;
    bool mediaNull;
    uint32_t media;
    int32_t reserved;
    bool handleNull;
    uint32_t result;
  } cases[] = {
      {"null serial first", nullptr, true, 1, 1, true, RC_INVALID_POINTER},
      {"empty serial before a null media", L"", true, 1, 1, true, RC_INVALID_PARAMETER},
      {"null media", L"3501", true, 1, 1, true, RC_INVALID_POINTER},
      {"reserved not 0 before a null handle variable", L"3501", false, 4, 1, true, RC_INVALID_PARAMETER},
      {"null handle variable", L"3501", false, 4, 0, true, RC_INVALID_POINTER},
      {"media value outside its set", L"3501", false, 3, 0, false, RC_INVALID_PARAMETER},
  };
  for (const FamilyExports& f : kFamilies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.name);
      uint32_t media = c.media;
      PHONEAPI_HANDLE handle = kUntouched;
      EXPECT_EQ(f.open(c.serial, c.mediaNull ? nullptr : &media, c.reserved, c.handleNull ? nullptr : &handle),
                c.result);
      // Only the media check comes after device control's null store.
      const bool pastNullStore = c.serial && *c.serial && !c.mediaNull && c.reserved == 0 && !c.handleNull;
      // Only the last row gets past the null store: media value 3 leaves null in device control's
      // variable and the marker in the other three.
      EXPECT_EQ(handle, pastNullStore ? ExpectedAfterFailure(f.family) : static_cast<PHONEAPI_HANDLE>(kUntouched));
    }
  }
  // Each call was refused on its arguments, so no library may have been initialized on the way.
  SIM_COUNTERS c = ReadCounters(sim_);
  for (uint32_t library = 0; library < SIM_LIB_COUNT; ++library) EXPECT_EQ(c.initialize_calls[library], 0u);
}

TEST_F(HandleOpeningTest, PhonesWithoutAHandlerClassAreNotSupportedAfterACleanLookup) {
  struct Case {
    const wchar_t* serial;
    uint32_t media;
    uint32_t result;
    bool everyFamily;  // false: device information and device control only
  } cases[] = {
      {L"5501", 1, RC_DEVICE_NOT_SUPPORTED, true},   // a platform the lookup accepts and no family serves
      {L"7701", 1, RC_DEVICE_NOT_SUPPORTED, false},  // Z7: call control and event log only
      {L"3501", 2, RC_NO_SUCH_CONNECTION, true},
      {L"0000", 1, SIM_E_UNKNOWN_PHONE, true},
  };
  for (const FamilyExports& f : kFamilies) {
    for (const Case& c : cases) {
      // Call control and event log do serve phone 7701, so the refusal is not expected of them.
      if (!c.everyFamily && f.family != Family::DeviceInfo && f.family != Family::DeviceControl) continue;
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(c.media));
      uint32_t media = c.media;
      PHONEAPI_HANDLE handle = kUntouched;
      // Media 2 fails for phone 3501 because its one connection is media 4. The code for serial
      // 0000 is the simulator's own and must come through unchanged.
      EXPECT_EQ(f.open(c.serial, &media, 0, &handle), c.result);
      EXPECT_EQ(handle, ExpectedAfterFailure(f.family));
      EXPECT_EQ(DeviceManagementBinding().ReferenceCount(), 0u);
      EXPECT_EQ(sim_.outstanding(), 0u) << DescribeOutstanding(sim_);
    }
  }
  // Every lookup terminated what it initialized, and no message library was touched.
  SIM_COUNTERS c = ReadCounters(sim_);
  // Totals over 14 opens: three rows for four families and one row for two. They are compared with
  // each other, so the test does not depend on how often a lookup initializes the library.
  EXPECT_EQ(c.initialize_calls[SIM_LIB_QEN], c.terminate_calls[SIM_LIB_QEN]);
  EXPECT_EQ(c.initialize_calls[SIM_LIB_DXIF], 0u);
  EXPECT_EQ(c.initialize_calls[SIM_LIB_KEL], 0u);
}

TEST_F(HandleOpeningTest, OpenedHandlerIsHandedOutAndCloseHandleReturnsItsCloseResult) {
  ScopedHandlerRowForTesting<TestDeviceControl> row(0x2000020);
  uint32_t media = 1;
  PHONEAPI_HANDLE handle = nullptr;
  ASSERT_EQ(DCAPI_OpenHandle(L"3501", &media, 0, &handle), RC_OK);
  EXPECT_EQ(media, 4u);  // the lookup's choice, handed on to the link
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(HandleSetOf(Family::DeviceControl).Contains(handle));
  EXPECT_EQ(ReadCounters(sim_).open_dxif_links, 1u);
  EXPECT_EQ(ReadCounters(sim_).initialized[SIM_LIB_DXIF], 1u);

  gScript.closeResult = 0x80110042;
  EXPECT_EQ(DCAPI_CloseHandle(handle), 0x80110042u);
  EXPECT_EQ(gScript.closes, 1);
  EXPECT_EQ(gScript.destroyed, 1);
  EXPECT_FALSE(HandleSetOf(Family::DeviceControl).Contains(handle));
  EXPECT_EQ(DCAPI_CloseHandle(handle), RC_INVALID_HANDLE);
  EXPECT_EQ(gScript.closes, 1);
}

TEST_F(HandleOpeningTest, FailedOpenClosesAndDestroysTheHandlerAndWritesNoHandle) {
  ScopedHandlerRowForTesting<TestDeviceControl> controlRow(0x2000020);
  ScopedHandlerRowForTesting<TestDeviceInfo> infoRow(0x2000020);
  struct Case {
    const char* name;
    uint32_t openResult;
    bool openThrows;
    bool openFaults;
    uint32_t result;
  } cases[] = {
      {"Open reports the library missing", RC_SERVICE_NOT_LOADED, false, false, RC_SERVICE_NOT_LOADED},
      {"Open reports a code of the library", 0x80110099, false, false, 0x80110099},
      {"Open runs out of memory", RC_OK, true, false, kThrownByOpen},
      {"Open faults", RC_OK, false, true, RC_UNEXPECTED_EXCEPTION},
  };
  for (const FamilyExports& f : {kFamilies[0], kFamilies[3]}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.name);
      gScript = HandlerScript{};
      gScript.openResult = c.openResult;
      gScript.openThrows = c.openThrows;
      gScript.openFaults = c.openFaults;
      gScript.closeResult = 0x80110001;  // ignored by OpenHandle
      const std::vector<const void*> before = HandleSetOf(f.family).Members();
      uint32_t media = 4;
      PHONEAPI_HANDLE handle = kUntouched;
      EXPECT_EQ(f.open(L"3501", &media, 0, &handle), c.result);
      EXPECT_EQ(handle, ExpectedAfterFailure(f.family));
      EXPECT_EQ(gScript.opens, 1);
      EXPECT_EQ(gScript.closes, 1);
      EXPECT_EQ(gScript.destroyed, 1);
      EXPECT_EQ(HandleSetOf(f.family).Members(), before);
      EXPECT_EQ(DxifBinding().ReferenceCount(), 0u);
      EXPECT_EQ(sim_.outstanding(), 0u) << DescribeOutstanding(sim_);
    }
  }
}

TEST_F(HandleOpeningTest, TwoDxifHandlesInitializeTheLibraryOnceAndTheLastCloseUnloadsIt) {
  uint32_t media = 1;
  PHONEAPI_HANDLE info = nullptr;
  PHONEAPI_HANDLE control = nullptr;
  ASSERT_EQ(DIAPI_OpenHandle(L"3501", &media, 0, &info), RC_OK);
  // The first open replaced the value with the lookup's choice, 4, so the request is set to 1
  // again.
  media = 1;
  ASSERT_EQ(DCAPI_OpenHandle(L"3501", &media, 0, &control), RC_OK);
  SIM_COUNTERS c = ReadCounters(sim_);
  EXPECT_EQ(c.initialize_calls[SIM_LIB_DXIF], 1u);
  EXPECT_EQ(c.open_dxif_links, 2u);
  // Two references share one initialization. The first close takes the count to 1 and the library
  // stays loaded; the second takes it to 0, and only then is it terminated and unloaded.
  EXPECT_EQ(DxifBinding().ReferenceCount(), 2u);

  EXPECT_EQ(DIAPI_CloseHandle(info), RC_OK);
  EXPECT_EQ(ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF], 0u);
  EXPECT_TRUE(DxifBinding().IsLoaded());
  EXPECT_EQ(DCAPI_CloseHandle(control), RC_OK);
  c = ReadCounters(sim_);
  EXPECT_EQ(c.terminate_calls[SIM_LIB_DXIF], 1u);
  EXPECT_EQ(c.open_dxif_links, 0u);
  EXPECT_FALSE(DxifBinding().IsLoaded());
  EXPECT_FALSE(DxifBinding().HasWatcher());
}

// No test row is in place here, so the opens run the family's regular handler for phone 3501. The
// third row expects a simulator code and not RC_SERVICE_NOT_LOADED: a library without Initialize
// is not reported as missing.
TEST_F(HandleOpeningTest, AMissingOrBrokenMessageLibraryFailsTheOpenAndLeavesNothingBehind) {
  struct Case {
    const char* name;
    std::string registered;  // the DXIF library's registered path
    uint32_t result;
  } cases[] = {
      {"library missing", "C:\\nowhere\\TDMY_DXIFAPI.dll", RC_SERVICE_NOT_LOADED},
      {"Initialize fails", SimFolder() + "init_fails\\TDMY_DXIFAPI.dll", RC_SERVICE_NOT_LOADED},
      {"Initialize missing", SimFolder() + "no_initialize\\TDMY_DXIFAPI.dll", SIM_E_NOT_INITIALIZED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row registers another path, so the failed open before it must have left the library
    // unloaded, which the end of the loop checks.
    SetConfigurationString("DXIFAPI", c.registered);
    uint32_t media = 1;
    PHONEAPI_HANDLE handle = kUntouched;
    EXPECT_EQ(DIAPI_OpenHandle(L"3501", &media, 0, &handle), c.result);
    EXPECT_EQ(handle, static_cast<PHONEAPI_HANDLE>(kUntouched));
    EXPECT_EQ(HandleSetOf(Family::DeviceInfo).Size(), 0u);
    EXPECT_EQ(DxifBinding().ReferenceCount(), 0u);
    EXPECT_FALSE(DxifBinding().IsLoaded());
  }
}

TEST_F(HandleOpeningTest, ATestRowServesOnlyItsPlatform) {
  ScopedHandlerRowForTesting<TestDeviceInfo> row(0x2000020);
  uint32_t media = 1;
  PHONEAPI_HANDLE handle = kUntouched;
  EXPECT_EQ(DIAPI_OpenHandle(L"7701", &media, 0, &handle), RC_DEVICE_NOT_SUPPORTED);
  EXPECT_EQ(handle, static_cast<PHONEAPI_HANDLE>(kUntouched));
  EXPECT_EQ(gScript.opens, 0);
  // The row replaces only its own platform's: device control on a Z7 phone stays refused.
  media = 1;
  handle = nullptr;
  EXPECT_EQ(DCAPI_OpenHandle(L"7701", &media, 0, &handle), RC_DEVICE_NOT_SUPPORTED);
  EXPECT_EQ(handle, nullptr);
}

}  // namespace
}  // namespace phoneapi::testing
