/*
 * Pins down the byte layout of the records that callers and the simulator exchange, so that caller
 * memory can be read and written through plain structs. A message may point to further blocks, and
 * a count or type field beside the pointer tells how many there are or which struct to read them
 * as. Padding is largely spelled out as named fields, and the assertions stop the build when a
 * checked size or offset moves. The structs release nothing themselves: whoever fills a pointer
 * has to track what it points to.
 */
#pragma once
// Records exchanged with the callers of the three service libraries, as they lie in
// memory (little-endian, 8-byte pointers). Every reader and writer in the simulator
// goes through these structs.
#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <cstdint>

namespace simphone {

// ---- Device management ----
struct QenDeviceStructure {
  wchar_t* text[4];
  uint32_t connectionCount;
  // Takes up the four bytes that 8-byte alignment would leave here anyway (32 + 4 + 4 = 40), so
  // that they have a name and can be set to a known value.
  uint32_t gap;
  struct QenConnectionEntry* connections;
};
static_assert(sizeof(QenDeviceStructure) == 48);
static_assert(offsetof(QenDeviceStructure, connectionCount) == 32);
static_assert(offsetof(QenDeviceStructure, connections) == 40);

// Entries lie back to back in the array of the device structure, so the trailing gap matters: 28
// bytes of fields plus 4 give the stride of 32 that a reader steps by.
struct QenConnectionEntry {
  uint32_t value1;
  uint32_t media;
  wchar_t* text1;
  wchar_t* text2;
  uint32_t value2;
  uint32_t gap;
};
static_assert(sizeof(QenConnectionEntry) == 32);
static_assert(offsetof(QenConnectionEntry, value2) == 24);

struct QenGeneralInfo {
  uint32_t size;
  uint32_t platform;
  wchar_t* text[3];
  uint32_t value1;
  uint32_t value2;
};
static_assert(sizeof(QenGeneralInfo) == 40);
static_assert(offsetof(QenGeneralInfo, value1) == 32);

struct QenPropertyEntry {
  uint32_t size;  // 32; 0 ends the list
  uint32_t type;  // 1 plain value, 0x507004 folder
  const wchar_t* name;
  uint32_t status;  // 0 after the call: answered
  uint32_t gap;
  // A system string carries its length in front of the first character, so only memory from the
  // SysAllocString family may be stored here; an ordinary wide text would break SysFreeString and
  // SysStringLen.
  BSTR value;
};
static_assert(sizeof(QenPropertyEntry) == 32);
static_assert(offsetof(QenPropertyEntry, status) == 16);
static_assert(offsetof(QenPropertyEntry, value) == 24);

struct QenPropertyRequest {
  uint32_t size;  // 16
  uint32_t count;
  QenPropertyEntry* entries;
};
static_assert(sizeof(QenPropertyRequest) == 16);

constexpr uint32_t kQenGeneralInfoKind = 0x10000;
constexpr uint32_t kQenPropertyKind = 0x1000000;
constexpr uint32_t kQenPropertyNotAnswered = 1;  // status of an entry the phone did not answer

// ---- DXIF ----
struct DxifHeader {
  // Every DXIF message struct below starts with these same two fields, so a reader can take the
  // identifier at offset 4 first and only then choose the full struct.
  uint32_t size;
  uint32_t identifier;
};

struct DxifDeviceInfoMessage {  // 0x0B01
  uint32_t size;
  uint32_t identifier;
  // Selects the struct behind payload: 2 is the address, 5 the platform, 6 and 7 the byte pair, 8
  // the operator. Reading the payload as another one would take numbers for pointers.
  uint16_t infoType;
  uint8_t zero[6];
  void* payload;
};
static_assert(sizeof(DxifDeviceInfoMessage) == 24);

struct DxifAddressPayload {  // info type 2
  uint32_t size;
  uint32_t gap;
  uint8_t* address;  // six bytes
};
static_assert(offsetof(DxifAddressPayload, address) == 8);

struct DxifPlatformPayload {  // info type 5
  uint32_t size;
  uint16_t value1;
  uint16_t value2;
  // Keeps value3 at offset 10; without it the field would move up to 8.
  uint16_t gap;
  uint16_t value3;
};
static_assert(offsetof(DxifPlatformPayload, value2) == 6 && offsetof(DxifPlatformPayload, value3) == 10);

struct DxifBytePayload {  // info types 6 and 7
  uint32_t size;
  uint32_t gap;
  uint8_t first;
  uint8_t second;
  uint8_t pad[6];
};
static_assert(offsetof(DxifBytePayload, first) == 8 && sizeof(DxifBytePayload) == 16);

struct DxifOperatorPayload {  // info type 8
  uint32_t size;
  uint32_t gap;
  uint16_t number[3];
  uint16_t pad;
  BSTR text;  // handed over to the caller
};
static_assert(offsetof(DxifOperatorPayload, number) == 8 && offsetof(DxifOperatorPayload, text) == 16);

// Used singly by the create message and as an array by the incoming call information, where entry
// i starts at i * 16.
struct DxifNumberBlock {
  uint32_t size;  // 16
  uint16_t numberKind;
  uint8_t numberAttribute;
  uint8_t numberType;
  wchar_t* number;
};
static_assert(sizeof(DxifNumberBlock) == 16);

struct DxifCreateMessage {  // 0x401
  uint32_t size;
  uint32_t identifier;
  uint8_t callType;
  uint8_t zero[7];
  DxifNumberBlock* number;
  uint8_t callId;
  uint8_t zero2;
  // Two single bytes at 24 and 25 come before it, which puts this 16-bit field on the even offset
  // 26 without hidden padding.
  uint16_t cause;
  uint32_t zero3;
};
static_assert(sizeof(DxifCreateMessage) == 32 && offsetof(DxifCreateMessage, cause) == 26);

struct DxifCallMessage {  // 0x402, 0x403, 0x404; incoming 0x4F7, 0x4FC, 0x4FD, 0x4FE
  uint32_t size;
  uint32_t identifier;
  uint8_t callId;
  uint8_t operation;  // flag byte in incoming messages
  uint16_t cause;
};
static_assert(sizeof(DxifCallMessage) == 12);

struct DxifStatusMessage {  // 0x405
  uint32_t size;
  uint32_t identifier;
  uint8_t callId;
  uint8_t callType;
  uint8_t callState;
  uint8_t callStateDetail;
  uint8_t numberAttribute;
  uint8_t numberType;
  uint16_t zero;
  wchar_t* number;
  uint16_t noCall;
  uint8_t zero2[6];
};
static_assert(sizeof(DxifStatusMessage) == 32 && offsetof(DxifStatusMessage, noCall) == 24);

// The detail byte comes before the state byte here, the reverse of DxifStatusMessage, so these
// fields must be copied one by one and not as a run of bytes.
struct DxifCallInfoMessage {  // incoming 0x4FA, 0x4FF
  uint32_t size;
  uint32_t identifier;
  uint32_t zero;
  uint8_t callId;
  uint8_t callType;
  uint8_t callStateDetail;
  uint8_t callState;
  uint16_t numberCount;
  uint8_t zero2[6];
  DxifNumberBlock* numbers;
  uint16_t cause;
  uint8_t zero3[6];
};
static_assert(sizeof(DxifCallInfoMessage) == 40 && offsetof(DxifCallInfoMessage, callId) == 12);
static_assert(offsetof(DxifCallInfoMessage, numbers) == 24 && offsetof(DxifCallInfoMessage, cause) == 32);

struct DxifLogReadMessage {  // 0x1002, 0x1001
  uint32_t size;
  uint32_t identifier;
  uint32_t entryCount;
  uint32_t unused;
  struct DxifLogEntryRecord* entries;
};
static_assert(sizeof(DxifLogReadMessage) == 24);

struct DxifLogEntryRecord {
  uint32_t size;
  uint32_t entryId;
  uint8_t category;
  uint8_t kind;
  uint16_t gap;
  uint32_t value;
  uint64_t data1;
  uint64_t data2;
  wchar_t* text1;
  wchar_t* text2;
  uint32_t extra;
  uint16_t year;
  uint8_t month, day, hour, minute, second;
  // Fills bytes 59 to 63, so that the entry ends on a multiple of 8 and the pointers of the next
  // entry in the array stay aligned.
  uint8_t pad[5];
};
static_assert(sizeof(DxifLogEntryRecord) == 64 && offsetof(DxifLogEntryRecord, year) == 52);
static_assert(offsetof(DxifLogEntryRecord, second) == 58);

struct DxifLogChangedMessage {  // incoming 0x10FF
  uint32_t size;
  uint32_t identifier;
  uint32_t entryId;
  uint8_t change;
  uint8_t pad[3];
};
static_assert(sizeof(DxifLogChangedMessage) == 16);

struct DxifWallpaperMessage {  // 0x0C01
  uint32_t size;
  uint32_t identifier;
  const wchar_t* path;
};
static_assert(sizeof(DxifWallpaperMessage) == 16);

struct DxifRingingToneMessage {  // 0x0C02
  uint32_t size;
  uint32_t identifier;
  uint8_t toneKind;
  uint8_t zero[7];
  const wchar_t* path;
};
static_assert(sizeof(DxifRingingToneMessage) == 24);

// ---- Kel ----
struct KelBlock {
  uint32_t size;  // 16
  // Decides how data is read: 7 and 11 as KelCallBlockData, 1, 3 and 14 as KelNumberBlockData, 8
  // as KelCauseBlockData.
  uint16_t type;
  uint16_t zero;
  void* data;
};
static_assert(sizeof(KelBlock) == 16);

struct KelCallBlockData {  // types 7, 11
  uint32_t size;  // 8
  uint8_t callType;
  uint8_t callState;
  uint8_t callStateDetail;
  uint8_t pad;
};
static_assert(sizeof(KelCallBlockData) == 8);

// The bytes are named by offset because their meaning depends on the type of the block that points
// here. Byte 4 is the attribute in types 1 and 3 but the number type in type 14, so a reader must
// know the block type first.
struct KelNumberBlockData {  // types 1, 3 (attribute at 4, type at 5); type 14 (type at 4, attribute at 6)
  uint32_t size;  // 16
  uint8_t byte4;
  uint8_t byte5;
  uint8_t byte6;
  uint8_t pad;
  wchar_t* number;
};
static_assert(sizeof(KelNumberBlockData) == 16);

struct KelCauseBlockData {  // type 8
  uint32_t size;  // 16
  uint32_t gap;
  uint32_t cause;
  uint32_t pad;
};
static_assert(offsetof(KelCauseBlockData, cause) == 8);

// Unlike the DXIF messages, Kel records carry no identifier; it travels as a separate argument of
// the send and free calls, and a record alone does not tell which struct it is.
struct KelCreateMessage {  // 0x101
  uint32_t size;  // 16
  uint8_t callId;
  // One byte wide, so a message can describe at most 255 blocks.
  uint8_t blockCount;
  uint16_t zero;
  KelBlock* blocks;
};
static_assert(sizeof(KelCreateMessage) == 16);

struct KelCallMessage {  // 0x102, 0x103, 0x105 to 0x10A
  uint32_t size;  // 24
  uint8_t callId;
  uint8_t zero[19];
};
static_assert(sizeof(KelCallMessage) == 24);

struct KelStatusMessage {  // 0x104, incoming 0x10C
  uint32_t size;  // 16
  uint8_t callId;
  uint8_t selector;    // request of 0x104; block count of 0x10C
  uint8_t blockCount;  // reply of 0x104
  uint8_t zero;
  KelBlock* blocks;
};
static_assert(sizeof(KelStatusMessage) == 16);

// Has the same 16 bytes as KelStatusMessage, but here the count is at offset 5, where the status
// message has its selector; the reply to 0x104 has its count at offset 6.
struct KelCallIndication {  // incoming 0x10C
  uint32_t size;
  uint8_t callId;
  uint8_t blockCount;
  uint16_t zero;
  KelBlock* blocks;
};
static_assert(sizeof(KelCallIndication) == 16);

struct KelSubBlock {
  uint32_t size;  // 72
  uint8_t zero[5];
  // Tells which member of the data union is valid. Reading text from a time sub-block would use
  // the date bytes as an address.
  uint8_t type;
  uint8_t zero2[6];
  union {
    const wchar_t* text;  // SB_TEXT1, SB_TEXT2
    struct {
      uint16_t year;
      uint8_t month, day, hour, minute, second;
    } time;          // SB_TIME
    uint32_t value;  // SB_VALUE
  } data;
  // Bytes 24 to 71. The full 72 are the stride of the array in KelFolderMessage, so they must be
  // there even though no field uses them.
  uint8_t rest[48];
};
static_assert(sizeof(KelSubBlock) == 72 && offsetof(KelSubBlock, type) == 9 && offsetof(KelSubBlock, data) == 16);

struct KelFolderMessage {  // 0x303
  uint32_t size;  // 32
  uint8_t operation;
  uint8_t fixed1;
  uint8_t fixed0;
  uint8_t folder;
  uint16_t position;
  uint16_t zero;
  uint32_t entryId;
  uint8_t subBlockCount;
  uint8_t zero2[7];
  KelSubBlock* subBlocks;
};
static_assert(sizeof(KelFolderMessage) == 32 && offsetof(KelFolderMessage, subBlocks) == 24);
static_assert(offsetof(KelFolderMessage, folder) == 7 && offsetof(KelFolderMessage, entryId) == 12);

// The DXIF counterpart has its identifier at offset 4; here those bytes are zero and the entry id
// follows at 8 in both.
struct KelLogChangedMessage {  // incoming 0x31E
  uint32_t size;  // 16
  uint32_t zero;
  uint32_t entryId;
  uint16_t position;
  uint8_t change;
  uint8_t pad;
};
static_assert(sizeof(KelLogChangedMessage) == 16 && offsetof(KelLogChangedMessage, change) == 14);

constexpr uint8_t kFolderFirst = 2;
constexpr uint8_t kFolderLast = 3;
constexpr uint8_t kFolderNext = 4;
// Values of KelSubBlock::type. The numbers do not follow the order of the texts: the second text
// is 7 and the first is 11.
constexpr uint8_t kSubBlockText2 = 7;
constexpr uint8_t kSubBlockText1 = 11;
constexpr uint8_t kSubBlockTime = 19;
constexpr uint8_t kSubBlockValue = 0x44;

}  // namespace simphone
