#include "eventlog/kel_log_replies.h"

#include <windows.h>
#include <oleauto.h>

#include "base/foreign_memory.h"
#include "base/win_handles.h"

namespace phoneapi {
namespace {

// Change bytes of the change message and the change codes they give.
constexpr uint8_t kChangeByteFirst = 1;
constexpr uint8_t kChangeByteSecond = 3;

// The most sub-blocks a reply can announce: its count is one byte.
constexpr uint32_t kMaxSubBlocks = 255;

// What the first pass keeps of an entry's sub-blocks.
struct EntryParts {
  const wchar_t* text1 = nullptr;
  const wchar_t* text2 = nullptr;
  KelTimeStamp times[kMaxSubBlocks];
  uint32_t timeCount = 0;
  uint32_t values[kMaxSubBlocks];  // the value stack, top at valueCount - 1
  uint32_t valueCount = 0;
};

// First pass, one sub-block at a time in array order: the texts, time stamps and values.
void CollectSubBlock(const KelSubBlock& block, EntryParts& parts) {
  switch (block.type) {
    case kSubBlockText2: parts.text2 = block.data.text; break;
    case kSubBlockText1: parts.text1 = block.data.text; break;
    case kSubBlockTime: parts.times[parts.timeCount++] = block.data.time; break;
    case kSubBlockValue: parts.values[parts.valueCount++] = block.data.value; break;
    default: break;
  }
}

// The first pass over the reply's sub-block array, as far as the array holds them: false
// when it cannot be read as far as its count says (a null array with a non-zero count
// among them). The count is one byte, so EntryParts has room for every sub-block.
bool ReadSubBlocks(const KelFolderMessage& reply, EntryParts& parts) {
  return ReadForeignArray(reply.subBlocks, reply.subBlockCount,
                          [&](const KelSubBlock& block) { CollectSubBlock(block, parts); }) == RC_OK;
}

}  // namespace

// The folders hold the kinds in this order on Z7 phones.
uint32_t KindOfFolder(uint8_t folder) {
  switch (folder) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 1;
    default: return 0;
  }
}

// First pass over the sub-blocks, then one item per time stamp in sub-block order.
uint32_t StoreFolderEntry(const KelFolderMessage& reply, uint8_t folder, StoredLogItems& stored) {
  EntryParts parts;
  if (!ReadSubBlocks(reply, parts)) return RC_UNEXPECTED_EXCEPTION;
  if (parts.timeCount == 0) return RC_OK;
  UniqueBstr text1(CopyString(parts.text1));
  UniqueBstr text2(CopyString(parts.text2));
  const uint32_t entryId = reply.entryId != 0 ? reply.entryId : reply.position;
  // Second pass: one item per time stamp, in sub-block order.
  for (uint32_t t = 0; t < parts.timeCount; ++t) {
    OwnedLogItem item = NewLogItem();
    if (!item) continue;
    const KelTimeStamp& time = parts.times[t];
    item->size = sizeof(ELOG_ITEM);
    item->entryId = entryId;
    item->category = 1;
    item->kind = KindOfFolder(folder);
    item->value = parts.valueCount > 0 ? parts.values[--parts.valueCount] : PHONEAPI_VALUE_NOT_AVAILABLE;
    item->data1 = PHONEAPI_VALUE64_NOT_AVAILABLE;
    item->data2 = PHONEAPI_VALUE64_NOT_AVAILABLE;
    // Every item gets copies of the texts; the last one takes the entry's own.
    const bool last = t + 1 == parts.timeCount;
    item->text1 = last ? text1.release() : CopyStoredText(text1.get());
    item->text2 = last ? text2.release() : CopyStoredText(text2.get());
    item->extra = 0;
    item->year = time.year;
    item->month = time.month;
    item->day = time.day;
    item->hour = time.hour;
    item->minute = time.minute;
    item->second = time.second;
    item->reserved1 = PHONEAPI_VALUE_NOT_AVAILABLE;
    item->reserved2 = PHONEAPI_VALUE_NOT_AVAILABLE;
    stored.InsertByTime(std::move(item));
  }
  return RC_OK;
}

_ELOG_NOTIFY_DATA* ConvertLogChange(uint32_t messageIdentifier, const void* message) {
  if (messageIdentifier != kKelElogChanged) return nullptr;
  KelLogChangedMessage changed = {};
  if (!ReadForeign(&changed, message, kKelLogChangedReadBytes)) return nullptr;
  if (changed.change != kChangeByteFirst && changed.change != kChangeByteSecond) return nullptr;
  const uint32_t change = changed.change == kChangeByteFirst ? 1 : 2;
  const uint32_t entryId = changed.entryId != 0 ? changed.entryId : changed.position;
  return NewChangeNotice(change, entryId);
}

}  // namespace phoneapi
