// Where the bindings load a service library from. The planted library (planted_library.c)
// stands in for the DXIF library: copies of it in the current folder and in a folder of
// PATH are never loaded, whatever the registry holds (missing, a missing file, relative,
// long, REG_EXPAND_SZ, outside the ANSI code page); the registered path loads, by a full
// path of any length and script and expanded, and so does the default name from the
// application's folder and from a folder the application added.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/win_handles.h"
#include "binding/configuration_key.h"
#include "binding/library_path.h"
#include "binding/service_binding.h"
#include "captured_run.h"
#include "planted_folders.h"

namespace phoneapi::testing {
namespace {

using phonetest::ScratchFolders;
using phonetest::TakePlantedLoads;

constexpr wchar_t kDxifValue[] = L"DXIFAPI";
constexpr wchar_t kLibrary[] = L"TDMY_DXIFAPI.dll";

// Writes value `name` of the configuration key: `bytes` bytes of `data`, of type `type`.
void WriteValue(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
  UniqueRegKey key;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kConfigurationKeyW, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.put(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
}
void WriteText(const wchar_t* name, DWORD type, const std::wstring& text) {
  WriteValue(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}
void DeleteValue(const wchar_t* name) {
  UniqueRegKey key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kConfigurationKeyW, 0, KEY_ALL_ACCESS, key.put()) == ERROR_SUCCESS) {
    ::RegDeleteValueW(key.get(), name);
  }
}

// A value of the configuration key as it was, put back when the test ends.
class SavedValue {
 public:
  explicit SavedValue(const wchar_t* name) : name_(name) {
    UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kConfigurationKeyW, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key.get(), name, nullptr, &type_, nullptr, &bytes) != ERROR_SUCCESS) return;
    data_.resize(bytes);
    present_ = ::RegQueryValueExW(key.get(), name, nullptr, &type_, data_.data(), &bytes) == ERROR_SUCCESS;
  }
  ~SavedValue() {
    if (present_) WriteValue(name_, type_, data_.data(), static_cast<DWORD>(data_.size()));
    else DeleteValue(name_);
  }

 private:
  const wchar_t* name_;
  bool present_ = false;
  DWORD type_ = 0;
  std::vector<BYTE> data_;
};

TEST(LibraryPath, FullyQualifiedPathsAreThoseFromARoot) {
  const struct {
    const wchar_t* path;
    bool full;
  } cases[] = {
      {L"C:\\Service\\TDMY_DXIFAPI.dll", true}, {L"c:/Service/TDMY_DXIFAPI.dll", true},
      {L"\\\\server\\share\\TDMY_DXIFAPI.dll", true}, {L"\\\\?\\C:\\Service\\TDMY_DXIFAPI.dll", true},
      {L"TDMY_DXIFAPI.dll", false}, {L"Service\\TDMY_DXIFAPI.dll", false}, {L".\\TDMY_DXIFAPI.dll", false},
      {L"..\\TDMY_DXIFAPI.dll", false}, {L"C:TDMY_DXIFAPI.dll", false}, {L"\\TDMY_DXIFAPI.dll", false},
      {L"C:", false}, {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFullyQualifiedPath(c.path), c.full) << std::wstring(c.path).size();
}

TEST(LibraryPath, TheRegisteredPathIsReadWholeAsUtf16) {
  SavedValue saved(kDxifValue);
  const std::wstring longPath = L"C:\\" + std::wstring(100000, L'x') + L".dll";
  const wchar_t unterminated[] = {L'C', L':', L'\\', L'a', L'.', L'd', L'l', L'l'};
  const DWORD number = 7;
  const struct {
    const char* name;
    DWORD type;
    const void* data;
    DWORD bytes;
    std::wstring read;  // empty: no path
  } cases[] = {
      {"a Unicode path", REG_SZ, L"C:\\Пример\\TDMY_DXIFAPI.dll", sizeof(L"C:\\Пример\\TDMY_DXIFAPI.dll"),
       L"C:\\Пример\\TDMY_DXIFAPI.dll"},
      {"100,000 characters", REG_SZ, longPath.c_str(), static_cast<DWORD>((longPath.size() + 1) * 2), longPath},
      {"no terminator", REG_SZ, unterminated, sizeof unterminated, L"C:\\a.dll"},
      // Its last byte the low half of the last character: a character's zero high half lost.
      {"an odd number of bytes", REG_SZ, unterminated, sizeof unterminated - 1, L"C:\\a.dll"},
      {"a text after the terminator", REG_SZ, L"C:\\a.dll\0C:\\b.dll", sizeof(L"C:\\a.dll\0C:\\b.dll"), L"C:\\a.dll"},
      {"empty", REG_SZ, L"", sizeof(L""), L""},
      {"no data", REG_SZ, L"", 0, L""},
      {"REG_DWORD", REG_DWORD, &number, sizeof number, L""},
      {"REG_BINARY text", REG_BINARY, L"C:\\a.dll", sizeof(L"C:\\a.dll"), L""},
      {"REG_MULTI_SZ", REG_MULTI_SZ, L"C:\\a.dll\0", sizeof(L"C:\\a.dll\0"), L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteValue(kDxifValue, c.type, c.data, c.bytes);
    LibraryPath read;
    EXPECT_EQ(ReadRegisteredPath("DXIFAPI", read), !c.read.empty());
    EXPECT_EQ(read ? std::wstring(read.get()) : std::wstring(), c.read);
  }
  // REG_EXPAND_SZ comes expanded; a variable that is not set stays as it is written.
  ::SetEnvironmentVariableW(L"PHONEAPI_TEST_FOLDER", L"D:\\Службы");
  WriteText(kDxifValue, REG_EXPAND_SZ, L"%PHONEAPI_TEST_FOLDER%\\%PHONEAPI_NOT_SET%\\TDMY_DXIFAPI.dll");
  LibraryPath expanded;
  ASSERT_TRUE(ReadRegisteredPath("DXIFAPI", expanded));
  EXPECT_EQ(std::wstring(expanded.get()), L"D:\\Службы\\%PHONEAPI_NOT_SET%\\TDMY_DXIFAPI.dll");
  DeleteValue(kDxifValue);
  EXPECT_FALSE(ReadRegisteredPath("DXIFAPI", expanded));
  EXPECT_FALSE(expanded);
}

// Copies of the planted library in the current folder and in a folder of PATH, where the
// process's standard search order would find them; and the registry's value as it was.
class PlantedLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    currentFolder_ = scratch_.Make(L"current");
    const std::wstring onPath = scratch_.Make(L"on path");
    ScratchFolders::Plant(currentFolder_, kLibrary);
    ScratchFolders::Plant(onPath, kLibrary);
    wchar_t folder[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, folder);
    savedCurrentFolder_ = folder;
    ASSERT_TRUE(::SetCurrentDirectoryW(currentFolder_.c_str()));
    std::vector<wchar_t> path(32768);
    path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
    savedPath_.assign(path.begin(), path.end());
    ASSERT_TRUE(::SetEnvironmentVariableW(L"PATH", (onPath + L";" + savedPath_).c_str()));
    TakePlantedLoads();
  }
  void TearDown() override {
    ::SetCurrentDirectoryW(savedCurrentFolder_.c_str());
    ::SetEnvironmentVariableW(L"PATH", savedPath_.c_str());
    EXPECT_EQ(DxifBinding().ReferenceCount(), 0u);
    EXPECT_FALSE(DxifBinding().IsLoaded());
  }

  // Acquires and releases the DXIF binding; gives what the acquisition answered and which
  // copies of the planted library it loaded.
  static std::pair<uint32_t, std::wstring> AcquireAndRelease() {
    const uint32_t acquired = DxifBinding().AcquireBinding(10, 0);
    EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
    return {acquired, TakePlantedLoads()};
  }

  SavedValue savedValue_{kDxifValue};
  ScratchFolders scratch_;
  std::wstring currentFolder_;
  std::wstring savedCurrentFolder_;
  std::wstring savedPath_;
};

TEST_F(PlantedLibraryTest, NoRegistrationLoadsALibraryFromTheCurrentFolderOrPath) {
  const std::wstring registered = ScratchFolders::Plant(scratch_.Make(L"registered"), kLibrary);
  const std::wstring unicode = ScratchFolders::Plant(scratch_.Make(L"Пример\\Служба"), kLibrary);
  std::wstring deep = L"a folder whose name alone is longer than most paths, for a path of 259 bytes or more";
  const std::wstring longPath = ScratchFolders::Plant(scratch_.Make(deep + L"\\" + deep + L"\\" + deep), kLibrary);
  ASSERT_GT(longPath.size(), 259u);
  ::SetEnvironmentVariableW(L"PHONEAPI_TEST_FOLDER", scratch_.Make(L"registered").c_str());
  const struct {
    const char* name;
    DWORD type;  // 0: the value is missing
    std::wstring value;
    uint32_t acquired;
    std::wstring loaded;  // the copy that must be loaded; empty: none
  } cases[] = {
      {"value missing", 0, L"", RC_LIBRARY_NOT_FOUND, L""},
      {"a missing file", REG_SZ, scratch_.Root() + L"nowhere\\TDMY_DXIFAPI.dll", RC_LIBRARY_NOT_FOUND, L""},
      {"a bare file name", REG_SZ, kLibrary, RC_LIBRARY_NOT_FOUND, L""},
      {"relative to the current folder", REG_SZ, L".\\TDMY_DXIFAPI.dll", RC_LIBRARY_NOT_FOUND, L""},
      {"relative to the current drive", REG_SZ, registered.substr(2), RC_LIBRARY_NOT_FOUND, L""},
      {"a full path", REG_SZ, registered, RC_OK, registered},
      {"REG_EXPAND_SZ", REG_EXPAND_SZ, L"%PHONEAPI_TEST_FOLDER%TDMY_DXIFAPI.dll", RC_OK, registered},
      {"outside the ANSI code page", REG_SZ, unicode, RC_OK, unicode},
      {"longer than 259 bytes", REG_SZ, longPath, RC_OK, longPath},
  };
  // With copies in the current folder and on PATH, then on PATH alone (the current
  // folder comes first in the standard search order and would hide the other).
  for (const char* planted : {"in the current folder and on PATH", "on PATH alone"}) {
    SCOPED_TRACE(planted);
    if (std::string(planted) == "on PATH alone") ASSERT_TRUE(::DeleteFileW((currentFolder_ + kLibrary).c_str()));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.type == 0) DeleteValue(kDxifValue);
      else WriteText(kDxifValue, c.type, c.value);
      auto [acquired, loaded] = AcquireAndRelease();
      EXPECT_EQ(acquired, c.acquired) << std::hex << acquired;
      EXPECT_EQ(loaded, c.loaded.empty() ? L"" : c.loaded + L";");
    }
  }
}

// The default name is still found where an application puts its libraries: in a folder it
// added, and beside its program (a copy of load_probe.exe run from a folder of its own).
TEST_F(PlantedLibraryTest, TheDefaultNameLoadsFromTheApplicationsFolders) {
  DeleteValue(kDxifValue);
  const std::wstring added = ScratchFolders::Plant(scratch_.Make(L"added"), kLibrary);
  DLL_DIRECTORY_COOKIE cookie = ::AddDllDirectory(scratch_.Make(L"added").c_str());
  ASSERT_NE(cookie, nullptr);
  auto [acquired, loaded] = AcquireAndRelease();
  ::RemoveDllDirectory(cookie);
  EXPECT_EQ(acquired, RC_OK) << std::hex << acquired;
  EXPECT_EQ(loaded, added + L";");

  const std::wstring application = scratch_.Make(L"application");
  const std::wstring program = ScratchFolders::Copy(L"load_probe.exe", application, L"load_probe.exe");
  const std::wstring beside = ScratchFolders::Plant(application, kLibrary);
  wchar_t current[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, current);
  phonetest::ChildRun run = phonetest::RunCaptured(program, L"", current);
  EXPECT_EQ(run.out, "acquired 0x00000000\n") << run.output;
  // The one load the planted copies tell of: the one beside the program.
  const std::string besideUtf8(beside.begin(), beside.end());
  EXPECT_NE(run.err.find("planted library loaded: " + besideUtf8), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("planted library loaded:"), run.err.rfind("planted library loaded:")) << run.err;
}

// The simulated library itself, with its world and world file beside it, in a folder
// outside the ANSI code page: loaded from the registered path, it reaches its world (an
// Initialize that cannot find simphone.dll refuses), in a program of its own so that this
// one keeps its one world.
TEST_F(PlantedLibraryTest, TheSimulatedLibraryInAFolderOutsideTheAnsiCodePageReachesItsWorld) {
  const std::wstring folder = scratch_.Make(L"Пример\\Мир");
  const std::wstring library = ScratchFolders::Copy(L"sim\\TDMY_DXIFAPI.dll", folder, kLibrary);
  ASSERT_FALSE(library.empty());
  for (const wchar_t* world : {L"simphone.dll", L"default_world.txt"})
    ASSERT_FALSE(ScratchFolders::Copy(std::wstring(L"sim\\") + world, folder, world).empty());
  WriteText(kDxifValue, REG_SZ, library);
  const std::wstring program = ScratchFolders::Copy(L"load_probe.exe", scratch_.Make(L"probe"), L"load_probe.exe");
  wchar_t current[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, current);
  phonetest::ChildRun run = phonetest::RunCaptured(program, L"", current);
  EXPECT_EQ(run.out, "acquired 0x00000000\n") << run.output;
  EXPECT_EQ(run.err.find("planted library loaded:"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace phoneapi::testing
