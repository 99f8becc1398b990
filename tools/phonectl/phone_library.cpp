#include "phone_library.h"

namespace phonectl {
namespace {

// The longest path Windows gives a module.
constexpr DWORD kLongestPath = 32768;

// The full path of `module` (null: the program), of any length; empty when it cannot be had.
std::wstring ModulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) return path.substr(0, length);
    if (path.size() >= kLongestPath) return std::wstring();
    path.resize(path.size() * 2);
  }
}

std::wstring ProgramFolder() {
  const std::wstring program = ModulePath(nullptr);
  const size_t cut = program.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : program.substr(0, cut + 1);
}

}  // namespace

PhoneLibrary::PhoneLibrary() {
  // The copy beside the program first (a build tree's tools test that build's library),
  // its own imports looked up in its folder and the safe default folders; then the name
  // alone in the safe default folders (the program's folder, System32, folders the
  // program added), never the current folder or PATH, where anyone may have left a
  // library of that name.
  const std::wstring folder = ProgramFolder();
  if (!folder.empty()) {
    module_ = ::LoadLibraryExW((folder + L"PhoneAPI64.dll").c_str(), nullptr,
                               LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  }
  if (module_ == nullptr) module_ = ::LoadLibraryExW(L"PhoneAPI64.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module_ == nullptr) throw MissingExport{"PhoneAPI64.dll could not be loaded"};
}

PhoneLibrary::~PhoneLibrary() { ::FreeLibrary(module_); }

std::wstring PhoneLibrary::Path() const { return ModulePath(module_); }

}  // namespace phonectl
