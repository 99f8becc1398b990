#pragma once
// The notification channel of a notifying handler: how a record a message library sends
// reaches the client interfaces registered with the handler. Three pieces, each with a
// header of its own and tested on its own:
//   - the queue, RecordQueue<T> (record_queue.h): the records and their delivery walk;
//   - the registry, InterfaceRegistry (interface_registry.h): the registered interfaces
//     and the calls to them in progress;
//   - the worker, CKelThread (worker_thread.h): the thread that drains the queue.
// The handler holds them through its two bases below, CNotificationBase (its face of the
// registry) and CKelNotification<T> (its face of the queue and the worker), in the order
// of the handler's shape (handles/notifying_handler.h). This header states the contract of
// the whole channel.
//
// Typical usage (a handler and its message library's callback):
//   class Handler : public HandleBase, public CNotificationBase, public CKelNotification<Record> {
//     Handler() : CKelNotification<Record>(Registry(), &DeliverOne) {}
//   };
//   handler.Start();                                      // on open
//   handler.RegisterInterface(sink);                      // a client, any time
//   return QueueOrRelease(handler, new Record{...});      // the library's callback
//   handler.Stop(kWorkerStopTimeoutMs);                   // on close
//
// Threads:
// - Producers are the message libraries' callback threads, any number at any time while
//   the handler is open: they build a record and push it (Push, or QueueOrRelease).
// - One worker thread per handler, in the COM multithreaded apartment, is the only
//   consumer: client code runs only there, never on a library's thread, and a slow client
//   never blocks one.
// - Clients register and unregister on their own threads, also from inside a notification
//   (a worker thread).
// - The thread that opens or closes the handle starts and stops the worker; a close from
//   inside a notification stops it from a worker thread.
// No lock of the channel is held while a client's method runs. Two of its locks are held
// together in one place only: the queue's drain takes its records off the producers' side
// all at once, holding its own lock and then the producers' (always in that order).
//
// Who owns what:
// - A record pushed belongs to the queue (a refused one stays the producer's, which
//   QueueOrRelease then releases), then to the delivery, which releases it with its data
//   (ReleaseNotificationRecord, found beside the record type) after the last interface.
//   Records still queued when the handler goes are released undelivered.
// - The queue (with the family's delivery) and the registry are shared by reference
//   between the handler and every worker thread; each thread also holds its run (its
//   events and flags) and a pin on the library's module. So a worker abandoned inside a
//   client's method finds all it touches when the method returns, even after the handler
//   and the library were let go.
// - Client interfaces are borrowed: never reference counted, never deleted; the client
//   keeps one valid until it is unregistered (and no call to it is in progress) or the
//   handle is closed.
//
// Delivery: one record at a time, in push order; each record to every interface
// registered when its delivery began, in ascending address order (one registered during
// it hears from the next record; one unregistered before its turn is skipped), each call
// under the guard, so an interface that throws or faults does not keep the others from
// theirs.
//
// What a stop does (Stop with a time-out, StopWorker): the worker takes no further record;
// the record in delivery still reaches every interface its delivery began with, while the
// stopper waits for the worker up to the time-out. The records left wait for the next
// Start, or are released with the handler. A stop made on a worker thread never waits (a
// worker may be waiting for that very notification); within the close-all, the stops are
// waited for together (SharedStopDeadline).
//
// What an abandon does: a stopper whose time-out passed, or that may not wait, gives the
// worker up. The worker then begins no further client method, also in the middle of a
// record; it is never killed: it ends by itself once the method it is in returns. The stop
// says so with RC_NOTIFICATION_STILL_RUNNING when that method runs on another thread: the
// client must not free that interface before the method has returned. The same holds for
// an unregistration (InterfaceRegistry): it waits, bounded, for a call to the interface in
// progress, not at all on a worker thread, and says when one was still running.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/fault_guard.h"
#include "base/pointer_check.h"
#include "notify/interface_registry.h"
#include "notify/record_queue.h"
#include "notify/worker_thread.h"
#include "phoneapi.h"

namespace phoneapi {

// The handler's face of its registry: the set of client notification interfaces.
class CNotificationBase {
 public:
  CNotificationBase();
  virtual ~CNotificationBase();
  CNotificationBase(const CNotificationBase&) = delete;
  CNotificationBase& operator=(const CNotificationBase&) = delete;

  // Adds an interface; one already there stays once. Never waits. A failed insertion
  // throws std::bad_alloc and leaves the set unchanged.
  void RegisterInterface(void* clientInterface);
  // Removes an interface; one that is not there changes nothing. Waits (bounded by the
  // worker's stop time-out) for a call to it in progress on another thread; on a worker
  // thread of the library it does not wait. RC_OK, or RC_NOTIFICATION_STILL_RUNNING when
  // such a call was still in progress as it returned.
  uint32_t UnregisterInterface(void* clientInterface);
  bool IsRegistered(void* clientInterface);

  // The registry, shared with the handler's worker.
  const std::shared_ptr<InterfaceRegistry>& Registry() const { return registry_; }

 private:
  const std::shared_ptr<InterfaceRegistry> registry_;
};

// The handler's face of its queue and worker: a CKelThread whose task is the handler's
// RecordQueue<T>.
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

// How a message library's callback hands the record it built to its handler's queue, so
// that the record has one owner on every path: the queue takes it over, or refuses it and
// leaves it with the caller, and then it is released here, with its data. The result is
// Push's, for the callback to return to the library (0 when queued). `worker` is the
// handler's CKelNotification<Record>.
template <class Worker, class Record>
uint32_t QueueOrRelease(Worker& worker, Record* record) {
  const uint32_t pushed = worker.Push(record);
  if (pushed != RC_OK) ReleaseNotificationRecord(record);
  return pushed;
}

}  // namespace phoneapi
