#pragma once
// The event-log handler for Z7 phones over the Kel library. The phone keeps its log in
// three folders; ReadBegin walks each folder entry by entry with KEL_ELOG_FOLDER, makes
// one item of every time stamp of every entry, and keeps the items newest first across
// the folders. ReadNext only delivers stored items and never sends. The phone's change
// message 0x31E and the library's link notice become notifications.
//
// Lifecycle: the Kel-linked handler's (handles/linked_handler.h); the connection subscribes
// to 0x31E, and after the binding the core releases the stored items.
//
// Threading: the reads run on client threads under the core's read lock. The IKelNotify
// operations run on the Kel library's threads; they only build a record and push it.
#include <cstdint>

#include "eventlog/event_log_handler.h"
#include "eventlog/kel_log_messages.h"
#include "handles/linked_handler.h"

namespace phoneapi {

class CKelEventLogZ7 : public KelLinkedHandler<CEventLogHandler> {
 public:
  CKelEventLogZ7();

  uint32_t ReadBegin() override;
  uint32_t ReadNext(ELOG_ITEM* item) override;
  uint32_t ReadEnd() override;

  // IKelNotify: the link notice, and the change message 0x31E (change byte 1 or 3).
  uint32_t LinkNotice() override;
  uint32_t MessageArrived(uint32_t messageIdentifier, void* record) override;

 private:
  struct FolderBounds {
    uint16_t first = 0;
    uint16_t last = 0;
  };

  // The positions of the folder's first and last entry.
  uint32_t GetFolderBounds(uint8_t folder, FolderBounds& bounds);
  // Every entry of one folder into the stored items (not yet settled in time order).
  uint32_t ReadFolder(uint8_t folder);
};

}  // namespace phoneapi
