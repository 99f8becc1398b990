/*
 * Loads the three service DLLs, binds their entry points to typed function pointers and gives
 * tests a fixture with one DXIF phone and one Z7 phone. Services does the loading and binding
 * while the fixture object is constructed, and SetUp then checks that all three modules are there.
 * Tests call through svc and steer the simulated phones through sim. Each library must be
 * initialized before a link is opened, and the link closed before the library is terminated; the
 * Open and Close helpers keep that order.
 */
#pragma once
// Drives the simulated service DLLs as the library does: loaded by full path from
// bin/sim/, entry points looked up by name. The world is reset before every test.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../sim/include/simphone_loader.h"
#include "sim_fixture.h"
#include "../../sim/world/callback_interfaces.h"
#include "../../sim/world/wire_records.h"

namespace simtest {

using namespace simphone;

// One loaded service DLL; released when the object goes.
class ServiceModule {
 public:
  // A failed load does not throw; it leaves a null module, which the bool conversion reports.
  explicit ServiceModule(const std::string& path) : module_(LoadLibraryA(path.c_str())) {}
  // Copying is ruled out because two owners would free the same module twice.
  ServiceModule(const ServiceModule&) = delete;
  ServiceModule& operator=(const ServiceModule&) = delete;
  ~ServiceModule() {
    if (module_) FreeLibrary(module_);
  }
  explicit operator bool() const { return module_ != nullptr; }
  bool Has(const char* name) const { return GetProcAddress(module_, name) != nullptr; }
  // The entry point as a function of the given type; null when missing.
  template <class F>
  F Entry(const char* name) const {
    // The step through void* avoids compiler warnings about casting between unrelated function
    // types. The pointer is valid only while this module stays loaded.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

// Closes a kernel handle (thread, event) when the object goes.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE h) : handle_(h) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    // Closing a thread handle does not stop the thread, so a test must wait for it before the
    // locals it uses go out of scope.
    if (handle_) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

using phonetest::SimFolder;

using InitializeFn = uint32_t (*)(uint32_t, uintptr_t);
using TerminateFn = uint32_t (*)(uintptr_t);
using OpenDMFn = uint32_t (*)(void**);
using CloseDMFn = uint32_t (*)(void*);
using GetDeviceFn = uint32_t (*)(void*, const wchar_t*, void*);
using FreeDeviceFn = uint32_t (*)(uint32_t, void*);
using GetDeviceInfoFn = uint32_t (*)(void*, const wchar_t*, uint32_t, void*);
using FreeDeviceInfoFn = uint32_t (*)(uint32_t, void*);
using OpenFn = uint32_t (*)(const wchar_t*, uint32_t*, void**);
using CloseFn = uint32_t (*)(void*);
using DxifSendFn = uint32_t (*)(void*, void*, uint32_t);
using DxifFreeFn = uint32_t (*)(void*, void*);
using DxifRegisterFn = uint32_t (*)(void*, uint32_t, IDXIFAPINotification*);
using KelRegisterIFFn = uint32_t (*)(void*, uint32_t, IKelNotify*);
using KelSubscribeFn = uint32_t (*)(void*, uint32_t, uint32_t);
using KelSendFn = uint32_t (*)(void*, uint32_t, void*);

// The entry points of the three libraries, as the library under test binds them.
struct Services {
  // The modules must stay declared above the function pointers: members are initialized in
  // declaration order, and each pointer is looked up in its module. A missing entry point leaves a
  // null pointer, which shows only when it is called.
  ServiceModule qen{SimFolder() + "QenAPI64.dll"};
  ServiceModule dxif{SimFolder() + "TDMY_DXIFAPI.dll"};
  ServiceModule kel{SimFolder() + "KelAPI64.dll"};

  InitializeFn qenInitialize = qen.Entry<InitializeFn>("OVMAPI_Initialize");
  TerminateFn qenTerminate = qen.Entry<TerminateFn>("OVMAPI_Terminate");
  OpenDMFn openDM = qen.Entry<OpenDMFn>("QENAOpenDM");
  CloseDMFn closeDM = qen.Entry<CloseDMFn>("QENACloseDM");
  GetDeviceFn getDevice = qen.Entry<GetDeviceFn>("QENAGetDevice");
  FreeDeviceFn freeDevice = qen.Entry<FreeDeviceFn>("QENAFreeDeviceStructure");
  GetDeviceInfoFn getDeviceInfo = qen.Entry<GetDeviceInfoFn>("QENAGetDeviceInfo");
  FreeDeviceInfoFn freeDeviceInfo = qen.Entry<FreeDeviceInfoFn>("QENAFreeDeviceInfoStructure");

  InitializeFn dxifInitialize = dxif.Entry<InitializeFn>("DXIFAPI_Initialize");
  TerminateFn dxifTerminate = dxif.Entry<TerminateFn>("DXIFAPI_Terminate");
  OpenFn dxifOpen = dxif.Entry<OpenFn>("DXIFAPI_OpenHandle");
  CloseFn dxifClose = dxif.Entry<CloseFn>("DXIFAPI_CloseHandle");
  DxifSendFn dxifSend = dxif.Entry<DxifSendFn>("DXIFAPI_SendMessage");
  DxifFreeFn dxifFree = dxif.Entry<DxifFreeFn>("DXIFAPI_FreeMessage");
  DxifRegisterFn dxifRegister = dxif.Entry<DxifRegisterFn>("DXIFAPI_RegisterNotificationIF");

  InitializeFn kelInitialize = kel.Entry<InitializeFn>("KelAPI_Initialize");
  TerminateFn kelTerminate = kel.Entry<TerminateFn>("KelAPI_Terminate");
  OpenFn kelOpen = kel.Entry<OpenFn>("KelOpenConnectionUsingSN");
  CloseFn kelClose = kel.Entry<CloseFn>("KelCloseConnection");
  KelRegisterIFFn kelRegisterIF = kel.Entry<KelRegisterIFFn>("KelRegisterNotificationIF");
  KelSubscribeFn kelSubscribe = kel.Entry<KelSubscribeFn>("KelRegisterNotification");
  KelSendFn kelSend = kel.Entry<KelSendFn>("KelSendMessage");
  // Has the signature of the send, since the Kel free also takes the message id next to the
  // record. The DXIF free takes only the link and the record.
  KelSendFn kelFree = kel.Entry<KelSendFn>("KelFreeMessage");
};

// The serials must match the phone sections of kTestWorld; the wide forms are for the open calls,
// the narrow ones for the simulator's own functions.
constexpr const char* kDxifSerial = "351000000000001";
constexpr const wchar_t* kDxifSerialW = L"351000000000001";
constexpr const char* kZ7Serial = "440000000000007";
constexpr const wchar_t* kZ7SerialW = L"440000000000007";

// A small world: one DXIF phone and one Z7 phone.
constexpr const char* kTestWorld = R"(
[phone 351000000000001]
platform = 0x2000020
device.text1 = T1
device.text2 = <null>
device.text3 = T3
device.text4 = T4
connection = media=4 value1=7 value2=9 text1="USB" text2="COM4"
info.text1 = I1
info.text2 = I2
info.text3 = <null>
info.value1 = 11
info.value2 = 12
property.WKS_BkMkSupported = 1
property.PB_Sync = 16
di.text1 = Model T
di.address = 00:1A:2B:3C:4D:5E
di.text3 = Version 3
di.text4 = Serial 4
di.platform = 3,1,5
battery = 82,1
network = 4
operator = 262,1,7,Alvanet

[phone 440000000000007]
platform = 0x1000001
connection = media=2 text1="Serial"
property.Generation = 3
)";

class SimTest : public phonetest::SimPhoneFixture {
 protected:
  SimTest() : SimPhoneFixture({kTestWorld, false, false}) {}

  void SetUp() override {
    SimPhoneFixture::SetUp();
    ASSERT_TRUE(svc.qen && svc.dxif && svc.kel);
  }

  using SimPhoneFixture::AddFault;
  // Takes count before code and value, while LibraryFault takes it last. A call ending in 1,
  // SIM_OK, 0x10C means once, with code SIM_OK and value 0x10C. A count of 0 keeps the fault until
  // it is cleared.
  void AddFault(uint32_t library, const char* entry, uint32_t message, uint32_t selector, uint32_t action,
                uint32_t count, uint32_t code, uint32_t value) {
    AddFault(phonetest::LibraryFault(library, entry, message, selector, action, code, value, count));
  }

  // Opens an initialized DXIF link to the test phone.
  void* OpenDxif() {
    // These checks are EXPECT because ASSERT cannot be used in a function that returns a value;
    // after a failed open the caller gets null.
    EXPECT_EQ(svc.dxifInitialize(10, 0), SIM_OK);
    uint32_t media = 4;
    void* link = nullptr;
    EXPECT_EQ(svc.dxifOpen(kDxifSerialW, &media, &link), SIM_OK);
    return link;
  }
  void CloseDxif(void* link) {
    EXPECT_EQ(svc.dxifClose(link), SIM_OK);
    EXPECT_EQ(svc.dxifTerminate(0), SIM_OK);
  }
  void* OpenKel() {
    EXPECT_EQ(svc.kelInitialize(10, 0), SIM_OK);
    // The media value goes in and out: 1 is asked for, and the open writes back 2, the media of
    // this phone's connection in kTestWorld.
    uint32_t media = 1;
    void* conn = nullptr;
    EXPECT_EQ(svc.kelOpen(kZ7SerialW, &media, &conn), SIM_OK);
    EXPECT_EQ(media, 2u);
    return conn;
  }
  void CloseKel(void* conn) {
    EXPECT_EQ(svc.kelClose(conn), SIM_OK);
    EXPECT_EQ(svc.kelTerminate(0), SIM_OK);
  }
  SimPhone& sim = phonetest::Sim();
  Services svc;
};

// Turns null into the text <null>, so that a missing string fails a comparison instead of crashing
// the test.
inline std::wstring W(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(L"<null>"); }

// A zero-filled heap block, as callers attach them to requests.
template <class T>
T* HeapZero() {
  // Uses the process heap because the free calls release such blocks themselves. No constructor
  // runs, so T must be a plain record for which all zeros is a valid start.
  return static_cast<T*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(T)));
}

}  // namespace simtest
