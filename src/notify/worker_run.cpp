#include "notify/worker_run.h"

namespace phoneapi {
namespace {

thread_local WorkerRun* currentRun = nullptr;

}  // namespace

void WorkerRun::RequestStop() {
  stopRequested.store(true);
  if (stopEvent) ::SetEvent(stopEvent.get());
}

void ReleaseWorkerRun(WorkerRun* run) {
  if (run != nullptr && run->references.fetch_sub(1) == 1) delete run;
}

WorkerRun* CurrentWorkerRun() { return currentRun; }

// Set by the thread procedure at its start and cleared at its end.
void SetCurrentWorkerRun(WorkerRun* run) { currentRun = run; }

bool CurrentWorkerStopRequested() { return currentRun != nullptr && currentRun->stopRequested.load(); }

}  // namespace phoneapi
