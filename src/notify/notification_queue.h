#pragma once
// A worker thread with a first-in-first-out queue of notification records of type T.
//
// Typical usage (a handler derives from it and implements Process):
//   class CMyHandler : ..., public CKelNotification<_MY_NTF> {
//     uint32_t Process(_MY_NTF* record) override;   // deliver, then release the record
//   };
//   handler.Start();
//   handler.Push(new _MY_NTF{...});   // any thread; the queue owns the record from here
//
// Ownership: a pushed record belongs to the queue, then to Process, which releases it after
// delivery. Records still queued when the object is destroyed are released with the same
// per-type release, `ReleaseNotificationRecord(T*)`, found by argument-dependent lookup
// beside T; it must free the record and everything it points to.
//
// Threading contract: Push from any thread; Process runs on the worker thread only, one
// record at a time and never under the queue lock; a wake-up delivers every record queued
// by then. After Stop no further record is delivered; the rest wait in the queue for the
// next Start or for destruction.
#include <cstdint>
#include <deque>
#include <new>

#include "base/fault_guard.h"
#include "base/locks.h"
#include "base/pointer_check.h"
#include "notify/worker_run.h"
#include "notify/worker_thread.h"
#include "phoneapi.h"

namespace phoneapi {

template <typename T>
class CKelNotification : public CKelThread {
 public:
  // Time-out used by the owning handler's StopWorker.
  static constexpr uint32_t kStopTimeout = 30000;

  CKelNotification() = default;

  // Stops the worker (normally already stopped by the owner) and releases what is queued.
  ~CKelNotification() override {
    Stop(kDestructorStopTimeout);
    RecoverFromTerminatedWorker();
    std::deque<T*> rest;
    {
      auto guard = queueLock_.Acquire();
      rest.swap(queue_);
    }
    for (T* record : rest) {
      if (IsReadablePointer(record)) GuardedCall([record] { ReleaseNotificationRecord(record); });
    }
  }

  // Starts the worker; records queued while no worker ran are then picked up at once.
  uint32_t Start() {
    const uint32_t result = CKelThread::Start();
    if (!QueueEmpty()) SignalWork();
    return result;
  }

  // Queues a record for delivery; a null or unreadable record is ignored.
  uint32_t Push(T* record) {
    if (!IsReadablePointer(record)) return RC_OK;
    bool wasEmpty = false;
    const uint32_t queued = CatchCodes([&] {
      auto guard = queueLock_.Acquire();
      wasEmpty = queue_.empty();
      queue_.push_back(record);
      return RC_OK;
    });
    if (queued != RC_OK) return queued;
    // A queue that already held records has a wake-up pending: either the work event is
    // signalled or the worker is inside a pass and signals again when it sees more work.
    if (wasEmpty) SignalWork();
    return RC_OK;
  }

  // Takes the records off the queue one at a time, oldest first, and hands each to
  // Process, until the queue is empty or the worker must leave its loop (a stop asked for,
  // a close from inside a delivery). One wake-up thus serves every record queued by then:
  // a pass per record would cost a reset of the work event, a wait and a signal for each,
  // three kernel calls per record that decide nothing, since a stop is seen between any
  // two records all the same. Records left behind by a stop wait for the next Start or for
  // destruction.
  uint32_t OnWorkEvent(uint32_t) override {
    for (;;) {
      T* record = nullptr;
      {
        auto guard = queueLock_.Acquire();
        if (queue_.empty()) return RC_OK;
        record = queue_.front();
        queue_.pop_front();
      }
      if (IsReadablePointer(record)) {
        DeliveryScope delivering(dynamic_cast<void*>(this));
        // Process releases its record on every way out; the worker goes on whatever it gave.
        CatchCodes([&] { return Process(record); });
      }
      if (WorkerMustLeave()) break;
    }
    if (!QueueEmpty()) SignalWork();
    return RC_OK;
  }

  // Delivers one record to the client interfaces and releases it; result ignored.
  virtual uint32_t Process(T* record) = 0;

  // Number of records waiting (for diagnostics and tests).
  size_t QueuedCount() {
    auto guard = queueLock_.Acquire();
    return queue_.size();
  }

  // After a Stop that had to terminate the worker: frees the queue lock if the dead thread
  // held it, and gives the thread's identifier for the owner's own locks (0 if none).
  uint32_t RecoverFromTerminatedWorker() {
    const uint32_t threadId = TakeTerminatedWorkerId();
    queueLock_.RecoverIfOwnedBy(threadId);
    return threadId;
  }

 private:
  bool QueueEmpty() {
    auto guard = queueLock_.Acquire();
    return queue_.empty();
  }

  std::deque<T*> queue_;
  CriticalSection queueLock_;
};

}  // namespace phoneapi
