#pragma once
// A handler's worker thread with its first-in-first-out queue of notification records of
// type T.
//
// Typical usage (NotifyingHandler derives from it and wires in the family's delivery):
//   CKelNotification<_MY_NTF> worker(registry, &DeliverMyRecord);
//   worker.Start();
//   worker.Push(new _MY_NTF{...});   // any thread; the queue owns the record from here
//   worker.Stop(30000);
//
// The queue and the delivery live in a RecordQueue<T> shared with the worker threads (see
// record_queue.h for ownership and threading): the worker never runs inside this object,
// so a worker abandoned after its stop time-out cannot touch it once it is destroyed.
// After Stop no further record is delivered; the rest wait in the queue for the next
// Start, and are released undelivered when this object is destroyed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "base/fault_guard.h"
#include "base/pointer_check.h"
#include "notify/interface_registry.h"
#include "notify/record_queue.h"
#include "notify/worker_thread.h"
#include "notify/worker_time_outs.h"
#include "phoneapi.h"

namespace phoneapi {

template <typename T>
class CKelNotification : public CKelThread {
 public:
  // Time-out used by the owning handler's StopWorker.
  static constexpr uint32_t kStopTimeout = kWorkerStopTimeoutMs;

  CKelNotification(std::shared_ptr<InterfaceRegistry> registry, typename RecordQueue<T>::DeliverFunction deliver)
      : CKelNotification(std::make_shared<RecordQueue<T>>(std::move(registry), deliver)) {}

  // Stops the worker (normally already stopped by the owner) and releases what is queued.
  ~CKelNotification() override {
    Stop(kWorkerDestructorStopTimeoutMs);
    queue_->ReleaseAll();
  }

  // Starts the worker; records queued while no worker ran are then picked up at once.
  uint32_t Start() {
    const uint32_t result = CKelThread::Start();
    if (queue_->Size() != 0) SignalWork();
    return result;
  }

  // Queues a record for delivery; a null or unreadable record is ignored. When the queue's
  // storage cannot be obtained the record is not queued (it stays the caller's) and
  // 0x80100010 is returned, the code the queue's contract names for it (a producer is a
  // message library's callback, which hears this code).
  uint32_t Push(T* record) {
    if (!IsReadablePointer(record)) return RC_OK;
    bool wasEmpty = false;
    if (CatchAsResult([&] {
          wasEmpty = queue_->Append(record);
          return RC_OK;
        }) != RC_OK) {
      return RC_UNEXPECTED_EXCEPTION;
    }
    if (wasEmpty) SignalWork();
    return RC_OK;
  }

  // Delivers one record to the registered interfaces in ascending address order, then
  // releases it, on the calling thread, as the worker does for each queued record.
  // Implemented here, not by each handler: the delivery is the queue's (the family's call
  // of one interface comes with the queue), and an override in the handler would take a
  // slot of the handler's primary table under this compiler's ABI, moving the family's
  // operations off their slots.
  virtual uint32_t Process(T* record) { return queue_->DeliverAndRelease(record); }

  // Number of records waiting (for diagnostics and tests).
  size_t QueuedCount() { return queue_->Size(); }

 private:
  explicit CKelNotification(const std::shared_ptr<RecordQueue<T>>& queue) : CKelThread(queue), queue_(queue) {}

  const std::shared_ptr<RecordQueue<T>> queue_;
};

}  // namespace phoneapi
