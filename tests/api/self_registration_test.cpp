// Self-registration as installers and tools see it: the built PhoneAPI64.dll loaded as a
// client loads it, its two registration exports called, the registry read back from code
// and with Wine's own reg.exe, and regsvr32.exe driving the same exports; a registry that
// refuses a call (the DLL's registry imports made to fail, or a key the user may only
// read) is reported as that call's HRESULT, and regsvr32 says it failed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "base/win_handles.h"
#include "binding/configuration_key.h"
#include "failing_registry.h"

namespace phoneapi {
namespace {

constexpr const wchar_t* kFamilyValues[] = {L"DIAPI64", L"DCAPI64", L"ELOGAPI64", L"CCAPI64"};

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1);
}

// A REG_SZ value of the configuration key; "<missing>" when absent or of another type.
std::wstring ReadString(const wchar_t* name) {
  UniqueRegKey key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kConfigurationKeyW, 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
    return L"<no key>";
  }
  wchar_t data[1024] = {};
  DWORD type = 0;
  DWORD size = sizeof(data) - sizeof(wchar_t);
  if (::RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return L"<missing>";
  }
  return data;
}

void WriteString(const wchar_t* name, const std::wstring& value) {
  UniqueRegKey key;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kConfigurationKeyW, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.put(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

void WriteDword(const wchar_t* name, DWORD value) {
  UniqueRegKey key;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kConfigurationKeyW, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.put(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
            ERROR_SUCCESS);
}

bool KeyExists() {
  UniqueRegKey key;
  return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kConfigurationKeyW, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// Runs a command line and returns its exit code and what it wrote to standard output
// (exit code -1 when it could not be started or did not end within twenty seconds).
// The output goes to a temporary file, not a pipe: a GUI program such as regsvr32 may make
// Wine start its desktop process, which inherits the handles and would keep a pipe open
// long after the command itself has ended.
std::pair<int, std::string> RunCommand(std::string commandLine) {
  char folder[MAX_PATH] = {}, file[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, folder);
  if (!::GetTempFileNameA(folder, "cmd", 0, file)) return {-1, ""};
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  UniqueHandle output(::CreateFileA(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                    FILE_SHARE_DELETE, &inheritable, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (output.get() == INVALID_HANDLE_VALUE) {
    output.release();
    return {-1, ""};
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output.get();
  startup.hStdError = output.get();
  startup.hStdInput = nullptr;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return {-1, ""};
  }
  UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);
  if (::WaitForSingleObject(processHandle.get(), 20000) != WAIT_OBJECT_0) {
    ::TerminateProcess(processHandle.get(), 1);
    return {-1, "(did not end within 20 s)"};
  }
  DWORD exitCode = 0;
  ::GetExitCodeProcess(processHandle.get(), &exitCode);
  std::string text;
  ::SetFilePointer(output.get(), 0, nullptr, FILE_BEGIN);
  char buffer[512];
  DWORD got = 0;
  while (::ReadFile(output.get(), buffer, sizeof(buffer), &got, nullptr) && got != 0) text.append(buffer, got);
  return {static_cast<int>(exitCode), text};
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

class SelfRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dllPathA_ = ProgramFolder() + "PhoneAPI64.dll";
    library_.reset(::LoadLibraryA(dllPathA_.c_str()));
    ASSERT_TRUE(library_) << dllPathA_;
    registerServer_ = reinterpret_cast<HRESULT (*)()>(::GetProcAddress(library_.get(), "DllRegisterServer"));
    unregisterServer_ = reinterpret_cast<HRESULT (*)()>(::GetProcAddress(library_.get(), "DllUnregisterServer"));
    ASSERT_NE(registerServer_, nullptr);
    ASSERT_NE(unregisterServer_, nullptr);
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(library_.get(), path, MAX_PATH);
    dllPath_ = path;
    char pathA[MAX_PATH] = {};
    ::GetModuleFileNameA(library_.get(), pathA, MAX_PATH);
    dllPathA_ = pathA;
  }
  void TearDown() override {
    if (unregisterServer_) unregisterServer_();
    // The service-library values belong to whoever installed the simulator: put back.
    for (const auto& [name, value] : savedValues_) {
      if (value == L"<missing>") DeleteValue(name);
      else WriteString(name, value);
    }
  }

  static void DeleteValue(const wchar_t* name) {
    UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kConfigurationKeyW, 0, KEY_ALL_ACCESS, key.put()) == ERROR_SUCCESS) {
      ::RegDeleteValueW(key.get(), name);
    }
  }

  // Values this test overwrites, as they were before it.
  std::vector<std::pair<const wchar_t*, std::wstring>> savedValues_ = {
      {L"DXIFAPI", ReadString(L"DXIFAPI")}, {L"KelAPI64", ReadString(L"KelAPI64")},
      {L"OVMAPI64", ReadString(L"OVMAPI64")}};

  UniqueModule library_;
  HRESULT (*registerServer_)() = nullptr;
  HRESULT (*unregisterServer_)() = nullptr;
  std::wstring dllPath_;
  std::string dllPathA_;
};

TEST_F(SelfRegistrationTest, RegisterWritesTheFullPathUnderEachFamilyNameAndOverwrites) {
  WriteString(L"DIAPI64", L"C:\\stale\\PhoneAPI64.dll");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first registration" : "second registration");
    EXPECT_EQ(registerServer_(), S_OK);
    for (const wchar_t* name : kFamilyValues) EXPECT_EQ(ReadString(name), dllPath_) << name;
  }
  // reg.exe, a client of its own, reads the same path under each name.
  for (const char* name : {"DIAPI64", "DCAPI64", "ELOGAPI64", "CCAPI64"}) {
    auto [exitCode, output] = RunCommand(std::string("reg.exe query \"HKLM\\SOFTWARE\\Tandemy\\API\" /v ") + name);
    EXPECT_EQ(exitCode, 0) << name;
    EXPECT_NE(Lower(output).find(Lower(dllPathA_)), std::string::npos) << name << ": " << output;
    EXPECT_NE(output.find("REG_SZ"), std::string::npos) << output;
  }
}

TEST_F(SelfRegistrationTest, UnregisterRemovesOnlyTheFourValues) {
  WriteString(L"DXIFAPI", L"C:\\sim\\TDMY_DXIFAPI.dll");
  WriteString(L"KelAPI64", L"C:\\sim\\KelAPI64.dll");
  WriteString(L"OVMAPI64", L"C:\\sim\\QenAPI64.dll");
  WriteDword(L"Options", 0);
  ASSERT_EQ(registerServer_(), S_OK);
  EXPECT_EQ(unregisterServer_(), S_OK);
  for (const wchar_t* name : kFamilyValues) EXPECT_EQ(ReadString(name), L"<missing>") << name;
  EXPECT_EQ(ReadString(L"DXIFAPI"), L"C:\\sim\\TDMY_DXIFAPI.dll");
  EXPECT_EQ(ReadString(L"KelAPI64"), L"C:\\sim\\KelAPI64.dll");
  EXPECT_EQ(ReadString(L"OVMAPI64"), L"C:\\sim\\QenAPI64.dll");
  auto [exitCode, output] = RunCommand("reg.exe query \"HKLM\\SOFTWARE\\Tandemy\\API\" /v Options");
  EXPECT_EQ(exitCode, 0) << output;
  // Unregistering again, with the values already gone, still succeeds and keeps the key.
  EXPECT_EQ(unregisterServer_(), S_OK);
  EXPECT_TRUE(KeyExists());
  DeleteValue(L"Options");
}

TEST_F(SelfRegistrationTest, Regsvr32DrivesBothExports) {
  ASSERT_EQ(unregisterServer_(), S_OK);
  auto [registered, registerOutput] = RunCommand("regsvr32.exe /s \"" + dllPathA_ + "\"");
  EXPECT_EQ(registered, 0) << registerOutput;
  for (const wchar_t* name : kFamilyValues) EXPECT_EQ(ReadString(name), dllPath_) << name;
  auto [unregistered, unregisterOutput] = RunCommand("regsvr32.exe /u /s \"" + dllPathA_ + "\"");
  EXPECT_EQ(unregistered, 0) << unregisterOutput;
  for (const wchar_t* name : kFamilyValues) EXPECT_EQ(ReadString(name), L"<missing>") << name;
}

// The four values that hold the library's path: a bit per value, in the order written.
unsigned RegisteredValues(const std::wstring& path) {
  unsigned present = 0;
  for (unsigned i = 0; i < 4; ++i) {
    if (ReadString(kFamilyValues[i]) == path) present |= 1u << i;
  }
  return present;
}

TEST_F(SelfRegistrationTest, TheFirstFailingRegistryCallIsReportedAsItsHresult) {
  using phonetest::RegistryCall;
  phonetest::FailingRegistry& registry = phonetest::FailingRegistry::OfLibrary();
  ASSERT_TRUE(registry.Installed()) << "the library's registry imports were not redirected";
  constexpr LSTATUS kDenied = ERROR_ACCESS_DENIED;
  constexpr LSTATUS kFull = ERROR_NO_SYSTEM_RESOURCES;
  const struct {
    const char* name;
    bool registering;  // DllRegisterServer on an unregistered library; else DllUnregisterServer on a registered one
    std::vector<std::pair<RegistryCall, int>> failing;  // each call fails with the error after it
    std::vector<LSTATUS> errors;
    HRESULT expected;
    unsigned valuesAfter;  // RegisteredValues afterwards
  } cases[] = {
      {"the key cannot be created", true, {{RegistryCall::kCreateKey, 1}}, {kDenied}, E_ACCESSDENIED, 0x0},
      {"the second write fails", true, {{RegistryCall::kSetValue, 2}}, {kDenied}, E_ACCESSDENIED, 0xD},
      {"two writes fail: the first one tells", true, {{RegistryCall::kSetValue, 1}, {RegistryCall::kSetValue, 3}},
       {kFull, kDenied}, HRESULT_FROM_WIN32(kFull), 0xA},
      {"the key cannot be opened", false, {{RegistryCall::kOpenKey, 1}}, {kDenied}, E_ACCESSDENIED, 0xF},
      {"the third deletion fails", false, {{RegistryCall::kDeleteValue, 3}}, {kDenied}, E_ACCESSDENIED, 0x4},
      {"no key: nothing to remove", false, {{RegistryCall::kOpenKey, 1}}, {ERROR_FILE_NOT_FOUND}, S_OK, 0xF},
      {"a value already gone", false, {{RegistryCall::kDeleteValue, 2}}, {ERROR_FILE_NOT_FOUND}, S_OK, 0x2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registry.Clear();
    ASSERT_EQ(c.registering ? unregisterServer_() : registerServer_(), S_OK);
    for (size_t i = 0; i < c.failing.size(); ++i) registry.Fail(c.failing[i].first, c.failing[i].second, c.errors[i]);
    const HRESULT result = c.registering ? registerServer_() : unregisterServer_();
    registry.Clear();
    EXPECT_EQ(result, c.expected) << std::hex << "got 0x" << result;
    EXPECT_EQ(RegisteredValues(dllPath_), c.valuesAfter) << "values holding the path afterwards";
  }
}

// The key made readable only, as it is for a user without administrator rights: both
// exports report E_ACCESSDENIED, and regsvr32 says that registering failed.
TEST_F(SelfRegistrationTest, Regsvr32ReportsARegistryTheUserMayNotWrite) {
  ASSERT_EQ(unregisterServer_(), S_OK);
  // The key's access list as it was, put back whatever the test does.
  struct ReadOnlyKey {
    std::vector<BYTE> saved;
    ReadOnlyKey() {
      UniqueRegKey key;
      // The key exists in a prefix where nothing was registered yet, too.
      EXPECT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kConfigurationKeyW, 0, nullptr, 0, READ_CONTROL | WRITE_DAC,
                                  nullptr, key.put(), nullptr),
                ERROR_SUCCESS);
      DWORD bytes = 0;
      ::RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, nullptr, &bytes);
      saved.resize(bytes);
      EXPECT_EQ(::RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, saved.data(), &bytes), ERROR_SUCCESS);
      SECURITY_DESCRIPTOR readOnly;
      ::InitializeSecurityDescriptor(&readOnly, SECURITY_DESCRIPTOR_REVISION);
      alignas(DWORD) BYTE aclBytes[256];
      auto* acl = reinterpret_cast<PACL>(aclBytes);
      ::InitializeAcl(acl, sizeof aclBytes, ACL_REVISION);
      SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
      PSID everyone = nullptr;
      ::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
      ::AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone);
      ::SetSecurityDescriptorDacl(&readOnly, TRUE, acl, FALSE);
      ::SetSecurityDescriptorControl(&readOnly, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
      EXPECT_EQ(::RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, &readOnly), ERROR_SUCCESS);
      ::FreeSid(everyone);
    }
    ~ReadOnlyKey() {
      UniqueRegKey key;
      if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kConfigurationKeyW, 0, WRITE_DAC, key.put()) == ERROR_SUCCESS) {
        ::RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, saved.data());
      }
    }
  } readOnly;

  EXPECT_EQ(registerServer_(), E_ACCESSDENIED);
  EXPECT_EQ(unregisterServer_(), E_ACCESSDENIED);
  auto [registered, registerOutput] = RunCommand("regsvr32.exe /s \"" + dllPathA_ + "\"");
  EXPECT_NE(registered, 0) << "regsvr32 reported success: " << registerOutput;
  auto [unregistered, unregisterOutput] = RunCommand("regsvr32.exe /u /s \"" + dllPathA_ + "\"");
  EXPECT_NE(unregistered, 0) << "regsvr32 reported success: " << unregisterOutput;
  for (const wchar_t* name : kFamilyValues) EXPECT_EQ(ReadString(name), L"<missing>") << name;
}

}  // namespace
}  // namespace phoneapi
