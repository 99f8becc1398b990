#include "notify/worker_run.h"

#include <utility>

namespace phoneapi {
namespace {

thread_local WorkerRun* currentRun = nullptr;

}  // namespace

// Drops one reference; the last one frees the block and closes its events.
void ReleaseWorkerRun(WorkerRun* run) {
  if (run != nullptr && run->references.fetch_sub(1) == 1) delete run;
}

// The thread's reference is given back exactly once, by the thread or by its terminator.
void ReleaseThreadReference(WorkerRun* run) {
  if (run != nullptr && !run->threadReferenceReleased.exchange(true)) ReleaseWorkerRun(run);
}

// The run of the calling worker thread, or null on any other thread.
WorkerRun* CurrentWorkerRun() { return currentRun; }

// Off a worker there is no loop to leave; the caller delivers one record and returns.
bool WorkerMustLeave() {
  WorkerRun* run = currentRun;
  return run == nullptr || run->stopRequested.load() || run->EndsAfterDelivery();
}

// Set by the thread procedure at its start and cleared at its end.
void SetCurrentWorkerRun(WorkerRun* run) { currentRun = run; }

bool CurrentDeliveryClosed() {
  return currentRun != nullptr && currentRun->EndsAfterDelivery();
}

// Records the owner being delivered for; nests, though deliveries never do in practice.
DeliveryScope::DeliveryScope(void* owner) : run_(currentRun) {
  if (run_ != nullptr) previousOwner_ = std::exchange(run_->deliveringOwner, owner);
}

DeliveryScope::~DeliveryScope() {
  if (run_ != nullptr) run_->deliveringOwner = previousOwner_;
}

}  // namespace phoneapi
