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
#include <memory>
#include <utility>
#include <vector>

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

  // Appends a record (readable: the channel's Push checks it); true when the queue was
  // empty before, so the worker needs a wake-up (a queue that held records has one
  // pending). Throws std::bad_alloc, queueing nothing.
  bool Append(T* record) {
    auto guard = lock_.Acquire();
    const bool wasEmpty = queue_.empty();
    queue_.push_back(record);
    return wasEmpty;
  }

  // The records not yet taken for delivery: those the drain has taken off the producers'
  // side and not begun, and those queued behind them.
  size_t Size() {
    auto drain = drainLock_.Acquire();
    auto guard = lock_.Acquire();
    return taken_.size() - next_ + queue_.size();
  }

  // Releases every queued record undelivered.
  void ReleaseAll() {
    std::vector<T*> taken, queued;
    size_t next = 0;
    {
      auto drain = drainLock_.Acquire();
      auto guard = lock_.Acquire();
      taken.swap(taken_);
      next = std::exchange(next_, 0);
      queued.swap(queue_);
    }
    for (size_t i = next; i < taken.size(); ++i) Release(taken[i]);
    for (T* record : queued) Release(record);
  }

  // Delivers the records one at a time, oldest first, until the queue is empty or the
  // worker's stop is asked for. One wake-up thus serves every record queued by then: a pass
  // per record would cost a reset of the work event, a wait and a signal for each, three
  // kernel calls per record that decide nothing, since a stop is seen between any two
  // records all the same. The records are taken off the producers' side all at once (one
  // acquisition of the lock the producers share, not one per record) and stay the queue's
  // until their delivery begins, so records left behind by a stop are still queued, in
  // order, for the next worker or for the release with the queue. From one record to the
  // next the registry is looked at once: the last call of a record's walk ends as the next
  // record's walk begins.
  void OnWorkEvent() override {
    T* record = nullptr;
    InterfaceWalk walk;
    while (record != nullptr || (!CurrentWorkerStopRequested() && TakeNext(record))) {
      record = Deliver(record, walk, true);
    }
  }

  // Calls every interface registered when the delivery begins, in ascending address order,
  // each guarded and each only while it is still registered; then releases the record.
  // 0x80100012 for a null or unreadable record, which is then neither delivered nor
  // released.
  uint32_t DeliverAndRelease(T* record) {
    if (!IsReadablePointer(record)) return RC_INVALID_POINTER;
    InterfaceWalk walk;
    uint32_t result = RC_OK;
    Deliver(record, walk, false, &result);
    return result;
  }

 private:
  static constexpr size_t kCacheLine = 64;

  // The oldest record not yet taken for delivery; false when there is none. The drain's
  // side is refilled from the producers' side when it runs out, the two vectors swapping
  // their storage, so a steady stream of records allocates nothing.
  bool TakeNext(T*& record) {
    auto drain = drainLock_.Acquire();
    if (next_ == taken_.size()) {
      taken_.clear();
      next_ = 0;
      auto guard = lock_.Acquire();
      taken_.swap(queue_);
    }
    if (next_ == taken_.size()) return false;
    record = taken_[next_++];
    return true;
  }

  // The delivery of a record the queue held (readable: checked when it was pushed), then
  // its release. `walk` is fresh, or already begun for this record by the delivery before.
  // A draining delivery (`drain`) that finishes its last call with no stop asked for takes
  // the next record and begins its walk as the last call ends: that record is given back
  // (its walk begun in `walk`) for the next delivery; otherwise null, `walk` fresh again.
  // `result`: the walk's failure, else the release's.
  T* Deliver(T* record, InterfaceWalk& walk, bool drain, uint32_t* result = nullptr) {
    T* next = nullptr;
    const uint32_t walked = CatchAsResult([&] {
      void* clientInterface = !walk.started ? registry_->NextCall(walk) : walk.inCall ? walk.position : nullptr;
      while (clientInterface != nullptr) {
        // A worker given up by its stopper calls no further interface.
        if (!BeginClientMethod()) break;
        // An interface that became unreadable faults on its first read, inside the guard: it
        // is skipped and stays registered.
        GuardedCall([&] { deliver_(clientInterface, *record); });
        EndClientMethod();
        if (drain && walk.last && !CurrentWorkerStopRequested() && TakeNext(next)) {
          registry_->RestartWalk(walk);
          break;
        }
        clientInterface = registry_->NextCall(walk);
      }
      return RC_OK;
    });
    if (next == nullptr) {
      // A walk that reached its end has ended its last call already; one left early has not.
      if (walk.inCall) GuardedCall([&] { registry_->EndWalk(walk); });
      walk = InterfaceWalk{};
    }
    const uint32_t released = GuardedCall([record] { ReleaseNotificationRecord(record); });
    if (result != nullptr) *result = walked != RC_OK ? walked : released;
    return next;
  }

  static void Release(T* record) {
    if (IsReadablePointer(record)) GuardedCall([record] { ReleaseNotificationRecord(record); });
  }

  const std::shared_ptr<InterfaceRegistry> registry_;
  const DeliverFunction deliver_;
  // Two locks, never held while a record is delivered. The producers' lock guards queue_;
  // the drain's lock guards the records taken off it (taken_ from next_ on), which only
  // the workers (and Size and ReleaseAll) touch, so the producers never wait for a
  // worker's step from one record to the next. Where both are held, the drain's is taken
  // first. Each side has a cache line of its own: the worker's steps write its side for
  // every record, and sharing a line with the producers' lock would slow every push.
  alignas(kCacheLine) SrwLock drainLock_;
  std::vector<T*> taken_;
  size_t next_ = 0;
  alignas(kCacheLine) SrwLock lock_;
  std::vector<T*> queue_;
};

}  // namespace phoneapi
