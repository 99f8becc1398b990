// siminstall: points the registry at the simulated service libraries, so that
// PhoneAPI64.dll loads them instead of a phone maker's (used by the demo and the README).
//   siminstall.exe [FOLDER]   FOLDER defaults to the folder of this program
// Exit status: 0 the registry points at FOLDER, 1 the registry could not be written,
// 2 the command line or FOLDER was not usable (nothing written).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../include/simphone_loader.h"

namespace {

constexpr const wchar_t* kLibraries[] = {L"QenAPI64.dll", L"TDMY_DXIFAPI.dll", L"KelAPI64.dll"};

constexpr char kHelp[] =
    "usage: siminstall [FOLDER]\n"
    "\n"
    "Points the registry values OVMAPI64, DXIFAPI and KelAPI64 of\n"
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tandemy\\API\\ at the simulated service libraries\n"
    "QenAPI64.dll, TDMY_DXIFAPI.dll and KelAPI64.dll in FOLDER, so that PhoneAPI64.dll\n"
    "loads them and talks to the simulated phones. FOLDER defaults to the folder of\n"
    "siminstall.exe; it must exist and hold the three libraries; a relative FOLDER is taken\n"
    "from the current folder and recorded as a full path.\n"
    "\n"
    "options:\n"
    "  --help   show this help (also -h)\n"
    "\n"
    "Exit status: 0 done, 1 the registry could not be written, 2 the command line or the\n"
    "folder was not usable (nothing was written).\n";

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

// Writes a message to stderr and returns exit status 2.
int Refuse(const std::string& message) {
  std::fprintf(stderr, "siminstall: %s\n", message.c_str());
  std::fprintf(stderr, "run \"siminstall --help\" for how to use it\n");
  return 2;
}

// The full path of folder, with a trailing backslash; empty when it cannot be made.
std::wstring FullFolder(const std::wstring& folder) {
  DWORD size = ::GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  DWORD length = ::GetFullPathNameW(folder.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return std::wstring();
  full.resize(length);
  if (full.back() != L'\\' && full.back() != L'/') full += L'\\';
  return full;
}

// The folder of this program, with its trailing backslash.
std::wstring ProgramFolder() {
  std::wstring path(32768, L'\0');
  DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

bool IsFolder(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> operands;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (!optionsEnded && arg == L"--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == L"--help" || arg == L"-h")) {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == L'-') {
      return Refuse("unknown option \"" + Utf8(arg) + "\"");
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() > 1) return Refuse("unexpected operand \"" + Utf8(operands[1]) + "\" (one FOLDER at most)");

  const std::string self = SimPhone::ProgramFolder();
  SimPhone sim = SimPhone::Load(self);
  if (!sim) {
    std::fprintf(stderr, "siminstall: %s\n", sim.error().c_str());
    return 2;
  }
  std::wstring folder = operands.empty() ? ProgramFolder() : operands[0];
  if (folder.empty()) return Refuse("FOLDER is empty");
  if (!IsFolder(folder)) return Refuse("\"" + Utf8(folder) + "\" is not a folder");
  folder = FullFolder(folder);
  if (folder.empty()) return Refuse("the full path of \"" + Utf8(operands[0]) + "\" cannot be made");
  std::string missing;
  for (const wchar_t* library : kLibraries) {
    if (!IsFile(folder + library)) missing += (missing.empty() ? "" : ", ") + Utf8(library);
  }
  if (!missing.empty()) return Refuse(Utf8(folder) + " lacks " + missing);
  uint32_t rc = sim.install_registry(Utf8(folder).c_str());
  if (rc != SIM_OK) {
    std::fprintf(stderr, "siminstall: writing HKLM\\SOFTWARE\\Tandemy\\API\\ failed (0x%08X)\n", rc);
    return 1;
  }
  std::printf("Registry points at the simulated service libraries in %s\n", Utf8(folder).c_str());
  return 0;
}
