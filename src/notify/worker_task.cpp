#include "notify/worker_task.h"

#include <windows.h>
#include <objbase.h>

#include "notify/worker_run.h"
#include "phoneapi.h"

namespace phoneapi {

uint32_t WorkerTask::OnThreadStart(uint32_t) { return RC_OK; }
uint32_t WorkerTask::OnThreadEnd(uint32_t) { return RC_OK; }
uint32_t WorkerTask::OnSecondEvent(uint32_t) { return RC_OK; }
uint32_t WorkerTask::OnWaitTimeout(uint32_t) { return RC_OK; }

// Waits without a time-out: the worker has nothing to do on its own schedule (no polling,
// no keep-alive), so a bounded wait would only cost wake-ups. The loop reads only its
// run's own handles.
uint32_t WorkerTask::Run(uint32_t threadId) {
  WorkerRun* run = CurrentWorkerRun();
  if (run == nullptr) return RC_OK;
  HANDLE handles[2] = {run->stopEvent.get(), run->workEvent.get()};
  for (;;) {
    DWORD index = 0;
    if (::CoWaitForMultipleHandles(0, INFINITE, 2, handles, &index) != S_OK || index != 1) break;
    if (!::ResetEvent(handles[1])) break;
    OnWorkEvent(threadId);
    if (run->stopRequested.load()) break;
  }
  return RC_OK;
}

}  // namespace phoneapi
