#include "eventlog/dxif_log_replies.h"

#include "base/foreign_memory.h"
#include "phoneapi.h"

namespace phoneapi {
namespace {

// The item of one reply entry; the texts are copies, the reply keeps its own.
void FillItem(ELOG_ITEM& item, const DxifLogEntry& entry) {
  item.size = sizeof item;
  item.entryId = entry.entryId;
  item.category = entry.category;
  item.kind = entry.kind;
  item.value = entry.value;
  item.data1 = entry.data1;
  item.data2 = entry.data2;
  item.text1 = CopyString(entry.text1);
  item.text2 = CopyString(entry.text2);
  item.extra = entry.extra;
  item.year = entry.year;
  item.month = entry.month;
  item.day = entry.day;
  item.hour = entry.hour;
  item.minute = entry.minute;
  item.second = entry.second;
  item.reserved1 = 0xFFFF;
  item.reserved2 = 0xFFFF;
}

}  // namespace

uint32_t StoreEntries(const DxifLogReadMessage& reply, StoredLogItems& stored) {
  if (reply.entries == nullptr) return RC_OK;
  return ReadForeignArray(reply.entries, reply.entryCount, [&](const DxifLogEntry& entry) -> uint32_t {
    OwnedLogItem item = NewLogItem();
    if (!item) return RC_NO_MEMORY;
    FillItem(*item, entry);
    stored.Append(std::move(item));
    return RC_OK;
  });
}

_ELOG_NOTIFY_DATA* ConvertLogChange(const DxifMessageHeader* message) {
  DxifLogChangedMessage changed = {};
  if (!ReadForeign(&changed, message, kDxifLogChangedReadBytes)) return nullptr;
  if (changed.header.identifier != kDxifElogChanged) return nullptr;
  const uint32_t change = changed.change != 0 ? changed.change : PHONEAPI_VALUE_NOT_AVAILABLE;
  const uint32_t entryId = changed.entryId != 0 ? changed.entryId : PHONEAPI_VALUE_NOT_AVAILABLE;
  return NewChangeNotice(change, entryId);
}

}  // namespace phoneapi
