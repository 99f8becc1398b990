#pragma once
// The one registry key under HKEY_LOCAL_MACHINE that configures the library: the paths
// of the service libraries and "Options" are read from it, and self-registration writes
// the library's own path into it. Ends in a backslash, as the installers write it.
namespace phoneapi {

inline constexpr char kConfigurationKeyA[] = "SOFTWARE\\Tandemy\\API\\";
inline constexpr wchar_t kConfigurationKeyW[] = L"SOFTWARE\\Tandemy\\API\\";

// Bit 0 of "Options": no binding starts a watcher thread.
inline constexpr unsigned long kOptionNoWatcher = 0x1;

}  // namespace phoneapi
