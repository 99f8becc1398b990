// A service library whose own entry point faults (an access violation inside it) or throws
// a C++ exception out of it, for each kind of entry point the families use: requests,
// releases of replies, opening and closing links, registrations and subscriptions, the
// device lookup. Each family on both platforms answers what the operation makes of a failed
// call (the frame's 0x80100010 where the call's result is the operation's), gives back
// everything it counted (the family's last Terminate and the last release of the library
// do not wait), leaks nothing of its own, and stays usable.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "simulated_phone_test.h"
#include "wait.h"

namespace phonetest {
namespace {

enum class Family { kDeviceInfo, kCallControl, kEventLog, kDeviceControl };

struct FamilyExports {
  uint32_t (*initialize)(uint32_t version, void* reserved);
  uint32_t (*terminate)(void* reserved);
  uint32_t (*open)(const wchar_t* serialNumber, uint32_t* media, int32_t reserved, PHONEAPI_HANDLE* handle);
  uint32_t (*close)(PHONEAPI_HANDLE handle);
  // One operation of the family that succeeds on a healthy phone.
  uint32_t (*operate)(PHONEAPI_HANDLE handle);
};

uint32_t BatteryOf(PHONEAPI_HANDLE h) {
  uint32_t first = 0, second = 0;
  return DIAPI_GetBatteryInfo(h, 0, &first, &second);
}
// Dials a number; the call stays up (the phone's table is dropped with the world).
uint32_t Dial(PHONEAPI_HANDLE h, uint8_t* callId) {
  CCAPI_NUMBER_INFO number = {sizeof number};
  number.number = const_cast<wchar_t*>(L"+4930111222");
  number.numberType = 1;
  uint32_t status = 0;
  return CCAPI_CreateCall(h, 0, 0, &number, callId, &status);
}
uint32_t DialOnce(PHONEAPI_HANDLE h) {
  uint8_t callId = 0;
  return Dial(h, &callId);
}
uint32_t ReadWholeLog(PHONEAPI_HANDLE h) {
  PHONEAPI_HANDLE read = nullptr;
  const uint32_t begun = ELOGAPI_ReadBegin(h, 0, &read);
  if (begun == RC_OK) {
    for (int i = 0; i < 100; ++i) {
      ELOG_ITEM item = {sizeof item};
      if (ELOGAPI_ReadNext(h, 0, &item) != RC_OK) break;
      ELOGAPI_FreeLogItem(&item);
    }
  }
  ELOGAPI_ReadEnd(h);
  return begun;
}
uint32_t SetWallpaper(PHONEAPI_HANDLE h) { return DCAPI_SetWallpaper(h, 0, L"C:\\Pictures\\pier.jpg"); }

const FamilyExports& ExportsOf(Family family) {
  static const FamilyExports kExports[] = {
      {DIAPI_Initialize, DIAPI_Terminate, DIAPI_OpenHandle, DIAPI_CloseHandle, BatteryOf},
      {CCAPI_Initialize, CCAPI_Terminate, CCAPI_OpenHandle, CCAPI_CloseHandle, DialOnce},
      {ELOGAPI_Initialize, ELOGAPI_Terminate, ELOGAPI_OpenHandle, ELOGAPI_CloseHandle, ReadWholeLog},
      {DCAPI_Initialize, DCAPI_Terminate, DCAPI_OpenHandle, DCAPI_CloseHandle, SetWallpaper},
  };
  return kExports[static_cast<int>(family)];
}

// Where in a handle's life the faulting entry point is met.
enum class Stage { kOpen, kOperate, kClose };

struct FaultCase {
  const char* name;
  Family family;
  const wchar_t* phone;
  uint32_t library;
  const char* entry;
  Stage stage;
  uint32_t expected;  // what the open, the operation or the close answers
  // Run on the open handle before the fault is armed; its result is the scene's call.
  uint32_t (*prepare)(PHONEAPI_HANDLE handle, uint8_t* callId);
  // The operation that meets the fault (Stage::kOperate); the family's own when null.
  uint32_t (*act)(PHONEAPI_HANDLE handle, uint8_t callId);
  // The faulting entry point was to release a reply: what it did not release stays the
  // faulty library's (the library cannot know how far a faulting release got, so it does
  // not release again).
  bool replyKeptByTheLibrary;
  uint32_t faultedCalls = 1;  // how many calls the fault ends (0: every one)
};

uint32_t StatusOf(PHONEAPI_HANDLE h, uint8_t callId) {
  CCAPI_CALL_INFO info = {sizeof info};
  info.callId = callId;
  uint32_t status = 0;
  const uint32_t rc = CCAPI_GetCallStatus(h, 0, &info, &status);
  CCAPI_FreeCallInfoStruct(&info);
  return rc;
}

const FaultCase kCases[] = {
    {"DXIF request", Family::kDeviceInfo, kDxifPhone, SIM_LIB_DXIF, "DXIFAPI_SendMessage", Stage::kOperate,
     RC_UNEXPECTED_EXCEPTION, nullptr, nullptr, false},
    {"DXIF request with a block of ours", Family::kCallControl, kDxifPhone, SIM_LIB_DXIF, "DXIFAPI_SendMessage",
     Stage::kOperate, RC_UNEXPECTED_EXCEPTION, nullptr, nullptr, false},
    {"DXIF log request", Family::kEventLog, kDxifPhone, SIM_LIB_DXIF, "DXIFAPI_SendMessage", Stage::kOperate,
     RC_UNEXPECTED_EXCEPTION, nullptr, nullptr, false},
    {"DXIF device control request", Family::kDeviceControl, kDxifPhone, SIM_LIB_DXIF, "DXIFAPI_SendMessage",
     Stage::kOperate, RC_UNEXPECTED_EXCEPTION, nullptr, nullptr, false},
    {"DXIF release of a reply", Family::kDeviceInfo, kDxifPhone, SIM_LIB_DXIF, "DXIFAPI_FreeMessage",
     Stage::kOperate, RC_UNEXPECTED_EXCEPTION, nullptr, nullptr, true},
    {"DXIF link open", Family::kCallControl, kDxifPhone, SIM_LIB_DXIF, "DXIFAPI_OpenHandle", Stage::kOpen,
     RC_UNEXPECTED_EXCEPTION, nullptr, nullptr, false},
    {"DXIF callback registration", Family::kEventLog, kDxifPhone, SIM_LIB_DXIF, "DXIFAPI_RegisterNotificationIF",
     Stage::kOpen, RC_UNEXPECTED_EXCEPTION, nullptr, nullptr, false},
    {"DXIF link close", Family::kDeviceInfo, kDxifPhone, SIM_LIB_DXIF, "DXIFAPI_CloseHandle", Stage::kClose,
     RC_UNEXPECTED_EXCEPTION, nullptr, nullptr, false},
    {"Kel request", Family::kCallControl, kZ7Phone, SIM_LIB_KEL, "KelSendMessage", Stage::kOperate,
     RC_UNEXPECTED_EXCEPTION, nullptr, nullptr, false},
    // Every folder request fails; the read itself reports only the folders' emptiness.
    {"Kel log requests", Family::kEventLog, kZ7Phone, SIM_LIB_KEL, "KelSendMessage", Stage::kOperate, RC_OK, nullptr,
     nullptr, false, 0},
    {"Kel release of a reply", Family::kCallControl, kZ7Phone, SIM_LIB_KEL, "KelFreeMessage", Stage::kOperate,
     RC_UNEXPECTED_EXCEPTION, Dial, StatusOf, true},
    {"Kel connection open", Family::kEventLog, kZ7Phone, SIM_LIB_KEL, "KelOpenConnectionUsingSN", Stage::kOpen,
     RC_UNEXPECTED_EXCEPTION, nullptr, nullptr, false},
    {"Kel subscription", Family::kCallControl, kZ7Phone, SIM_LIB_KEL, "KelRegisterNotification", Stage::kOpen,
     RC_UNEXPECTED_EXCEPTION, nullptr, nullptr, false},
    {"Kel connection close", Family::kCallControl, kZ7Phone, SIM_LIB_KEL, "KelCloseConnection", Stage::kClose,
     RC_UNEXPECTED_EXCEPTION, nullptr, nullptr, false},
    {"device lookup", Family::kDeviceInfo, kDxifPhone, SIM_LIB_QEN, "QENAGetDevice", Stage::kOpen,
     RC_UNEXPECTED_EXCEPTION, nullptr, nullptr, false},
    {"device manager", Family::kCallControl, kZ7Phone, SIM_LIB_QEN, "QENAOpenDM", Stage::kOpen,
     RC_UNEXPECTED_EXCEPTION, nullptr, nullptr, false},
    // The release of the device structure is not the lookup's result: the open succeeds.
    {"device structure release", Family::kDeviceControl, kDxifPhone, SIM_LIB_QEN, "QENAFreeDeviceStructure",
     Stage::kOpen, RC_OK, nullptr, nullptr, true},
};

// The family's last Terminate on a thread of its own: its result, or 0xFFFFFFFF when it has
// not returned within ten seconds (something left counted would make it wait 30 s).
uint32_t TerminateWithinTenSeconds(Family family) {
  auto result = std::make_shared<std::atomic<uint32_t>>(0xFFFFFFFF);
  std::thread terminator([result, family] { *result = ExportsOf(family).terminate(nullptr); });
  if (!WaitUntil([&] { return *result != 0xFFFFFFFF; }, std::chrono::seconds(10))) {
    terminator.detach();
    return 0xFFFFFFFF;
  }
  terminator.join();
  return *result;
}

// Whether the journal holds a call of `entry` that the scripted fault ended.
bool FaultWasMet(const char* entry) {
  for (uint32_t i = 0, n = Sim().journal_count(); i < n; ++i) {
    SIM_JOURNAL_ENTRY e = {};
    e.size = sizeof e;
    if (Sim().journal_get(i, &e) == SIM_OK && std::string(e.entry) == entry && e.result == SIM_E_FAULTED) return true;
  }
  return false;
}

class ServiceFaultTest : public SimulatedPhoneTest {
 protected:
  // A fresh world and registry for each case, so that what a faulty release kept does
  // not carry over.
  void Reset() {
    ASSERT_EQ(SIM_OK, Sim().reset());
    LoadWorld(kTestWorld);
    ASSERT_EQ(SIM_OK, Sim().install_registry(nullptr));
  }

  void RunCase(const FaultCase& c, uint32_t action) {
    Reset();
    const FamilyExports& family = ExportsOf(c.family);
    ASSERT_EQ(RC_OK, family.initialize(PHONEAPI_INTERFACE_VERSION, nullptr));
    const SIM_FAULT fault = LibraryFault(c.library, c.entry, 0, 0, action, 0, 0, c.faultedCalls);
    PHONEAPI_HANDLE handle = nullptr;
    uint32_t media = PHONEAPI_MEDIA_ANY;
    if (c.stage == Stage::kOpen) {
      AddFault(fault);
      EXPECT_EQ(c.expected, family.open(c.phone, &media, 0, &handle));
      if (c.expected != RC_OK) {
        handle = nullptr;
        media = PHONEAPI_MEDIA_ANY;
        ASSERT_EQ(RC_OK, family.open(c.phone, &media, 0, &handle)) << "the family is not usable after the fault";
      }
    } else {
      ASSERT_EQ(RC_OK, family.open(c.phone, &media, 0, &handle));
      uint8_t callId = 0;
      if (c.prepare != nullptr) ASSERT_EQ(RC_OK, c.prepare(handle, &callId));
      AddFault(fault);
      if (c.stage == Stage::kOperate) {
        EXPECT_EQ(c.expected, c.act != nullptr ? c.act(handle, callId) : family.operate(handle));
      } else {
        EXPECT_EQ(c.expected, family.close(handle));
        EXPECT_EQ(RC_INVALID_HANDLE, family.close(handle)) << "the handle outlived its failed close";
        media = PHONEAPI_MEDIA_ANY;
        ASSERT_EQ(RC_OK, family.open(c.phone, &media, 0, &handle)) << "the family is not usable after the fault";
      }
    }
    EXPECT_TRUE(FaultWasMet(c.entry)) << "the fault was never met";
    ASSERT_EQ(SIM_OK, Sim().fault_clear());
    EXPECT_EQ(RC_OK, family.operate(handle)) << "the handle is not usable after the fault";
    EXPECT_EQ(RC_OK, family.close(handle));
    EXPECT_EQ(RC_OK, TerminateWithinTenSeconds(c.family)) << "something stayed counted in progress";
    ASSERT_EQ(SIM_OK, Sim().wait_idle(5000));
    const SIM_COUNTERS left = Counters();
    EXPECT_EQ(0u, left.initialized[SIM_LIB_QEN] + left.initialized[SIM_LIB_DXIF] + left.initialized[SIM_LIB_KEL])
        << "a library was not released: " << DescribeOutstanding(Sim());
    EXPECT_EQ(0u, left.open_managers + left.open_dxif_links + left.open_kel_connections + left.dxif_interfaces +
                      left.kel_interfaces + left.kel_subscriptions)
        << DescribeOutstanding(Sim());
    const uint32_t replies = left.outstanding_payloads + left.outstanding_blocks + left.outstanding_strings;
    if (c.replyKeptByTheLibrary) EXPECT_NE(0u, replies) << "the faulting release was not the one met";
    else EXPECT_EQ(0u, replies) << DescribeOutstanding(Sim());
    EXPECT_EQ(0u, left.bad_frees + left.double_frees) << DescribeOutstanding(Sim());
  }
};

TEST_F(ServiceFaultTest, EveryKindOfEntryPointThatFaultsOrThrows) {
  for (const FaultCase& c : kCases) {
    for (uint32_t action : {SIM_FAULT_ACCESS_VIOLATION, SIM_FAULT_THROW}) {
      SCOPED_TRACE(std::string(c.name) + (action == SIM_FAULT_THROW ? ", throws" : ", faults"));
      RunCase(c, action);
    }
  }
  Reset();  // what the faulty releases kept goes with the world
}

}  // namespace
}  // namespace phonetest
