#include "eventlog/kel_event_log_z7.h"

#include <vector>

#include "base/fault_guard.h"
#include "base/result.h"
#include "binding/link_exchange.h"
#include "eventlog/kel_log_replies.h"
#include "notify/notification_channel.h"

namespace phoneapi {
namespace {

// Sets the request fields of a folder record; the rest keeps what the last reply wrote.
void SetRequest(KelFolderMessage& record, uint8_t operation, uint8_t folder) {
  record.size = sizeof record;
  record.operation = operation;
  record.fixedOne = 1;
  record.fixedZero = 0;
  record.folder = folder;
}

// The positions a folder walk has read. A position is 16 bits, so a walk that stops at
// the first position it meets again sends at most 65,537 requests, whatever the phone
// answers.
class VisitedPositions {
 public:
  VisitedPositions() : seen_(65536, false) {}
  // True the first time `position` is seen.
  bool Visit(uint16_t position) {
    if (seen_[position]) return false;
    seen_[position] = true;
    return true;
  }

 private:
  std::vector<bool> seen_;
};

}  // namespace

// The connection subscribes to the change message.
CKelEventLogZ7::CKelEventLogZ7() : LinkedHandler(kKelElogChanged) {}

// The three folders, each whatever the one before gave, then the time order settled
// once over everything they stored. Only when no folder could be read at all (every
// one answered 0x330) is the read a failure. A folder walk whose storage runs out (its
// visited positions, the store's room for an item) ends that folder with 0x80100010; its
// owners are released as the exception passes. The walk holds no fault guard: the replies
// are read under guards of their own.
uint32_t CKelEventLogZ7::ReadBegin() {
  auto guard = LockReadState();
  uint32_t emptyFolders = 0;
  for (uint8_t folder = 1; folder <= 3; ++folder) {
    const uint32_t read = CatchAsResult([&] { return ReadFolder(folder); });
    if (read == kKelFolderEmpty) ++emptyFolders;
  }
  stored_.SettleTimeOrder();
  return emptyFolders == 3 ? RC_LOG_NOT_AVAILABLE : RC_OK;
}

// Delivers the next stored item; never sends.
uint32_t CKelEventLogZ7::ReadNext(ELOG_ITEM* item) {
  auto guard = LockReadState();
  if (!stored_.HasItemAtReadPosition()) return RC_NO_MORE_ITEMS;
  // The export has checked the client's record; null asks only whether one is left.
  if (item == nullptr) return RC_OK;
  return stored_.CopyOut(item);
}

// Releases every stored item and resets the read position.
uint32_t CKelEventLogZ7::ReadEnd() { return ReleaseStoredItems(); }

// A failed first-entry request leaves the first position 0 and is not reported; the
// last-entry request's failure, or its free's result, is the result.
uint32_t CKelEventLogZ7::GetFolderBounds(uint8_t folder, FolderBounds& bounds) {
  KelFolderMessage record = {};
  KelExchange exchange(link_, kKelElogFolder, &record);
  SetRequest(record, kFolderOpFirst, folder);
  record.position = kBoundsPosition;
  if (exchange.Send() == RC_OK) {
    bounds.first = record.position;
    exchange.Release();
  }
  SetRequest(record, kFolderOpLast, folder);
  RETURN_IF_NOT_OK(exchange.Send());
  bounds.last = record.position;
  return exchange.Release();
}

// The walk from the first entry on, one request per entry. It ends when a request fails
// (0x33B, past the end, read as 0x80100025), with the reply after the one that completed
// both bounds, when an entry cannot be converted, or when the phone answers a position
// this walk has already read (a phone that wraps around after its last entry would
// otherwise keep the walk going forever when the bounds are not met).
uint32_t CKelEventLogZ7::ReadFolder(uint8_t folder) {
  stored_.ResetReadPosition();
  // One exchange for the whole walk (the bounds' requests nest in it): every reply of the
  // walk goes back to the library that made it, each before the next request.
  KelFolderMessage record = {};
  KelExchange walk(link_, kKelElogFolder, &record);
  FolderBounds bounds;
  RETURN_IF_NOT_OK(GetFolderBounds(folder, bounds));
  bool firstSeen = false;
  bool lastSeen = false;
  VisitedPositions visited;
  SetRequest(record, kFolderOpFirst, folder);
  record.position = kFirstEntryPosition;
  uint32_t result = RC_OK;
  while (result == RC_OK) {
    result = walk.Send();
    if (result != RC_OK) {
      if (result == kKelPastEnd) result = RC_LOG_NOT_AVAILABLE;
      break;
    }
    const uint16_t position = record.position;
    if (firstSeen && lastSeen) break;
    if (!visited.Visit(position)) break;
    if (position == bounds.first) firstSeen = true;
    if (position == bounds.last) lastSeen = true;
    result = walk.ConvertReply([&] { return StoreFolderEntry(record, folder, stored_); });
    walk.Release();
    SetRequest(record, kFolderOpNext, folder);
    record.position = position;
  }
  return result;
}

// The library's notice without data, for OnLinkNotify.
uint32_t CKelEventLogZ7::LinkNotice() {
  _ELOG_NOTIFY_DATA* record = NewLinkNotice();
  if (record == nullptr) return RC_OK;
  return QueueOrRelease(*this, record);
}

// The change message (change byte 1 or 3) becomes a change notice.
uint32_t CKelEventLogZ7::MessageArrived(uint32_t messageIdentifier, void* message) {
  _ELOG_NOTIFY_DATA* record = ConvertLogChange(messageIdentifier, message);
  if (record == nullptr) return RC_OK;
  return QueueOrRelease(*this, record);
}

}  // namespace phoneapi
