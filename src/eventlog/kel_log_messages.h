#pragma once
// The event-log messages of the Kel library for Z7 phones: the folder record of
// KEL_ELOG_FOLDER with the sub-blocks its reply attaches, and the incoming change message.
#include <cstddef>
#include <cstdint>

namespace phoneapi {

inline constexpr uint32_t kKelElogFolder = 0x303;
inline constexpr uint32_t kKelElogChanged = 0x31E;

// Kel results of a folder request, as the library gives them.
inline constexpr uint32_t kKelFolderEmpty = 0x330;  // the folder cannot be read
inline constexpr uint32_t kKelPastEnd = 0x33B;      // no entry after the given position

// Operations of a folder request.
inline constexpr uint8_t kFolderOpFirst = 2;
inline constexpr uint8_t kFolderOpLast = 3;
inline constexpr uint8_t kFolderOpNext = 4;

// The positions sent with kFolderOpFirst: when the entries are read, and for the bounds.
inline constexpr uint16_t kFirstEntryPosition = 0xFFFF;
inline constexpr uint16_t kBoundsPosition = 0;

// Sub-block types; other types are ignored.
inline constexpr uint8_t kSubBlockText2 = 7;
inline constexpr uint8_t kSubBlockText1 = 11;
inline constexpr uint8_t kSubBlockTime = 19;
inline constexpr uint8_t kSubBlockValue = 0x44;

struct KelTimeStamp {
  uint16_t year;
  uint8_t month, day, hour, minute, second;
};
static_assert(sizeof(KelTimeStamp) == 8 && offsetof(KelTimeStamp, month) == 2 && offsetof(KelTimeStamp, second) == 6);

// One sub-block of a folder reply (72 bytes in the reply's array); only the type and the
// first eight bytes of its data are read.
struct KelSubBlock {
  uint8_t notRead[9];
  uint8_t type;
  uint8_t notRead2[6];
  union {
    const wchar_t* text;  // kSubBlockText1, kSubBlockText2
    KelTimeStamp time;    // kSubBlockTime
    uint32_t value;       // kSubBlockValue
  } data;
  uint8_t notRead3[48];
};
static_assert(sizeof(KelSubBlock) == 72 && offsetof(KelSubBlock, type) == 9 && offsetof(KelSubBlock, data) == 16);

// The request and reply of KEL_ELOG_FOLDER.
struct KelFolderMessage {
  uint32_t size;  // 32
  uint8_t operation;
  uint8_t fixedOne;   // 1
  uint8_t fixedZero;  // 0
  uint8_t folder;     // 1, 2 or 3
  uint16_t position;
  uint8_t zero[2];
  uint32_t entryId;  // reply: 0 when the phone gives none
  uint8_t subBlockCount;
  uint8_t zero2[7];
  const KelSubBlock* subBlocks;  // reply: owned by the library until KelFreeMessage
};
static_assert(sizeof(KelFolderMessage) == 32);
static_assert(offsetof(KelFolderMessage, operation) == 4 && offsetof(KelFolderMessage, folder) == 7);
static_assert(offsetof(KelFolderMessage, position) == 8 && offsetof(KelFolderMessage, entryId) == 12);
static_assert(offsetof(KelFolderMessage, subBlockCount) == 16 && offsetof(KelFolderMessage, subBlocks) == 24);

// The part of the incoming change message that is read.
struct KelLogChangedMessage {
  uint8_t notRead[8];
  uint32_t entryId;  // 0 when the phone gives none
  uint16_t position;
  uint8_t change;    // 1 or 3
};
inline constexpr size_t kKelLogChangedReadBytes = offsetof(KelLogChangedMessage, change) + 1;
static_assert(offsetof(KelLogChangedMessage, entryId) == 8 && offsetof(KelLogChangedMessage, position) == 12);
static_assert(kKelLogChangedReadBytes == 15);

}  // namespace phoneapi
