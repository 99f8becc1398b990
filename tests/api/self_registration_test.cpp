// Self-registration as installers and tools see it: the built PhoneAPI64.dll loaded as a
// client loads it, its two registration exports called, the registry read back from code
// and with Wine's own reg.exe, and regsvr32.exe driving the same exports.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "base/win_handles.h"
#include "binding/configuration_key.h"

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

}  // namespace
}  // namespace phoneapi
