/*
 * Carries the handshake between a worker thread and its stopper through atomic flags in a shared
 * run, which the worker finds by a thread-local pointer. After the stop request, a stopper either
 * reaps the worker by a deadline or abandons it at once.
 */
#include "notify/worker_run.h"

#include <utility>

#include "notify/stop_deadline.h"

namespace phoneapi {
namespace {

thread_local WorkerRun* currentRun = nullptr;

}  // namespace

void WorkerRun::RequestStop() {
  stopRequested.store(true);
  if (stopEvent) ::SetEvent(stopEvent.get());
}

bool WorkerRun::Abandon() {
  abandoned.store(true);
  return inClientMethod.load();
}

void ReleaseWorkerRun(WorkerRun* run) {
  // fetch_sub gives the count before the drop, so 1 means this was the last holder.
  if (run != nullptr && run->references.fetch_sub(1) == 1) delete run;
}

WorkerRun* CurrentWorkerRun() { return currentRun; }

// Set by the thread procedure at its start and cleared at its end.
void SetCurrentWorkerRun(WorkerRun* run) { currentRun = run; }

bool CurrentWorkerStopRequested() { return currentRun != nullptr && currentRun->stopRequested.load(); }

bool BeginClientMethod() {
  WorkerRun* run = currentRun;
  if (run == nullptr) return true;
  // Needs the default sequentially consistent order: with a weaker one, this store and the load
  // below could pass each other, and both sides would miss.
  run->inClientMethod.store(true);
  if (!run->abandoned.load()) return true;
  run->inClientMethod.store(false);
  return false;
}

void EndClientMethod() {
  if (WorkerRun* run = currentRun) run->inClientMethod.store(false);
}

bool ReapWorker(StoppingWorker& worker, unsigned long long deadline) {
  bool leftRunning = false;
  if (worker.run != nullptr) {
    const bool other = worker.id != ::GetCurrentThreadId();
    const bool ended = other && worker.handle &&
                       ::WaitForSingleObject(worker.handle.get(), SharedStopDeadline::Remaining(deadline)) ==
                           WAIT_OBJECT_0;
    // A missing handle or a failed wait also counts as not ended.
    if (!ended) leftRunning = worker.run->Abandon() && other;
  }
  ReleaseWorkerRun(std::exchange(worker.run, nullptr));
  worker.handle.reset();
  return leftRunning;
}

bool AbandonWorker(StoppingWorker& worker) {
  // Abandon comes before the thread check, so a worker giving up itself is still marked.
  const bool leftRunning =
      worker.run != nullptr && worker.run->Abandon() && worker.id != ::GetCurrentThreadId();
  ReleaseWorkerRun(std::exchange(worker.run, nullptr));
  worker.handle.reset();
  return leftRunning;
}

}  // namespace phoneapi
