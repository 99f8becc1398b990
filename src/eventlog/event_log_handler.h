#pragma once
// The abstract handler behind every event-log handle: one concrete class per message
// library (DXIF phones, Z7 phones over Kel). The exports call the operations after their
// argument checks.
//
// Read state: the stored items and the read position belong to the read operations
// (ReadBegin, ReadNext, ReadEnd), which run on client threads. A client reads one handle
// from one thread at a time; one that does not must still not corrupt the items or
// crash the library, so each concrete read operation holds the handler's read lock for
// its whole run (LockReadState). Notifications run on the worker and never touch it.
//
// Destruction: the concrete handler releases its binding, then the stored items of a read
// still open go with `stored_` (released as ReadEnd releases them), then the core stops
// the worker and tears down the queue.
#include <cstdint>

#include "base/locks.h"
#include "eventlog/event_log_notification.h"
#include "eventlog/stored_log_items.h"
#include "handles/handle_base.h"
#include "handles/notifying_handler.h"
#include "phoneapi.h"

namespace phoneapi {

// The handle base of every event-log handler: its handles are members of the
// event-log handle set.
class CHandleBaseEL : public HandleBase<Family::EventLog> {
 protected:
  using HandleBase::HandleBase;
};

class CEventLogHandler : public NotifyingHandler<CHandleBaseEL, _ELOG_NOTIFY_DATA, IELogNotify> {
 public:
  // Slots 7 to 9: a read of the phone's log.
  virtual uint32_t ReadBegin() = 0;
  virtual uint32_t ReadNext(ELOG_ITEM* item) = 0;
  virtual uint32_t ReadEnd() = 0;

 protected:
  // Holds the read lock until the returned guard leaves scope.
  CAutoLock LockReadState() { return readLock_.Acquire(); }
  // The read operations' ReadEnd: every stored item released, position back at the start.
  uint32_t ReleaseStoredItems();

  // Used only under LockReadState.
  StoredLogItems stored_;

 private:
  SrwLock readLock_;
};

}  // namespace phoneapi
