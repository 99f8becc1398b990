#pragma once
// Scratch folders for tests of where libraries are looked for, and the record of what the
// planted library (planted_library.c, built into bin\planted\ under the names of the
// libraries it stands in for) loaded in this process. Needs no test framework: the
// fuzzers use it too.
//
// Typical usage:
//   ScratchFolders scratch;                                  // under %TEMP%, removed at the end
//   std::wstring here = scratch.Make(L"current");
//   scratch.Plant(here, L"TDMY_DXIFAPI.dll");                // a copy of the planted library
//   ::SetCurrentDirectoryW(here.c_str());
//   ... the code under test loads (or must not load) a library of that name ...
//   EXPECT_EQ(TakePlantedLoads(), L"");                      // no copy was loaded
#include <windows.h>

#include <atomic>
#include <string>

#include "simphone_loader.h"

namespace phonetest {

// The full paths of the planted copies loaded in this process since the last call, each
// followed by ";"; the record starts again empty.
inline std::wstring TakePlantedLoads() {
  wchar_t loads[8192] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"PHONEAPI_PLANTED_LOADS", loads, 8192);
  ::SetEnvironmentVariableW(L"PHONEAPI_PLANTED_LOADS", nullptr);
  return length < 8192 ? std::wstring(loads, length) : L"<too long>";
}

class ScratchFolders {
 public:
  ScratchFolders() {
    static std::atomic<int> counter{0};
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"phoneapi-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(counter.fetch_add(1)) + L"\\";
    Remove(root_);
    ::CreateDirectoryW(root_.c_str(), nullptr);
  }
  ~ScratchFolders() { Remove(root_); }
  ScratchFolders(const ScratchFolders&) = delete;
  ScratchFolders& operator=(const ScratchFolders&) = delete;

  const std::wstring& Root() const { return root_; }

  // Creates the folder `relative` (several levels at once) under the scratch folder and
  // gives its full path with a trailing backslash.
  std::wstring Make(const std::wstring& relative) {
    std::wstring path = root_;
    size_t start = 0;
    while (start < relative.size()) {
      size_t end = relative.find(L'\\', start);
      if (end == std::wstring::npos) end = relative.size();
      path += relative.substr(start, end - start) + L"\\";
      ::CreateDirectoryW(path.c_str(), nullptr);
      start = end + 1;
    }
    return path;
  }

  // Copies the built file bin\<from> into `folder` as `name`; gives the copy's path, or
  // an empty one when it cannot be copied (which no expectation of a path then meets).
  static std::wstring Copy(const std::wstring& from, const std::wstring& folder, const std::wstring& name) {
    const std::string bin = SimPhone::ProgramFolder();
    const std::wstring source = std::wstring(bin.begin(), bin.end()) + from;
    const std::wstring target = folder + name;
    return ::CopyFileW(source.c_str(), target.c_str(), FALSE) ? target : std::wstring();
  }

  // A copy of the planted library named `name` (bin\planted\<name>) in `folder`.
  static std::wstring Plant(const std::wstring& folder, const std::wstring& name) {
    return Copy(L"planted\\" + name, folder, name);
  }

 private:
  // Removes `folder` and all it holds, as far as it can (a library still loaded stays).
  static void Remove(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Remove(folder + name + L"\\");
        else ::DeleteFileW((folder + name).c_str());
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
  }

  std::wstring root_;
};

}  // namespace phonetest
