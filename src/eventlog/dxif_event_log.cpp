#include "eventlog/dxif_event_log.h"

#include "base/fault_guard.h"
#include "base/foreign_memory.h"
#include "base/pointer_check.h"
#include "base/result.h"
#include "binding/link_reply.h"
#include "binding/service_binding.h"
#include "eventlog/dxif_log_messages.h"
#include "notify/notification_channel.h"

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

// Converts the reply's entries, first to last, into stored items, as far as the reply's
// array holds them; a count larger than the array then ends the conversion with
// 0x80100010, and an item record that cannot be allocated with 0x80100015. Either way the
// entries converted before stay stored. A null array counts as no entries.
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

}  // namespace

// The first batch; items an earlier read left stored stay before it.
uint32_t CDxifEventLog::ReadBegin() {
  auto guard = LockReadState();
  return FetchItems(kDxifElogReadFirst);
}

// The next stored item, fetching the next batch when every stored item has been
// delivered. The read ends with the library's failure, or 0x80100010 for an empty batch.
uint32_t CDxifEventLog::ReadNext(ELOG_ITEM* item) {
  auto guard = LockReadState();
  uint32_t result = RC_OK;
  if (!stored_.HasItemAtReadPosition()) {
    result = FetchItems(kDxifElogReadMore);
    RETURN_IF_FAILED(result);
  }
  if (!IsReadablePointer(item)) return result;
  if (!stored_.HasItemAtReadPosition()) return RC_UNEXPECTED_EXCEPTION;
  RETURN_IF_NOT_OK(stored_.CopyOut(item));
  return result;
}

// Releases every stored item and resets the read position.
uint32_t CDxifEventLog::ReadEnd() { return ReleaseStoredItems(); }

// The reply is released whatever its conversion gave. The conversion reads the reply
// through guards of its own; what it holds (an item on its way to the store, the store's
// storage) is released as usual when the store cannot grow (std::bad_alloc, 0x80100010).
uint32_t CDxifEventLog::FetchItems(uint32_t identifier) {
  if (identifier != kDxifElogReadFirst && identifier != kDxifElogReadMore) return RC_INVALID_PARAMETER;
  if (identifier == kDxifElogReadFirst) stored_.ResetReadPosition();
  DxifLogReadMessage record = {};
  record.header.size = sizeof record;
  record.header.identifier = identifier;
  ServiceExchange exchange(DxifBinding());
  RETURN_IF_NOT_OK(link_.Send(&record.header));
  DxifReply reply(link_, &record.header);
  const uint32_t converted = CatchAsResult([&] { return StoreEntries(record, stored_); });
  const uint32_t freed = reply.Release();
  return converted != RC_OK ? converted : freed;
}

// A change code or entry identifier of 0 is reported as not available.
uint32_t CDxifEventLog::MessageArrived(DxifMessageHeader* message) {
  DxifLogChangedMessage changed = {};
  if (!ReadForeign(&changed, message, kDxifLogChangedReadBytes)) return RC_OK;
  if (changed.header.identifier != kDxifElogChanged) return RC_OK;
  const uint32_t change = changed.change != 0 ? changed.change : PHONEAPI_VALUE_NOT_AVAILABLE;
  const uint32_t entryId = changed.entryId != 0 ? changed.entryId : PHONEAPI_VALUE_NOT_AVAILABLE;
  _ELOG_NOTIFY_DATA* record = NewChangeNotice(change, entryId);
  if (record == nullptr) return RC_OK;
  return QueueOrRelease(*this, record);
}

// The library's notice without data, for OnLinkNotify.
uint32_t CDxifEventLog::LinkNotice() {
  _ELOG_NOTIFY_DATA* record = NewLinkNotice();
  if (record == nullptr) return RC_OK;
  return QueueOrRelease(*this, record);
}

}  // namespace phoneapi
