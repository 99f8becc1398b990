// The built library as a client sees it: loaded with LoadLibrary, every export found by
// name and by ordinal, and each handle-taking export refusing handles it never issued.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "phoneapi.h"

namespace {

// Each test gets its own LoadLibrary reference through the Exports fixture and reaches the DLL by
// GetProcAddress, casting what it finds to the type phoneapi.h declares, so calls go through the
// export table and not the import library. The kExports table drives only the name and ordinal
// check; the other tests spell out the exports they call. Windows counts references to a loaded
// module, so if something else in the process holds the DLL, its global state carries over between
// tests. A test that calls an Initialize therefore has to balance it with a Terminate.
struct Export {
  const char* name;
  WORD ordinal;
};

// The ordinals form four unbroken blocks: 10 to 25, 50 to 56, 80 to 91 and 110 to 119. A client
// linked by ordinal binds to the number alone, so an existing pair must keep its number. An export
// added at the edge of a block also has to leave the list of unused ordinals in the first test.
const Export kExports[] = {
    {"DIAPI_Initialize", 10}, {"DIAPI_Terminate", 11}, {"DIAPI_GetAPIVersion", 12},
    {"DIAPI_OpenHandle", 13}, {"DIAPI_CloseHandle", 14}, {"DIAPI_GetDeviceInfo", 15},
    {"DIAPI_FreeDeviceInfo", 16}, {"DIAPI_GetPlatformInfo", 17}, {"DIAPI_FreePlatformInfo", 18},
    {"DIAPI_GetBatteryInfo", 19}, {"DIAPI_GetNetworkLevel", 20}, {"DIAPI_GetOperatorInfo", 21},
    {"DIAPI_FreeOperatorInfo", 22}, {"DIAPI_RegisterNotifyIF", 23}, {"DllRegisterServer", 24},
    {"DllUnregisterServer", 25}, {"DCAPI_Initialize", 50}, {"DCAPI_Terminate", 51},
    {"DCAPI_GetAPIVersion", 52}, {"DCAPI_OpenHandle", 53}, {"DCAPI_CloseHandle", 54},
    {"DCAPI_SetWallpaper", 55}, {"DCAPI_SetRingingtone", 56}, {"CCAPI_Initialize", 80},
    {"CCAPI_Terminate", 81}, {"CCAPI_GetAPIVersion", 82}, {"CCAPI_OpenHandle", 83},
    {"CCAPI_CloseHandle", 84}, {"CCAPI_CreateCall", 85}, {"CCAPI_AnswerCall", 86},
    {"CCAPI_ReleaseCall", 87}, {"CCAPI_ControlCall", 88}, {"CCAPI_GetCallStatus", 89},
    {"CCAPI_FreeCallInfoStruct", 90}, {"CCAPI_RegisterNotifyIF", 91}, {"ELOGAPI_Initialize", 110},
    {"ELOGAPI_Terminate", 111}, {"ELOGAPI_GetAPIVersion", 112}, {"ELOGAPI_OpenHandle", 113},
    {"ELOGAPI_CloseHandle", 114}, {"ELOGAPI_ReadBegin", 115}, {"ELOGAPI_ReadNext", 116},
    {"ELOGAPI_ReadEnd", 117}, {"ELOGAPI_FreeLogItem", 118}, {"ELOGAPI_RegisterNotifyIF", 119},
};

// unique_ptr does not call its deleter on null, so a failed load never reaches FreeLibrary.
struct LibraryDeleter {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryDeleter>;

class Exports : public testing::Test {
 protected:
  void SetUp() override {
    library_.reset(::LoadLibraryW(L"PhoneAPI64.dll"));
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use library_
    // without checking it.
    ASSERT_NE(library_, nullptr) << "error " << ::GetLastError();
  }
  FARPROC ByName(const char* name) { return ::GetProcAddress(library_.get(), name); }
  // MAKEINTRESOURCEA puts the ordinal in the low word of an otherwise zero pointer, which is how
  // GetProcAddress tells a number from a name.
  FARPROC ByOrdinal(WORD ordinal) { return ::GetProcAddress(library_.get(), MAKEINTRESOURCEA(ordinal)); }
  template <class F>
  F Get(const char* name) {
    // The cast checks nothing, so F must be the header's own type for that export. The name must
    // exist as well: a missing one yields null, and the callers call the result directly.
    return reinterpret_cast<F>(ByName(name));
  }

  // Function pointers taken from the library are good only while this reference is held, so they
  // must not outlive the test.
  Library library_;
};

TEST_F(Exports, EveryNameAndOrdinalFindsTheSameFunction) {
  for (const Export& e : kExports) {
    SCOPED_TRACE(e.name);
    FARPROC byName = ByName(e.name);
    // Needed beside the comparison below, since two failed lookups are both null and would compare
    // equal.
    EXPECT_NE(byName, nullptr);
    EXPECT_EQ(ByOrdinal(e.ordinal), byName);
  }
  // Apart from 1, these are the numbers just outside each block, such as 9 and 26 around 10 to 25,
  // so an export that slips past the edge of its block is caught.
  for (WORD unused : {1, 9, 26, 49, 57, 79, 92, 109, 120}) EXPECT_EQ(ByOrdinal(unused), nullptr) << unused;
}

TEST_F(Exports, TheFourVersionNamesAreOneFunctionThatStoresTen) {
  FARPROC shared = ByName("DIAPI_GetAPIVersion");
  for (const char* name : {"CCAPI_GetAPIVersion", "ELOGAPI_GetAPIVersion", "DCAPI_GetAPIVersion"}) {
    EXPECT_EQ(ByName(name), shared) << name;
  }
  auto getVersion = reinterpret_cast<decltype(&DIAPI_GetAPIVersion)>(shared);
  uint32_t version = 0;
  EXPECT_EQ(getVersion(&version), RC_OK);
  EXPECT_EQ(version, 10u);
  EXPECT_EQ(getVersion(nullptr), RC_INVALID_POINTER);
}

TEST_F(Exports, LifecycleThroughTheLibrary) {
  auto initialize = Get<decltype(&CCAPI_Initialize)>("CCAPI_Initialize");
  auto terminate = Get<decltype(&CCAPI_Terminate)>("CCAPI_Terminate");
  auto initializeDevice = Get<decltype(&DCAPI_Initialize)>("DCAPI_Initialize");
  // Left uninitialized because only its address is passed: any non-null reserved pointer has to be
  // refused.
  int reserved;
  EXPECT_EQ(initialize(9, nullptr), RC_VERSION_NOT_SUPPORTED);
  EXPECT_EQ(initialize(0, &reserved), RC_INVALID_PARAMETER);
  // The same arguments get a different code from each family, and DCAPI accepts version 5 while
  // CCAPI refuses 9, so one family's checks cannot stand in for the other's.
  EXPECT_EQ(initializeDevice(0, &reserved), RC_INVALID_POINTER);
  EXPECT_EQ(initializeDevice(5, nullptr), RC_OK);
  EXPECT_EQ(Get<decltype(&DCAPI_Terminate)>("DCAPI_Terminate")(nullptr), RC_OK);
  EXPECT_EQ(initialize(10, nullptr), RC_OK);
  EXPECT_EQ(terminate(&reserved), RC_INVALID_POINTER);
  EXPECT_EQ(terminate(nullptr), RC_OK);
  EXPECT_EQ(terminate(nullptr), RC_OK);  // without a client left: closes whatever is open
}

// Handles the library never issued: null, the address of client memory, and the address
// of a function. Every handle-taking export answers RC_INVALID_HANDLE, whatever else its
// arguments hold.
TEST_F(Exports, HandleTakingExportsRefuseValuesTheyNeverIssued) {
  uint64_t clientMemory[16] = {};
  // The second value points at 128 readable zero bytes and the third at code, so being a readable
  // address is not enough to pass as a handle.
  void* notIssued[] = {nullptr, clientMemory, reinterpret_cast<void*>(&::Sleep)};
  uint32_t out = 0;
  uint8_t callId = 0;
  for (void* h : notIssued) {
    SCOPED_TRACE(testing::Message() << "handle " << h);
    EXPECT_EQ(Get<decltype(&DIAPI_CloseHandle)>("DIAPI_CloseHandle")(h), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&DIAPI_GetDeviceInfo)>("DIAPI_GetDeviceInfo")(h, 1, nullptr), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&DIAPI_GetPlatformInfo)>("DIAPI_GetPlatformInfo")(h, 0, nullptr), RC_INVALID_HANDLE);
    // One variable serves as both outputs, since only the return code is checked.
    EXPECT_EQ(Get<decltype(&DIAPI_GetBatteryInfo)>("DIAPI_GetBatteryInfo")(h, 0, &out, &out), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&DIAPI_GetNetworkLevel)>("DIAPI_GetNetworkLevel")(h, 0, &out), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&DIAPI_GetOperatorInfo)>("DIAPI_GetOperatorInfo")(h, 0, nullptr), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&DIAPI_RegisterNotifyIF)>("DIAPI_RegisterNotifyIF")(h, 0x30, 8, nullptr),
              RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&CCAPI_CloseHandle)>("CCAPI_CloseHandle")(h), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&CCAPI_CreateCall)>("CCAPI_CreateCall")(h, 1, 0, nullptr, &callId, &out),
              RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&CCAPI_AnswerCall)>("CCAPI_AnswerCall")(h, 0, 0, &out), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&CCAPI_ReleaseCall)>("CCAPI_ReleaseCall")(h, 0, 1, nullptr), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&CCAPI_ControlCall)>("CCAPI_ControlCall")(h, 0, 1, 0, &out), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&CCAPI_GetCallStatus)>("CCAPI_GetCallStatus")(h, 0, nullptr, &out), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&CCAPI_RegisterNotifyIF)>("CCAPI_RegisterNotifyIF")(h, 0x10, nullptr), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&ELOGAPI_CloseHandle)>("ELOGAPI_CloseHandle")(h), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&ELOGAPI_ReadBegin)>("ELOGAPI_ReadBegin")(h, 1, nullptr), RC_INVALID_HANDLE);
    // ReadBegin was just refused, yet ReadNext and ReadEnd must still report the bad handle and
    // not a missing ReadBegin.
    EXPECT_EQ(Get<decltype(&ELOGAPI_ReadNext)>("ELOGAPI_ReadNext")(h, 0, nullptr), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&ELOGAPI_ReadEnd)>("ELOGAPI_ReadEnd")(h), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&ELOGAPI_RegisterNotifyIF)>("ELOGAPI_RegisterNotifyIF")(h, 0x10, nullptr),
              RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&DCAPI_CloseHandle)>("DCAPI_CloseHandle")(h), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&DCAPI_SetWallpaper)>("DCAPI_SetWallpaper")(h, 0, L""), RC_INVALID_HANDLE);
    EXPECT_EQ(Get<decltype(&DCAPI_SetRingingtone)>("DCAPI_SetRingingtone")(h, 0, 9, nullptr), RC_INVALID_HANDLE);
  }
}

// Free functions need neither a handle nor Initialize.
TEST_F(Exports, FreeFunctionsRefuseNullAndWorkUninitialized) {
  // Unlike C's free, these treat null as an error.
  EXPECT_EQ(Get<decltype(&DIAPI_FreeDeviceInfo)>("DIAPI_FreeDeviceInfo")(nullptr), RC_INVALID_POINTER);
  EXPECT_EQ(Get<decltype(&DIAPI_FreePlatformInfo)>("DIAPI_FreePlatformInfo")(nullptr), RC_INVALID_POINTER);
  EXPECT_EQ(Get<decltype(&DIAPI_FreeOperatorInfo)>("DIAPI_FreeOperatorInfo")(nullptr), RC_INVALID_POINTER);
  EXPECT_EQ(Get<decltype(&CCAPI_FreeCallInfoStruct)>("CCAPI_FreeCallInfoStruct")(nullptr), RC_INVALID_POINTER);
  EXPECT_EQ(Get<decltype(&ELOGAPI_FreeLogItem)>("ELOGAPI_FreeLogItem")(nullptr), RC_INVALID_POINTER);
  // The struct lives on the test's stack, so the free function must not release the struct itself.
  // It takes size from 16 to 0, which marks the struct as already freed.
  DIAPI_PLATFORM_INFO platform{16, 1, 2, 3};
  EXPECT_EQ(Get<decltype(&DIAPI_FreePlatformInfo)>("DIAPI_FreePlatformInfo")(&platform), RC_OK);
  EXPECT_EQ(platform.size, 0u);
}

}  // namespace
