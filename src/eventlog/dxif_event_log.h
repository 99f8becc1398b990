#pragma once
// The event-log handler for phones of the DXIF platform: the log comes in batches, the
// first with DXIF_ELOG_READ_FIRST at ReadBegin, the next with DXIF_ELOG_READ_MORE whenever
// ReadNext has delivered every stored item, and is delivered in the order of the replies.
// The phone's change message 0x10FF and the library's link notice become notifications.
//
// Lifecycle: the DXIF-linked handler's (handles/linked_handler.h); after the binding the
// core releases the stored items.
//
// Threading: the reads run on client threads under the core's read lock. The callback
// operations run on the DXIF library's threads; they only build a record and push it.
#include "eventlog/event_log_handler.h"
#include "handles/linked_handler.h"

namespace phoneapi {

class CDxifEventLog : public DxifLinkedHandler<CEventLogHandler> {
 public:
  uint32_t ReadBegin() override;
  uint32_t ReadNext(ELOG_ITEM* item) override;
  uint32_t ReadEnd() override;

  // IDXIFAPINotification: the change message becomes a change notice, the link notice a
  // link notice; every other message is ignored.
  uint32_t MessageArrived(DxifMessageHeader* message) override;
  uint32_t LinkNotice() override;

 private:
  // One exchange of `identifier`; its entries are appended to the stored items.
  uint32_t FetchItems(uint32_t identifier);
};

}  // namespace phoneapi
