// The small tools as a user runs them: siminstall.exe, which points the registry at the
// simulated service libraries, and servicesignal.exe, which signals the machine-wide
// unload and reload requests.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "captured_run.h"

namespace phonetest {
namespace {

// A text of the tools' output or of the registry, as UTF-8.
std::string Narrow(const std::wstring& text) {
  int length = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length > 0 ? length - 1 : 0), '\0');
  if (length > 1) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The registry value the library reads for the device-management library.
std::wstring DeviceManagementValue() {
  wchar_t data[1024] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tandemy\\API\\", L"OVMAPI64", RRF_RT_REG_SZ, nullptr, data, &size) !=
      ERROR_SUCCESS) {
    return std::wstring();
  }
  return data;
}

// A folder, made for the test and removed with it.
struct TemporaryFolder {
  std::wstring path;
  explicit TemporaryFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    path = std::wstring(temp) + name + L"\\";
    ::CreateDirectoryW(path.c_str(), nullptr);
  }
  ~TemporaryFolder() { ::RemoveDirectoryW(path.c_str()); }
};

class SimInstallTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Later tests find the registry as the simulator's own folder leaves it.
    RunCaptured(ProgramInBin(L"sim\\siminstall.exe"), L"");
  }
  const std::wstring program_ = ProgramInBin(L"sim\\siminstall.exe");
  const std::wstring simFolder_ = ProgramInBin(L"sim\\");
};

// Folders and command lines siminstall refuses: exit status 2, the reason on stderr,
// and the registry left as it was.
TEST_F(SimInstallTest, RefusesWhatIsNotAFolderOfTheLibraries) {
  TemporaryFolder empty(L"siminstall_empty");
  ASSERT_EQ(0u, RunCaptured(program_, L"").exitCode);
  const std::wstring before = DeviceManagementValue();
  const struct {
    std::wstring arguments;
    std::string message;
  } cases[] = {
      {L"C:\\no\\such\\folder", "siminstall: \"C:\\no\\such\\folder\" is not a folder"},
      {L"\"" + empty.path.substr(0, empty.path.size() - 1) + L"\"",
       "siminstall: " + Narrow(empty.path) + " lacks QenAPI64.dll, TDMY_DXIFAPI.dll, KelAPI64.dll"},
      {L"\"" + simFolder_ + L"QenAPI64.dll\"", "siminstall: \"" + Narrow(simFolder_) + "QenAPI64.dll\" is not a folder"},
      {L"--folder x", "siminstall: unknown option \"--folder\""},
      {L"a b", "siminstall: unexpected operand \"b\" (one FOLDER at most)"},
      {L"\"\"", "siminstall: FOLDER is empty"},
  };
  for (const auto& c : cases) {
    ChildRun run = RunCaptured(program_, c.arguments);
    EXPECT_EQ(2u, run.exitCode) << Narrow(c.arguments) << "\n" << run.output;
    EXPECT_EQ(c.message, FirstLine(run.err)) << Narrow(c.arguments);
    EXPECT_EQ("", run.out) << Narrow(c.arguments);
    EXPECT_EQ(Narrow(before), Narrow(DeviceManagementValue())) << Narrow(c.arguments);
  }
}

// A relative folder is recorded as its full path; --help explains and writes nothing.
TEST_F(SimInstallTest, RecordsFullPathsAndExplainsItself) {
  std::wstring bin = ProgramInBin(L"");
  bin.pop_back();  // the folder without its trailing backslash
  ChildRun relative = RunCaptured(program_, L"sim", bin.c_str());
  EXPECT_EQ(0u, relative.exitCode) << relative.output;
  EXPECT_EQ("Registry points at the simulated service libraries in " + Narrow(simFolder_), FirstLine(relative.out));
  EXPECT_EQ(Narrow(simFolder_ + L"QenAPI64.dll"), Narrow(DeviceManagementValue()));

  ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tandemy\\API\\", L"OVMAPI64"));
  ChildRun help = RunCaptured(program_, L"--help");
  EXPECT_EQ(0u, help.exitCode) << help.output;
  EXPECT_EQ("usage: siminstall [FOLDER]", FirstLine(help.out));
  EXPECT_NE(std::string::npos, help.out.find("must exist and hold the three libraries")) << help.out;
  EXPECT_EQ(L"", DeviceManagementValue()) << "--help wrote the registry";
}

// servicesignal says what it signalled; --help and bad command lines signal nothing.
TEST(ServiceSignalTest, SaysWhatItSignalledAndExplainsItself) {
  const std::wstring program = ProgramInBin(L"servicesignal.exe");
  ChildRun help = RunCaptured(program, L"--help");
  EXPECT_EQ(0u, help.exitCode) << help.output;
  EXPECT_EQ("usage: servicesignal unload|reload", FirstLine(help.out));
  const struct {
    const wchar_t* arguments;
    const char* message;
  } refused[] = {
      {L"", "servicesignal: say which request: unload or reload"},
      {L"restart", "servicesignal: unknown request \"restart\""},
      {L"unload now", "servicesignal: unexpected operand \"now\""},
      {L"--force", "servicesignal: unknown option \"--force\""},
  };
  for (const auto& c : refused) {
    ChildRun run = RunCaptured(program, c.arguments);
    EXPECT_EQ(2u, run.exitCode) << Narrow(c.arguments) << "\n" << run.output;
    EXPECT_EQ(c.message, FirstLine(run.err)) << Narrow(c.arguments);
  }
  // Only this test runs (RUN_SERIAL): no process watches, so the request reaches nobody.
  ChildRun reload = RunCaptured(program, L"reload");
  EXPECT_EQ(0u, reload.exitCode) << reload.output;
  EXPECT_EQ(0u, reload.out.rfind("signalled the reload request (event Global\\", 0)) << reload.out;
}

}  // namespace
}  // namespace phonetest
