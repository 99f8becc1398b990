// phonectl.exe run as a user would: a child process over the simulated phones, its
// output and exit status checked.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulated_phone_test.h"

namespace phonetest {
namespace {

struct ChildRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string output;  // stdout and stderr together
};

// Collects what the child writes until it closes its end of the pipe.
DWORD WINAPI DrainPipe(void* context) {
  auto* drain = static_cast<std::pair<HANDLE, std::string*>*>(context);
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(drain->first, buffer, sizeof buffer, &got, nullptr) && got > 0) drain->second->append(buffer, got);
  return 0;
}

// Runs bin\phonectl.exe with `arguments`; a child that has not ended within 5 s is
// terminated and the run fails.
ChildRun RunPhonectl(const std::wstring& arguments) {
  ChildRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  EXPECT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {sizeof startup};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = nullptr;
  const std::string folder = SimPhone::ProgramFolder();
  const std::wstring program = std::wstring(folder.begin(), folder.end()) + L"phonectl.exe";
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  PROCESS_INFORMATION process = {};
  BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process);
  ::CloseHandle(writeEnd);
  EXPECT_TRUE(started) << "cannot start phonectl.exe in " << folder;
  if (!started) {
    ::CloseHandle(readEnd);
    return run;
  }
  std::pair<HANDLE, std::string*> drain{readEnd, &run.output};
  HANDLE reader = ::CreateThread(nullptr, 0, DrainPipe, &drain, 0, nullptr);
  if (::WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "phonectl did not end within 5 s";
    ::TerminateProcess(process.hProcess, 99);
  }
  ::WaitForSingleObject(reader, 5000);
  ::GetExitCodeProcess(process.hProcess, &run.exitCode);
  ::CloseHandle(reader);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(readEnd);
  return run;
}

// Every child process loads the test world instead of the default one.
class PhonectlTest : public SimulatedPhoneTest {
 protected:
  static void SetUpTestSuite() {
    char folder[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, folder);
    worldFile_ = std::string(folder) + "phonectl_test_world.txt";
    FILE* file = fopen(worldFile_.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fputs(kTestWorld, file);
    fclose(file);
    ::SetEnvironmentVariableA("SIMPHONE_WORLD", worldFile_.c_str());
  }
  static void TearDownTestSuite() { ::DeleteFileA(worldFile_.c_str()); }

  static inline std::string worldFile_;
};

TEST_F(PhonectlTest, HelpDescribesEveryCommandAndOption) {
  ChildRun help = RunPhonectl(L"--help");
  EXPECT_EQ(0u, help.exitCode);
  for (const char* command :
       {"info", "platform", "battery", "network", "operator", "wallpaper", "ringtone", "register", "unregister"}) {
    EXPECT_NE(std::string::npos, help.output.find("  " + std::string(command))) << command;
    std::wstring name(command, command + strlen(command));
    ChildRun commandHelp = RunPhonectl(name + L" --help");
    EXPECT_EQ(0u, commandHelp.exitCode) << command;
    EXPECT_NE(std::string::npos, commandHelp.output.find("usage: phonectl " + std::string(command))) << command;
    EXPECT_NE(std::string::npos, commandHelp.output.find("--json")) << command;
  }
  EXPECT_NE(std::string::npos, help.output.find("--serial SN"));
  EXPECT_NE(std::string::npos, help.output.find("--media N"));
}

TEST_F(PhonectlTest, RunsShowValuesCodesAndExitStatus) {
  const struct {
    const wchar_t* arguments;
    DWORD exitCode;
    std::vector<const char*> shown;
  } cases[] = {
      {L"info --serial DX100", 0,
       {"phone DX100, media 4 chosen (asked for 1)", "hardware address  00:1A:2B:3C:4D:5E", "Tandemy D7 Pro",
        "DIAPI_GetDeviceInfo: RC_OK (0x00000000)"}},
      {L"battery --serial DX100 --json", 0,
       {"\"media\":4", "\"battery1\":82", "\"battery2\":1", "\"name\":\"RC_OK\""}},
      {L"operator --serial DX100", 0, {"Nordlink", "operator number 1  244"}},
      {L"network --serial DX100 --media 4", 0, {"network level  4"}},
      {L"platform --serial DX100", 0, {"platform value 3", "1024"}},
      {L"wallpaper --serial DX100 C:\\Pictures\\fjord.jpg", 0,
       {"recorded by the phone  C:\\Pictures\\fjord.jpg", "DCAPI_SetWallpaper: RC_OK"}},
      {L"ringtone --serial DX100 3 tones\\bell.mid", 0, {"recorded by the phone  tones\\bell.mid"}},
      {L"info --serial Z7100", 1,
       {"phone Z7100, media 2 chosen by the lookup (asked for 1), no handle opened",
        "DIAPI_OpenHandle: RC_DEVICE_NOT_SUPPORTED (0x80100023)"}},
      {L"info --serial Z7100 --json", 1, {"\"code\":\"0x80100023\"", "\"media\":2,\"handle_opened\":false"}},
      {L"ringtone --serial DX100 7 tone.mid", 1, {"RC_INVALID_PARAMETER (0x80100013)"}},
      {L"network --serial DX100 --media 8", 1, {"RC_NO_SUCH_CONNECTION (0x80200001)"}},
      {L"battery --serial NOSUCHPHONE", 1, {"media 1 asked for, no handle opened", "SIM_E_UNKNOWN_PHONE (0x80110004)"}},
      {L"register", 0, {"DIAPI64    ", "PhoneAPI64.dll", "DllRegisterServer: RC_OK"}},
      {L"unregister --json", 0, {"\"CCAPI64\":null", "\"call\":\"DllUnregisterServer\""}},
      {L"battery", 2, {"--serial SN is required"}},
      {L"ringtone --serial DX100 loud tone.mid", 2, {"KIND must be a number"}},
      {L"dial --serial DX100", 2, {"unknown command"}},
  };
  for (const auto& c : cases) {
    std::string arguments(c.arguments, c.arguments + wcslen(c.arguments));
    ChildRun run = RunPhonectl(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << arguments << "\n" << run.output;
    for (const char* text : c.shown) {
      EXPECT_NE(std::string::npos, run.output.find(text)) << arguments << ": no \"" << text << "\" in\n" << run.output;
    }
  }
}

}  // namespace
}  // namespace phonetest
