// simphonesvc.exe: the phone service (see serve.cpp). It loads simphone.dll from its own
// folder and runs the service there, so that the service holds its phones in the same
// world code as the programs that use it. Exit status 6: simphone.dll is not beside it.
#include <windows.h>

#include <string>

#include "serve.h"

int wmain(int argc, wchar_t** argv) {
  std::wstring folder(32768, L'\0');
  DWORD n = ::GetModuleFileNameW(nullptr, folder.data(), static_cast<DWORD>(folder.size()));
  folder.resize(n);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  // Loaded by full path from the program's own folder, never through the search order.
  HMODULE world = ::LoadLibraryExW((folder + L"simphone.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!world) return 6;
  auto serve = reinterpret_cast<simphone::ServeEntry>(
      reinterpret_cast<void*>(::GetProcAddress(world, simphone::kServeEntryName)));
  return serve ? serve(argc, argv) : 6;
}
