#include "notify/deferred_destruction.h"

#include "notify/worker_run.h"

namespace phoneapi {

// Defers when the calling thread is a worker delivering a record of `owner`; the thread
// procedure runs the destruction once the delivery and the wait loop have been left.
bool DeferDestructionIfOwnWorker(void* owner, DestroyFunction destroy) {
  WorkerRun* run = CurrentWorkerRun();
  if (owner == nullptr || destroy == nullptr || run == nullptr || run->deliveringOwner != owner) return false;
  if (run->deferredDestroy == nullptr) {
    run->deferredDestroy = destroy;
    run->deferredOwner = owner;
  }
  return true;
}

// Leaves the worker's loop after the delivery; the thread stays the object's to stop.
bool EndOwnWorkerAfterDelivery(void* owner) {
  WorkerRun* run = CurrentWorkerRun();
  if (owner == nullptr || run == nullptr || run->deliveringOwner != owner) return false;
  run->endRequested = true;
  return true;
}

}  // namespace phoneapi
