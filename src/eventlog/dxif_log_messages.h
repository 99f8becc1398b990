#pragma once
// The event-log messages of the DXIF library: the read record of DXIF_ELOG_READ_FIRST and
// DXIF_ELOG_READ_MORE with the entries its reply attaches, and the incoming change message.
#include <cstddef>
#include <cstdint>

#include "binding/dxif_message.h"

namespace phoneapi {

inline constexpr uint32_t kDxifElogReadMore = 0x1001;
inline constexpr uint32_t kDxifElogReadFirst = 0x1002;
inline constexpr uint32_t kDxifElogChanged = 0x10FF;

// One entry of a read reply, owned by the library until DXIFAPI_FreeMessage.
struct DxifLogEntry {
  uint32_t notRead;
  uint32_t entryId;
  uint8_t category;
  uint8_t kind;
  uint8_t notRead2[2];
  uint32_t value;
  uint64_t data1;
  uint64_t data2;
  const wchar_t* text1;
  const wchar_t* text2;
  uint32_t extra;
  uint16_t year;
  uint8_t month, day, hour, minute, second;
  uint8_t notRead3[5];
};
static_assert(sizeof(DxifLogEntry) == 64);
static_assert(offsetof(DxifLogEntry, entryId) == 4 && offsetof(DxifLogEntry, category) == 8);
static_assert(offsetof(DxifLogEntry, kind) == 9 && offsetof(DxifLogEntry, value) == 12);
static_assert(offsetof(DxifLogEntry, data1) == 16 && offsetof(DxifLogEntry, data2) == 24);
static_assert(offsetof(DxifLogEntry, text1) == 32 && offsetof(DxifLogEntry, text2) == 40);
static_assert(offsetof(DxifLogEntry, extra) == 48 && offsetof(DxifLogEntry, year) == 52);
static_assert(offsetof(DxifLogEntry, month) == 54 && offsetof(DxifLogEntry, second) == 58);

// The request of both reads; the reply writes the entry count and the entries.
struct DxifLogReadMessage {
  DxifMessageHeader header;  // size 24, identifier kDxifElogReadFirst or kDxifElogReadMore
  uint32_t entryCount;
  uint32_t unused;
  const DxifLogEntry* entries;
};
static_assert(sizeof(DxifLogReadMessage) == 24);
static_assert(offsetof(DxifLogReadMessage, entryCount) == 8 && offsetof(DxifLogReadMessage, entries) == 16);

// The part of the incoming change message that is read (the library's record may be longer).
struct DxifLogChangedMessage {
  DxifMessageHeader header;  // identifier kDxifElogChanged
  uint32_t entryId;
  uint8_t change;
};
inline constexpr size_t kDxifLogChangedReadBytes = offsetof(DxifLogChangedMessage, change) + 1;
static_assert(offsetof(DxifLogChangedMessage, entryId) == 8 && kDxifLogChangedReadBytes == 13);

}  // namespace phoneapi
