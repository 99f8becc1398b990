#include "eventlog/event_log_handler.h"

namespace phoneapi {

// ReadEnd of both handlers, under the read lock like every read operation.
uint32_t CEventLogHandler::ReleaseStoredItems() {
  auto guard = LockReadState();
  stored_.Release();
  return RC_OK;
}

}  // namespace phoneapi
