#pragma once
// The event-log handler for Z7 phones over the Kel library. The phone keeps its log in
// three folders; ReadBegin walks each folder entry by entry with KEL_ELOG_FOLDER, makes
// one item of every time stamp of every entry, and keeps the items newest first across
// the folders. ReadNext only delivers stored items and never sends. The phone's change
// message 0x31E and the library's link notice become notifications.
//
// Lifecycle: built by ELOGAPI_OpenHandle (joins the handle set, acquires the Kel binding),
// Open (connection, worker, callback registration, subscription to 0x31E), Close
// (unsubscribe, unregister, close connection, stop worker), destroyed by ELOGAPI_CloseHandle
// or the family's close-all (releases the binding first, then the core the stored items).
//
// Threading: the reads run on client threads under the core's read lock. The IKelNotify
// operations run on the Kel library's threads; they only build a record and push it.
#include <cstdint>

#include "binding/kel_link.h"
#include "binding/kel_notify.h"
#include "eventlog/event_log_handler.h"
#include "eventlog/kel_log_messages.h"

namespace phoneapi {

class CKelEventLogZ7 : public CEventLogHandler, public IKelNotify {
 public:
  CKelEventLogZ7();
  ~CKelEventLogZ7() override;

  uint32_t Open(const wchar_t* serialNumber, uint32_t* media) override;
  uint32_t Close() override;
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

  KelLink link_;
};

}  // namespace phoneapi
