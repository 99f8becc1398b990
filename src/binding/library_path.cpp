// Reading a service library's registered path as UTF-16 and loading it only from safe
// folders (library_path.h).
#include "binding/library_path.h"

#include <cstring>
#include <new>

#include "base/win_handles.h"
#include "binding/configuration_key.h"

namespace phoneapi {

namespace {

// The registered library itself: its own folder for its dependencies, then the safe
// default folders.
constexpr DWORD kRegisteredPathSearch = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
// The default file name: the application's folder, System32 and the folders the
// application added, nothing else.
constexpr DWORD kDefaultNameSearch = LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

// A value that changes between the query of its size and its read is read again, this
// many times at most.
constexpr int kReadAttempts = 4;

// Room for the value names and default file names of the bindings (short ASCII texts).
constexpr size_t kNameCapacity = 64;

// The ASCII text `text` as UTF-16 in `out`; false when it does not fit.
bool WidenName(const char* text, wchar_t (&out)[kNameCapacity]) {
  size_t i = 0;
  for (; text[i] != '\0'; ++i) {
    if (i + 1 == kNameCapacity) return false;
    out[i] = static_cast<unsigned char>(text[i]);
  }
  out[i] = L'\0';
  return true;
}

// `text` with its environment variables expanded, as REG_EXPAND_SZ asks, into `expanded`.
bool Expand(const wchar_t* text, LibraryPath& expanded) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    const DWORD needed = ::ExpandEnvironmentStringsW(text, nullptr, 0);
    wchar_t* room = needed != 0 ? expanded.Reserve(needed) : nullptr;
    if (room == nullptr) break;
    const DWORD written = ::ExpandEnvironmentStringsW(text, room, needed);
    if (written == 0) break;
    if (written <= needed) return true;  // else the environment changed in between
  }
  expanded.Clear();
  return false;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

wchar_t* LibraryPath::Reserve(size_t characters) {
  text_ = nullptr;
  heap_.reset();
  if (characters <= kHeldCharacters) {
    std::memset(held_, 0, characters * sizeof(wchar_t));
    text_ = held_;
  } else {
    heap_.reset(new (std::nothrow) wchar_t[characters]());
    text_ = heap_.get();
  }
  return text_;
}

bool ReadRegisteredPath(const char* valueName, LibraryPath& path) {
  path.Clear();
  wchar_t name[kNameCapacity];
  if (!WidenName(valueName, name)) return false;
  UniqueRegKey key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kConfigurationKeyW, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
  LibraryPath written;  // the value as written; REG_SZ is it, REG_EXPAND_SZ is expanded from it
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    const DWORD sizedType = type;
    // One character more than the data fills (an odd count of bytes fills half of its last
    // one): the registry does not guarantee the terminator, and this one is never written.
    LibraryPath& target = sizedType == REG_SZ ? path : written;
    wchar_t* room = target.Reserve((bytes + sizeof(wchar_t) - 1) / sizeof(wchar_t) + 1);
    if (room == nullptr) return false;
    DWORD read = bytes;
    const LSTATUS status = ::RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(room), &read);
    if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && type != sizedType)) continue;  // changed in between
    if (status != ERROR_SUCCESS || room[0] == L'\0') break;
    return sizedType == REG_SZ || Expand(written.get(), path);
  }
  path.Clear();
  return false;
}

bool IsFullyQualifiedPath(const wchar_t* path) {
  if (IsSeparator(path[0])) return IsSeparator(path[1]);
  const bool driveLetter = (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
  return driveLetter && path[1] == L':' && IsSeparator(path[2]);
}

HMODULE LoadServiceLibrary(const char* valueName, const char* defaultFileName) {
  LibraryPath registered;
  if (ReadRegisteredPath(valueName, registered) && IsFullyQualifiedPath(registered.get())) {
    if (HMODULE module = ::LoadLibraryExW(registered.get(), nullptr, kRegisteredPathSearch)) return module;
  }
  wchar_t fileName[kNameCapacity];
  if (!WidenName(defaultFileName, fileName)) return nullptr;
  return ::LoadLibraryExW(fileName, nullptr, kDefaultNameSearch);
}

}  // namespace phoneapi
