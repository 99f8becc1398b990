#pragma once
// The one fixture of the client tests of a family of exports, over the simulated phones
// (simulated_phone_test.h): the family initialized before each test; after it, the test's
// handle (handle_) and every other handle the test opened through the fixture and did not
// close closed, the family terminated, and the shared fixture's clean end checked last.
//
// Typical usage:
//   class DeviceInfoTest : public FamilyTest {
//    protected:
//     DeviceInfoTest() : FamilyTest(kDeviceInfoFamily, {kDxifPhone, nullptr, 4}) {}   // opens handle_
//   };
//   TEST_F(DeviceInfoTest, ...) { ... DIAPI_GetNetworkLevel(handle_, 0, &level) ... Open(kZ7Phone) ... }
//
// A test that closes handle_ itself sets it to null; one that ends the family itself (its
// last Terminate) says so with Terminated().
//
// A fixture that checks what the family's end leaves behind calls EndFamily itself in its
// own TearDown, then the shared fixture's.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "phoneapi.h"
#include "simulated_phone_test.h"

namespace phonetest {

// The exports of one family that every test of it calls.
struct FamilyExports {
  const char* name;
  uint32_t version;
  uint32_t (*initialize)(uint32_t version, void* reserved);
  uint32_t (*terminate)(void* reserved);
  uint32_t (*open)(const wchar_t* serialNumber, uint32_t* media, int32_t reserved, PHONEAPI_HANDLE* handle);
  uint32_t (*close)(PHONEAPI_HANDLE handle);
};

inline const FamilyExports kDeviceInfoFamily = {"DIAPI", DIAPI_INTERFACE_VERSION, &DIAPI_Initialize,
                                                &DIAPI_Terminate, &DIAPI_OpenHandle, &DIAPI_CloseHandle};
inline const FamilyExports kCallControlFamily = {"CCAPI", CCAPI_INTERFACE_VERSION, &CCAPI_Initialize,
                                                 &CCAPI_Terminate, &CCAPI_OpenHandle, &CCAPI_CloseHandle};
inline const FamilyExports kEventLogFamily = {"ELOGAPI", ELOGAPI_INTERFACE_VERSION, &ELOGAPI_Initialize,
                                              &ELOGAPI_Terminate, &ELOGAPI_OpenHandle, &ELOGAPI_CloseHandle};
inline const FamilyExports kDeviceControlFamily = {"DCAPI", DCAPI_INTERFACE_VERSION, &DCAPI_Initialize,
                                                   &DCAPI_Terminate, &DCAPI_OpenHandle, &DCAPI_CloseHandle};

// The phone on which a fixture opens the test's handle before each test: its serial number,
// phones of the test's own added to the test world first (null: none), and the media the
// open must choose (0: any). The journal is cleared after the open.
struct TestPhone {
  const wchar_t* serial = nullptr;
  const char* addedWorld = nullptr;
  uint32_t media = 0;
};

class FamilyTest : public SimulatedPhoneTest {
 protected:
  explicit FamilyTest(const FamilyExports& family, TestPhone phone = {}) : family_(family), phone_(phone) {}

  void SetUp() override {
    SimulatedPhoneTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(RC_OK, family_.initialize(family_.version, nullptr)) << family_.name;
    initialized_ = true;
    if (phone_.addedWorld != nullptr) AddPhones(phone_.addedWorld);
    if (phone_.serial == nullptr || HasFatalFailure()) return;
    uint32_t media = 0;
    OpenTestHandle(phone_.serial, &media);
    if (phone_.media != 0) EXPECT_EQ(phone_.media, media) << "the media of the phone's connection is written back";
    Sim().journal_clear();
  }

  // Adds the phones of `world` to the test world.
  static void AddPhones(const char* world) { ASSERT_EQ(SIM_OK, Sim().load_world_text(world)) << Sim().last_error(); }

  void TearDown() override {
    EndFamily();
    SimulatedPhoneTest::TearDown();
  }

  // Opens the test's handle, handle_, on the phone `serial` with any media (the media
  // chosen in `chosenMedia` when given); a failure fails the test.
  void OpenTestHandle(const wchar_t* serial, uint32_t* chosenMedia = nullptr) {
    uint32_t media = PHONEAPI_MEDIA_ANY;
    const uint32_t rc = family_.open(serial, &media, 0, &handle_);
    ASSERT_EQ(RC_OK, rc) << family_.name << "_OpenHandle gave 0x" << std::hex << rc;
    if (chosenMedia != nullptr) *chosenMedia = media;
  }

  // Opens another handle of the family on the phone `serial` with any media (the media
  // chosen in `chosenMedia` when given); a failure fails the test. The fixture closes it at
  // the end unless the test closes it with Close.
  PHONEAPI_HANDLE Open(const wchar_t* serial, uint32_t* chosenMedia = nullptr) {
    uint32_t media = PHONEAPI_MEDIA_ANY;
    PHONEAPI_HANDLE handle = nullptr;
    const uint32_t rc = family_.open(serial, &media, 0, &handle);
    EXPECT_EQ(RC_OK, rc) << family_.name << "_OpenHandle gave 0x" << std::hex << rc;
    if (chosenMedia != nullptr) *chosenMedia = media;
    if (handle != nullptr) handles_.push_back(handle);
    return handle;
  }

  // Closes a handle the fixture opened; its close must succeed.
  void Close(PHONEAPI_HANDLE handle) {
    EXPECT_EQ(RC_OK, family_.close(handle)) << family_.name << "_CloseHandle";
    Forget(handle);
  }

  // A handle the test closed (or the family's last Terminate did) in its own way.
  void Forget(PHONEAPI_HANDLE handle) {
    if (handle_ == handle) handle_ = nullptr;
    for (PHONEAPI_HANDLE& h : handles_) {
      if (h == handle) h = nullptr;
    }
  }

  // The test ended the family itself (its last Terminate): nothing is left to end.
  void Terminated() {
    handle_ = nullptr;
    handles_.clear();
    initialized_ = false;
  }

  // Closes every handle still open and terminates the family, once.
  void EndFamily() {
    if (handle_ != nullptr) Close(handle_);
    for (PHONEAPI_HANDLE handle : handles_) {
      if (handle != nullptr) EXPECT_EQ(RC_OK, family_.close(handle)) << family_.name << "_CloseHandle";
    }
    handles_.clear();
    if (initialized_) EXPECT_EQ(RC_OK, family_.terminate(nullptr)) << family_.name << "_Terminate";
    initialized_ = false;
  }

  const FamilyExports& family_;
  PHONEAPI_HANDLE handle_ = nullptr;  // the test's handle

 private:
  const TestPhone phone_;
  std::vector<PHONEAPI_HANDLE> handles_;
  bool initialized_ = false;
};

}  // namespace phonetest
