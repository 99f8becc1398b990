// Where phonectl looks for PhoneAPI64.dll: beside itself and in the safe default folders,
// never in the current folder or a folder of PATH. A copy of phonectl alone in a folder,
// with the planted library (planted_library.c, named PhoneAPI64.dll) in its current folder
// and on PATH, loads neither and ends with exit status 3; beside the real library it works.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_run.h"
#include "planted_folders.h"

namespace phonetest {
namespace {

TEST(PhonectlLibraryLoad, APlantedLibraryInTheCurrentFolderOrOnPathIsNeverLoaded) {
  ScratchFolders scratch;
  const std::wstring alone = scratch.Make(L"phonectl alone");
  const std::wstring program = ScratchFolders::Copy(L"phonectl.exe", alone, L"phonectl.exe");
  const std::wstring current = scratch.Make(L"current");
  const std::wstring onPath = scratch.Make(L"on path");
  ScratchFolders::Plant(current, L"PhoneAPI64.dll");
  ScratchFolders::Plant(onPath, L"PhoneAPI64.dll");
  std::vector<wchar_t> path(32768);
  path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
  const std::wstring savedPath(path.begin(), path.end());
  ASSERT_TRUE(::SetEnvironmentVariableW(L"PATH", (onPath + L";" + savedPath).c_str()));

  ChildRun refused = RunCaptured(program, L"--version", current.c_str());
  EXPECT_EQ(3u, refused.exitCode) << refused.output;
  EXPECT_EQ("phonectl: PhoneAPI64.dll could not be loaded\n", refused.err);

  // Beside the real library, from the same current folder and PATH.
  ScratchFolders::Copy(L"PhoneAPI64.dll", alone, L"PhoneAPI64.dll");
  ChildRun works = RunCaptured(program, L"--version", current.c_str());
  EXPECT_EQ(0u, works.exitCode) << works.output;
  EXPECT_EQ(std::string::npos, works.err.find("planted library loaded")) << works.err;
  ::SetEnvironmentVariableW(L"PATH", savedPath.c_str());
}

}  // namespace
}  // namespace phonetest
