#pragma once
// The queue of the notification channel: a first-in-first-out queue of notification
// records of type T and their delivery to the registered client interfaces, the task of a
// notifying handler's worker (notification_channel.h states the channel's contract).
//
// Shared by reference between the handler and its worker threads, so it holds everything a
// delivery touches: the records, the interface registry and the family's call of one
// interface for one record.
//
// Typical usage (CKelNotification<T> holds one and hands it to its worker):
//   auto queue = std::make_shared<RecordQueue<T>>(registry, &DeliverOne);
//   if (queue->Append(record)) ... wake the worker ...   // any thread
//   queue->OnWorkEvent();                                 // the worker: drain, deliver, release
//
// Ownership: a record appended belongs to the queue, then to the delivery, which releases
// it (with `ReleaseNotificationRecord(T*)`, found beside T) after the last interface;
// records still queued when the queue is emptied or destroyed are released undelivered.
//
// Threading: Append from any thread; the drain runs on a worker; a delivery calls each
// interface without any lock held. A worker whose stop was asked for takes no further
// record, but the record in delivery still reaches every interface its delivery began
// with; only a worker its stopper has given up calls no further interface, also in the
// middle of one record.
#include <cstddef>
#include <deque>
#include <memory>
#include <utility>

#include "base/fault_guard.h"
#include "base/locks.h"
#include "base/pointer_check.h"
#include "notify/interface_registry.h"
#include "notify/worker_thread.h"
#include "phoneapi.h"

namespace phoneapi {

template <typename T>
class RecordQueue final : public CKelThreadTask {
 public:
  // The family's call (or calls) of one client interface for one record.
  using DeliverFunction = void (*)(void* clientInterface, const T& record);

  RecordQueue(std::shared_ptr<InterfaceRegistry> registry, DeliverFunction deliver)
      : registry_(std::move(registry)), deliver_(deliver) {}
  ~RecordQueue() override { ReleaseAll(); }

  // Appends a record; true when the queue was empty before, so the worker needs a wake-up
  // (a queue that held records has one pending). Throws std::bad_alloc, queueing nothing.
  bool Append(T* record) {
    auto guard = lock_.Acquire();
    const bool wasEmpty = queue_.empty();
    queue_.push_back(record);
    return wasEmpty;
  }

  size_t Size() {
    auto guard = lock_.Acquire();
    return queue_.size();
  }

  // Releases every queued record undelivered.
  void ReleaseAll() {
    std::deque<T*> rest;
    {
      auto guard = lock_.Acquire();
      rest.swap(queue_);
    }
    for (T* record : rest) {
      if (IsReadablePointer(record)) GuardedCall([record] { ReleaseNotificationRecord(record); });
    }
  }

  // Takes the records off the queue one at a time, oldest first, and delivers each, until
  // the queue is empty or the worker's stop is asked for. One wake-up thus serves every
  // record queued by then: a pass per record would cost a reset of the work event, a wait
  // and a signal for each, three kernel calls per record that decide nothing, since a stop
  // is seen between any two records all the same. Records left behind by a stop wait for
  // the next start or are released with the queue.
  void OnWorkEvent() override {
    for (;;) {
      if (CurrentWorkerStopRequested()) return;
      T* record = nullptr;
      {
        auto guard = lock_.Acquire();
        if (queue_.empty()) return;
        record = queue_.front();
        queue_.pop_front();
      }
      DeliverAndRelease(record);
    }
  }

  // Calls every interface registered when the delivery begins, in ascending address order,
  // each guarded and each only while it is still registered; then releases the record. 0x80100012 for a
  // null or unreadable record, which is then neither delivered nor released.
  uint32_t DeliverAndRelease(T* record) {
    if (!IsReadablePointer(record)) return RC_INVALID_POINTER;
    InterfaceWalk walk;
    const uint32_t walked = CatchAsResult([&] {
      for (void* clientInterface = registry_->NextCall(walk); clientInterface != nullptr;
           clientInterface = registry_->NextCall(walk)) {
        // A worker given up by its stopper calls no further interface.
        if (!BeginClientMethod()) break;
        // An interface that became unreadable is skipped; it stays registered.
        if (IsReadablePointer(clientInterface)) GuardedCall([&] { deliver_(clientInterface, *record); });
        EndClientMethod();
      }
      return RC_OK;
    });
    GuardedCall([&] { registry_->EndWalk(walk); });
    const uint32_t released = GuardedCall([record] { ReleaseNotificationRecord(record); });
    return walked != RC_OK ? walked : released;
  }

 private:
  const std::shared_ptr<InterfaceRegistry> registry_;
  const DeliverFunction deliver_;
  SrwLock lock_;  // guards the queue alone; never held while a record is delivered
  std::deque<T*> queue_;
};

}  // namespace phoneapi
