#pragma once
// Records exchanged with the device-management library. Little-endian, 8-byte pointers;
// sizes and offsets are the library's contract and pinned below.
#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <cstdint>

namespace phoneapi {

using QenManagerHandle = void*;

// Information kinds of "QENAGetDeviceInfo" and "QENAFreeDeviceInfoStructure".
inline constexpr uint32_t kQenGeneralInformation = 0x10000;
inline constexpr uint32_t kQenPropertyRequest = 0x1000000;
// First argument of "QENAFreeDeviceStructure" as the lookup passes it.
inline constexpr uint32_t kQenFreeDeviceStructureKind = 1;

// One way of reaching the phone (cable, infrared, ...), told apart by its media value.
struct QenConnectionEntry {
  uint32_t value1;
  uint32_t media;
  const wchar_t* text1;
  const wchar_t* text2;
  uint32_t value2;
  uint32_t reserved;
};
static_assert(sizeof(QenConnectionEntry) == 32);
static_assert(offsetof(QenConnectionEntry, media) == 4);
static_assert(offsetof(QenConnectionEntry, text1) == 8);
static_assert(offsetof(QenConnectionEntry, text2) == 16);
static_assert(offsetof(QenConnectionEntry, value2) == 24);

// Filled by "QENAGetDevice" into memory the caller zeroed; released by
// "QENAFreeDeviceStructure".
struct QenDeviceStructure {
  const wchar_t* text[4];
  uint32_t connectionCount;
  uint32_t reserved;
  QenConnectionEntry* connections;
};
static_assert(sizeof(QenDeviceStructure) == 48);
static_assert(offsetof(QenDeviceStructure, connectionCount) == 32);
static_assert(offsetof(QenDeviceStructure, connections) == 40);

// Owned by the library; "QENAGetDeviceInfo" with kGeneralInformation hands out its address.
struct QenGeneralInformation {
  uint32_t reserved;
  uint32_t platform;
  const wchar_t* text1;
  const wchar_t* text2;
  const wchar_t* text3;
  uint32_t value1;
  uint32_t value2;
};
static_assert(sizeof(QenGeneralInformation) == 40);
static_assert(offsetof(QenGeneralInformation, platform) == 4);
static_assert(offsetof(QenGeneralInformation, text1) == 8);
static_assert(offsetof(QenGeneralInformation, text3) == 24);
static_assert(offsetof(QenGeneralInformation, value1) == 32);
static_assert(offsetof(QenGeneralInformation, value2) == 36);

// Property types of a request entry.
inline constexpr uint32_t kQenPlainProperty = 1;
inline constexpr uint32_t kQenFolderProperty = 0x507004;

// One property asked for; the library sets `status` (0: answered) and `value`.
struct QenPropertyEntry {
  uint32_t size;  // sizeof(QenPropertyEntry); 0 ends the list
  uint32_t type;
  const wchar_t* name;
  uint32_t status;
  uint32_t reserved;
  BSTR value;
};
static_assert(sizeof(QenPropertyEntry) == 32);
static_assert(offsetof(QenPropertyEntry, type) == 4);
static_assert(offsetof(QenPropertyEntry, name) == 8);
static_assert(offsetof(QenPropertyEntry, status) == 16);
static_assert(offsetof(QenPropertyEntry, value) == 24);

// Built by the caller; the entries follow until one whose size is 0 (not counted).
struct QenPropertyRequest {
  uint32_t size;  // sizeof(QenPropertyRequest)
  uint32_t count;
  QenPropertyEntry* entries;
};
static_assert(sizeof(QenPropertyRequest) == 16);
static_assert(offsetof(QenPropertyRequest, count) == 4);
static_assert(offsetof(QenPropertyRequest, entries) == 8);

// The 16-byte block of "QENAModemConfig", passed to the library by address of a copy.
struct QenModemConfigBlock {
  uint8_t bytes[16];
};
static_assert(sizeof(QenModemConfigBlock) == 16);

}  // namespace phoneapi
