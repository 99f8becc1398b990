#pragma once
// The abstract handler behind every event-log handle: one concrete class per message
// library (DXIF phones, Z7 phones over Kel). The exports call the operations after their
// argument checks.
#include <cstdint>

#include "api/handle_bases.h"
#include "eventlog/elog_notify_data.h"
#include "notify/notifying_handler.h"
#include "phoneapi.h"

namespace phoneapi {

class CEventLogHandler : public NotifyingHandler<CHandleBaseEL, _ELOG_NOTIFY_DATA, IELogNotify> {
 public:
  // Slots 7 to 9: a read of the phone's log.
  virtual uint32_t ReadBegin() = 0;
  virtual uint32_t ReadNext(ELOG_ITEM* item) = 0;
  virtual uint32_t ReadEnd() = 0;
};

}  // namespace phoneapi
