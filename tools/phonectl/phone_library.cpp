/*
 * Loads PhoneAPI64.dll for the lifetime of a PhoneLibrary object; function pointers resolved
 * through the object must not be called after it is destroyed.
 */
#include "phone_library.h"

namespace phonectl {
namespace {

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  size_t cut = folder.find_last_of(L"\\/");
  // Keeps the trailing separator so a file name can be appended directly: C:\tools\phonectl.exe
  // gives C:\tools\.
  return cut == std::wstring::npos ? std::wstring() : folder.substr(0, cut + 1);
}

}  // namespace

PhoneLibrary::PhoneLibrary() {
  // The copy beside the program first: a build tree's tools test that build's library.
  module_ = ::LoadLibraryW((ProgramFolder() + L"PhoneAPI64.dll").c_str());
  if (module_ == nullptr) module_ = ::LoadLibraryW(L"PhoneAPI64.dll");
  // Throwing here means the destructor does not run, so FreeLibrary is not called with a null
  // module.
  if (module_ == nullptr) throw MissingExport{"PhoneAPI64.dll could not be loaded"};
}

PhoneLibrary::~PhoneLibrary() { ::FreeLibrary(module_); }

std::wstring PhoneLibrary::Path() const {
  wchar_t path[MAX_PATH] = {};
  DWORD length = ::GetModuleFileNameW(module_, path, MAX_PATH);
  return std::wstring(path, length);
}

}  // namespace phonectl
