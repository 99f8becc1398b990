#pragma once
// The library's configuration key, written and cleaned up by tests that drive the
// bindings directly (linked against the library's code).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/win_handles.h"
#include "binding/configuration_key.h"

namespace phonetest {

// Writes a value of the configuration key.
inline void SetConfigurationValue(const char* name, DWORD type, const void* data, DWORD size) {
  phoneapi::UniqueRegKey key;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, phoneapi::kConfigurationKeyA, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
}

inline void SetConfigurationString(const char* name, const std::string& value) {
  SetConfigurationValue(name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

inline void SetConfigurationDword(const char* name, DWORD value) {
  SetConfigurationValue(name, REG_DWORD, &value, sizeof(value));
}

// Removes a value of the configuration key; a missing value is fine.
inline void DeleteConfigurationValue(const char* name) {
  phoneapi::UniqueRegKey key;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, phoneapi::kConfigurationKeyA, 0, KEY_ALL_ACCESS, key.put()) !=
      ERROR_SUCCESS) {
    return;
  }
  ::RegDeleteValueA(key.get(), name);
}

}  // namespace phonetest
