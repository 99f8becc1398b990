#pragma once
// How a message library's callback hands the notification record it built to its
// handler's queue, so that the record has one owner on every path: the queue takes it
// over, or refuses it (its storage cannot grow) and leaves it with the caller, and then
// it is released here, with its data. The result is Push's, for the callback to return
// to the library (0 when queued).
//
// Typical usage (a callback of a notifying handler):
//   _CALL_CONTROL_NTF* record = ...;               // built by the callback
//   return QueueOrRelease(*this, record);          // never touched after this
#include <cstdint>

#include "phoneapi.h"

namespace phoneapi {

// `worker` is the handler's CKelNotification<Record>; ReleaseNotificationRecord is found
// beside the record type.
template <class Worker, class Record>
uint32_t QueueOrRelease(Worker& worker, Record* record) {
  const uint32_t pushed = worker.Push(record);
  if (pushed != RC_OK) ReleaseNotificationRecord(record);
  return pushed;
}

}  // namespace phoneapi
