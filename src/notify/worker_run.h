#pragma once
// What one run of a worker thread shares with the object that started it.
//
// The events live here rather than in the thread object, and the block is reference
// counted between the object and the thread: a Stop that does not wait for the thread
// (Stop(0), or a Stop on the worker itself) drops only the object's reference, so the
// thread never waits on a handle that was closed, or reused for another object, under it.
//
// Threading: the object's fields are written by the thread that calls Start; the fields
// under "worker only" are read and written on the worker thread alone.
#include <atomic>

#include "base/win_handles.h"
#include "notify/deferred_destruction.h"
#include "notify/worker_thread_task.h"

namespace phoneapi {

struct WorkerRun {
  CKelThreadTask* task = nullptr;
  // The only two events of a run. The task interface keeps its slot for a second event
  // (OnSecondEvent), but nothing would ever signal one, nor a ping/pong liveness pair:
  // creating and closing three events that are never set cost six kernel calls on every
  // open and close and bought nothing.
  UniqueHandle stopEvent;  // ends the wait loop; lowest index, so seen before more work
  UniqueHandle workEvent;  // the queue may hold records
  // Set by Stop before it signals the stop event: the worker delivers no further record
  // once it sees it, also between the records of one pass.
  std::atomic<bool> stopRequested{false};
  std::atomic<long> references{1};
  // Set once by whoever gives the thread's reference back: the thread at its end, or the
  // stopping thread after it terminated the worker.
  std::atomic<bool> threadReferenceReleased{false};

  // Worker only.
  bool endRequested = false;           // the worker stopped itself; leave the loop
  void* deliveringOwner = nullptr;     // most-derived address of the object being delivered for
  DestroyFunction deferredDestroy = nullptr;
  void* deferredOwner = nullptr;

  // Worker only: whether the loop ends once the delivery running now returns (the worker
  // stopped itself, or a destruction was handed to it), touching the object no more.
  bool EndsAfterDelivery() const { return endRequested || deferredDestroy != nullptr; }
};

// Drops one reference; the last one closes the events and frees the block.
void ReleaseWorkerRun(WorkerRun* run);

// Gives back the thread's reference, once, whoever comes first.
void ReleaseThreadReference(WorkerRun* run);

// The run of the calling worker thread, or null on any other thread.
WorkerRun* CurrentWorkerRun();
// On a worker: whether its wait loop must be left before anything more is delivered (a
// stop was asked for, the worker stopped itself, or a destruction waits for it).
bool WorkerMustLeave();
void SetCurrentWorkerRun(WorkerRun* run);

// True on a worker whose handler was closed from inside the delivery running now (its
// stop was asked on the worker itself, or its destruction deferred to the worker).
bool CurrentDeliveryClosed();

// Marks the calling worker as delivering a record of `owner` for the object's lifetime,
// so that a close of `owner` from inside the delivery is deferred until it returns.
class DeliveryScope {
 public:
  explicit DeliveryScope(void* owner);
  ~DeliveryScope();
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;

 private:
  WorkerRun* run_;
  void* previousOwner_ = nullptr;
};

}  // namespace phoneapi
