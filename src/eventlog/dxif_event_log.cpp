#include "eventlog/dxif_event_log.h"

#include "base/result.h"
#include "binding/link_exchange.h"
#include "eventlog/dxif_log_messages.h"
#include "eventlog/dxif_log_replies.h"
#include "notify/notification_channel.h"

namespace phoneapi {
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
  // The export has checked the client's record; null is the fetch alone.
  if (item == nullptr) return result;
  if (!stored_.HasItemAtReadPosition()) return RC_UNEXPECTED_EXCEPTION;
  RETURN_IF_NOT_OK(stored_.CopyOut(item));
  return result;
}

// Releases every stored item and resets the read position.
uint32_t CDxifEventLog::ReadEnd() { return ReleaseStoredItems(); }

// The reply is released whatever its conversion gave. What the conversion holds (an item
// on its way to the store, the store's storage) is released as usual when the store cannot
// grow (std::bad_alloc, 0x80100010).
uint32_t CDxifEventLog::FetchItems(uint32_t identifier) {
  if (identifier != kDxifElogReadFirst && identifier != kDxifElogReadMore) return RC_INVALID_PARAMETER;
  if (identifier == kDxifElogReadFirst) stored_.ResetReadPosition();
  DxifLogReadMessage record = {};
  record.header.size = sizeof record;
  record.header.identifier = identifier;
  DxifExchange exchange(link_, &record.header);
  RETURN_IF_NOT_OK(exchange.Send());
  const uint32_t converted = exchange.ConvertReply([&] { return StoreEntries(record, stored_); });
  const uint32_t freed = exchange.Release();
  return converted != RC_OK ? converted : freed;
}

// The change message becomes a change notice; every other message is ignored.
uint32_t CDxifEventLog::MessageArrived(DxifMessageHeader* message) {
  _ELOG_NOTIFY_DATA* record = ConvertLogChange(message);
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
