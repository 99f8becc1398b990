#pragma once
// Where a service library is loaded from, and from where it never is.
//
// The path that the configuration key registers for the library is read as UTF-16, of any
// length, a REG_EXPAND_SZ value expanded; it is loaded when it is a full path, with its
// own dependencies looked up only in its own folder and in the safe default folders. When
// there is no such path, or it does not load, the library's default file name is looked
// up in the safe default folders alone: the application's folder, System32 and the
// folders the application added (AddDllDirectory). Never in the current folder or the
// folders of PATH, where any user can leave a library of that name for the client to run.
// The process's own search order is the application's and stays as it is.
//
// Typical usage (ServiceBinding, under its lock):
//   UniqueModule loaded(LoadServiceLibrary("DXIFAPI", "TDMY_DXIFAPI.dll"));
//   if (!loaded) return RC_LIBRARY_NOT_FOUND;
//
// Threading: any thread; no lock of its own. Nothing throws: a path of the usual length
// is read into the object itself, and a longer one whose buffer cannot be allocated
// counts as a registered path that cannot be read.
#include <windows.h>

#include <cstddef>
#include <memory>

namespace phoneapi {

// A zero-terminated path as the registry gives it: held in the object for the usual
// lengths (an open reads one and allocates nothing for it), on the heap beyond.
class LibraryPath {
 public:
  LibraryPath() = default;
  LibraryPath(const LibraryPath&) = delete;
  LibraryPath& operator=(const LibraryPath&) = delete;

  // The path, or null when there is none.
  const wchar_t* get() const { return text_; }
  explicit operator bool() const { return text_ != nullptr; }

  // Zero-filled room for `characters` characters, which becomes the path; null (and no
  // path) when it cannot be had. Replaces what the object held.
  wchar_t* Reserve(size_t characters);
  // No path.
  void Clear() { text_ = nullptr; }

 private:
  static constexpr size_t kHeldCharacters = MAX_PATH + 1;
  wchar_t held_[kHeldCharacters];
  std::unique_ptr<wchar_t[]> heap_;
  wchar_t* text_ = nullptr;
};

// Reads the path registered under value `valueName` of the configuration key into `path`;
// false (and no path) when the key or the value is missing, the value is neither REG_SZ
// nor REG_EXPAND_SZ, or it is empty.
bool ReadRegisteredPath(const char* valueName, LibraryPath& path);

// Whether `path` names a file from a root: a drive and its root folder ("C:\", "C:/"), or
// a network or device path ("\\server\share\...", "\\?\C:\..."). A relative path, one
// relative to a drive's current folder ("C:file") or to the current drive ("\file") is
// not one.
bool IsFullyQualifiedPath(const wchar_t* path);

// Loads the library registered under `valueName`, or else `defaultFileName`, as said
// above; null when neither loads.
HMODULE LoadServiceLibrary(const char* valueName, const char* defaultFileName);

}  // namespace phoneapi
