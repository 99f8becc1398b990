// What the DLL as a whole answers when memory runs out where no single handler decides:
// an open whose every allocation fails in turn (the lookup's texts, the handler and its
// parts, its worker, the binding's watcher), the family's close-all, and self-registration.
// Each answers the code its contract names and leaves nothing open or handed out.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "failing_allocations.h"
#include "simulated_phone_test.h"

namespace phonetest {
namespace {

struct FamilyOnPhone {
  const char* name;
  const wchar_t* phone;
  uint32_t (*initialize)(uint32_t version, void* reserved);
  uint32_t (*terminate)(void* reserved);
  uint32_t (*open)(const wchar_t* serialNumber, uint32_t* media, int32_t reserved, PHONEAPI_HANDLE* handle);
  uint32_t (*close)(PHONEAPI_HANDLE handle);
  // Device control's open stores null in the handle variable before anything can fail.
  bool storesNullFirst;
};

const FamilyOnPhone kOpens[] = {
    {"DIAPI on DX100", kDxifPhone, DIAPI_Initialize, DIAPI_Terminate, DIAPI_OpenHandle, DIAPI_CloseHandle, false},
    {"CCAPI on DX100", kDxifPhone, CCAPI_Initialize, CCAPI_Terminate, CCAPI_OpenHandle, CCAPI_CloseHandle, false},
    {"CCAPI on Z7100", kZ7Phone, CCAPI_Initialize, CCAPI_Terminate, CCAPI_OpenHandle, CCAPI_CloseHandle, false},
    {"ELOGAPI on DX100", kDxifPhone, ELOGAPI_Initialize, ELOGAPI_Terminate, ELOGAPI_OpenHandle, ELOGAPI_CloseHandle,
     false},
    {"ELOGAPI on Z7100", kZ7Phone, ELOGAPI_Initialize, ELOGAPI_Terminate, ELOGAPI_OpenHandle, ELOGAPI_CloseHandle,
     false},
    {"DCAPI on DX100", kDxifPhone, DCAPI_Initialize, DCAPI_Terminate, DCAPI_OpenHandle, DCAPI_CloseHandle, true},
};

PHONEAPI_HANDLE const kUntouched = reinterpret_cast<PHONEAPI_HANDLE>(uintptr_t{0x5A5A5A5A});

class AllocationFailureTest : public SimulatedPhoneTest {
 protected:
  // Nothing of the phone open, registered or handed out, no library initialized.
  void ExpectNothingOpen() const {
    ASSERT_EQ(SIM_OK, Sim().wait_idle(5000));
    SIM_COUNTERS c = Counters();
    EXPECT_EQ(0u, c.open_managers + c.open_dxif_links + c.open_kel_connections) << DescribeOutstanding(Sim());
    EXPECT_EQ(0u, c.dxif_interfaces + c.kel_interfaces + c.kel_subscriptions) << DescribeOutstanding(Sim());
    EXPECT_EQ(0u, Sim().outstanding()) << DescribeOutstanding(Sim());
    EXPECT_EQ(0u, c.initialized[SIM_LIB_QEN] + c.initialized[SIM_LIB_DXIF] + c.initialized[SIM_LIB_KEL])
        << DescribeOutstanding(Sim());
  }

  FailingAllocationsOfTest failing_;
};

// Each allocation an open makes on the client's thread, failed in turn. A text of the
// lookup that cannot be copied, and a handler that cannot be built (its own memory or its
// parts'), fail the open with 0x80100010; a worker or a watcher that cannot be started
// does not fail it (the handle then opens without notifications, or without answering
// unload requests). Either way nothing is left open, and an open handle closes.
TEST_F(AllocationFailureTest, EveryAllocationOfAnOpenFailedInTurn) {
  for (const FamilyOnPhone& f : kOpens) {
    ASSERT_EQ(RC_OK, f.initialize(PHONEAPI_INTERFACE_VERSION, nullptr)) << f.name;
    for (Allocation kind : {Allocation::kObject, Allocation::kSystemString, Allocation::kHeapBlock}) {
      SCOPED_TRACE(std::string(f.name) + ", allocation kind " + std::to_string(static_cast<int>(kind)));
      // The allocations of one open, counted on an open after a first one (whatever a
      // first open of the process sets up once is not made again).
      int allocations = 0;
      for (int round = 0; round < 2; ++round) {
        failing_->Count(kind, {0, kThisThread});
        uint32_t media = PHONEAPI_MEDIA_ANY;
        PHONEAPI_HANDLE handle = nullptr;
        ASSERT_EQ(RC_OK, f.open(f.phone, &media, 0, &handle));
        allocations = failing_->Seen();
        failing_->Clear();
        ASSERT_EQ(RC_OK, f.close(handle));
      }
      if (kind == Allocation::kObject) EXPECT_GT(allocations, 0) << "the handler is allocated";
      int refused = 0;
      for (int nth = 1; nth <= allocations; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
        uint32_t media = PHONEAPI_MEDIA_ANY;
        PHONEAPI_HANDLE handle = kUntouched;
        failing_->FailNth(kind, nth, {0, kThisThread});
        const uint32_t rc = f.open(f.phone, &media, 0, &handle);
        EXPECT_EQ(1, failing_->Failed());
        failing_->Clear();
        if (rc == RC_OK) {
          EXPECT_NE(Allocation::kSystemString, kind) << "every text of the lookup is needed";
          EXPECT_EQ(RC_OK, f.close(handle));
        } else {
          ++refused;
          EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, rc) << std::hex << "got 0x" << rc;
          EXPECT_EQ(f.storesNullFirst ? nullptr : kUntouched, handle) << "no handle handed out";
        }
        ExpectNothingOpen();
      }
      if (kind == Allocation::kObject) {
        uint32_t media = PHONEAPI_MEDIA_ANY;
        PHONEAPI_HANDLE handle = kUntouched;
        failing_->FailNth(kind, 1, {0, kThisThread});
        EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, f.open(f.phone, &media, 0, &handle)) << "the handler's own memory";
        failing_->Clear();
      }
      if (kind == Allocation::kSystemString) EXPECT_EQ(allocations, refused);
    }
    ASSERT_EQ(RC_OK, f.terminate(nullptr));
  }
}

// A close-all that cannot list the family's handles swallows the failure: the last
// Terminate returns 0 and the handles stay open and usable, to be closed by the client.
TEST_F(AllocationFailureTest, ACloseAllThatCannotListTheHandlesSwallowsIt) {
  ASSERT_EQ(RC_OK, CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr));
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE handle = nullptr;
  ASSERT_EQ(RC_OK, CCAPI_OpenHandle(kDxifPhone, &media, 0, &handle));
  failing_->FailNth(Allocation::kObject, 1, {0, kThisThread});
  EXPECT_EQ(RC_OK, CCAPI_Terminate(nullptr));
  EXPECT_EQ(1, failing_->Failed());
  failing_->Clear();
  CCAPI_CALL_INFO info = {sizeof info};
  info.callId = 1;
  uint32_t status = 0;
  EXPECT_EQ(RC_OK, CCAPI_GetCallStatus(handle, 0, &info, &status)) << "the handle still works";
  EXPECT_EQ(RC_OK, CCAPI_CloseHandle(handle));
  ExpectNothingOpen();
}

// DllRegisterServer whose path buffer cannot be allocated reports E_OUTOFMEMORY and
// writes nothing.
TEST_F(AllocationFailureTest, RegistrationWithoutMemoryReportsItAndWritesNothing) {
  ASSERT_EQ(0, DllUnregisterServer());
  failing_->FailNth(Allocation::kObject, 1, {0, kThisThread});
  EXPECT_EQ(E_OUTOFMEMORY, DllRegisterServer());
  EXPECT_EQ(1, failing_->Failed());
  failing_->Clear();
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tandemy\\API\\", 0, KEY_READ, &key));
  for (const wchar_t* name : {L"DIAPI64", L"DCAPI64", L"ELOGAPI64", L"CCAPI64"}) {
    EXPECT_NE(ERROR_SUCCESS, ::RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr)) << "value written";
  }
  ::RegCloseKey(key);
}

}  // namespace
}  // namespace phonetest
