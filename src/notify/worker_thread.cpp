#include "notify/worker_thread.h"

#include <utility>

#include "base/com_apartment.h"
#include "base/fault_guard.h"
#include "base/pointer_check.h"
#include "notify/worker_run.h"
#include "phoneapi.h"

namespace phoneapi {
namespace {

// How long a terminated worker is given to be gone before its memory is reclaimed.
constexpr DWORD kTerminationWait = 5000;

HANDLE NewManualResetEvent() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// Runs the task's operations on the worker, then a destruction deferred by a close from
// inside a delivery; the object must not be touched after that.
void RunTask(WorkerRun* run) {
  SetCurrentWorkerRun(run);
  CKelThreadTask* task = run->task;
  const uint32_t id = ::GetCurrentThreadId();
  if (IsReadablePointer(task)) {
    GuardedCall([&] { task->OnThreadStart(id); });
    GuardedCall([&] { task->Run(id); });
    GuardedCall([&] { task->OnThreadEnd(id); });
  }
  if (run->deferredDestroy != nullptr) {
    DestroyFunction destroy = run->deferredDestroy;
    void* owner = run->deferredOwner;
    GuardedCall([&] { destroy(owner); });
  }
  SetCurrentWorkerRun(nullptr);
}

// Start routine of every worker thread; the parameter carries the thread's reference.
DWORD WINAPI WorkerThreadProc(void* parameter) {
  auto* run = static_cast<WorkerRun*>(parameter);
  if (!IsReadablePointer(run)) return 0;
  {
    // Client interfaces and service libraries are called from this thread.
    ComApartment com(COINIT_SPEED_OVER_MEMORY);
    RunTask(run);
  }
  ReleaseThreadReference(run);
  return 0;
}

}  // namespace

CKelThread::CKelThread() = default;

// Normally finds nothing to do: the owner has stopped the worker already.
CKelThread::~CKelThread() { Stop(kDestructorStopTimeout); }

// Stops any previous worker without waiting, then creates the events and a new thread.
uint32_t CKelThread::Start() {
  return CatchCodes([&]() -> uint32_t {
    Stop(0);
    auto* run = new WorkerRun;
    run->task = this;
    run->stopEvent.reset(NewManualResetEvent());
    run->workEvent.reset(NewManualResetEvent());
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    // Without its wait handles a thread could only end at once; none is started then.
    if (run->stopEvent && run->workEvent) {
      run->references = 2;
      thread = ::CreateThread(nullptr, 0, &WorkerThreadProc, run, 0, &threadId);
      if (thread == nullptr) run->references = 1;
    }
    {
      auto guard = stateLock_.Acquire();
      run_ = run;
      thread_.reset(thread);
      threadId_ = threadId;
      task_ = this;
    }
    return thread != nullptr ? RC_OK : RC_UNEXPECTED_EXCEPTION;
  });
}

// Signals the worker, waits as asked (never on the worker itself), terminates a worker
// that outlives the time-out, and leaves the object idle.
uint32_t CKelThread::Stop(uint32_t timeoutMs) {
  return CatchCodes([&]() -> uint32_t {
    WorkerThread current;
    std::vector<WorkerThread> retired;
    {
      auto guard = stateLock_.Acquire();
      current.run = std::exchange(run_, nullptr);
      current.handle = std::move(thread_);
      current.id = std::exchange(threadId_, 0);
      task_ = nullptr;
      if (timeoutMs != 0) retired.swap(retiring_);
    }
    if (current.run != nullptr) {
      current.run->stopRequested.store(true);
      if (current.run->stopEvent) ::SetEvent(current.run->stopEvent.get());
    }
    WorkerRun* self = CurrentWorkerRun();
    if (self != nullptr && self->task == this) self->endRequested = true;
    if (timeoutMs == 0 && current.handle && current.id != ::GetCurrentThreadId()) {
      auto guard = stateLock_.Acquire();
      retiring_.push_back(std::move(current));
      return RC_OK;
    }
    Reap(current, timeoutMs);
    for (WorkerThread& worker : retired) Reap(worker, timeoutMs);
    return RC_OK;
  });
}

void CKelThread::Reap(WorkerThread& worker, uint32_t timeoutMs) {
  if (worker.handle && timeoutMs != 0 && worker.id != ::GetCurrentThreadId() &&
      ::WaitForSingleObject(worker.handle.get(), timeoutMs) == WAIT_TIMEOUT) {
    TerminateWorker(worker);
  }
  ReleaseWorkerRun(std::exchange(worker.run, nullptr));
  worker.handle.reset();
}

// The thread's memory is reclaimed only once it is known to be gone.
void CKelThread::TerminateWorker(WorkerThread& worker) {
  ::TerminateThread(worker.handle.get(), 0);
  if (::WaitForSingleObject(worker.handle.get(), kTerminationWait) == WAIT_OBJECT_0) ReleaseThreadReference(worker.run);
  auto guard = stateLock_.Acquire();
  terminatedThreadId_ = worker.id;
}

uint32_t CKelThread::TakeTerminatedWorkerId() {
  auto guard = stateLock_.Acquire();
  return std::exchange(terminatedThreadId_, 0);
}

uint32_t CKelThread::WorkerThreadId() {
  auto guard = stateLock_.Acquire();
  return threadId_;
}

// Holding the state lock keeps Stop from closing the event between lookup and signal.
void CKelThread::SignalWork() {
  auto guard = stateLock_.Acquire();
  if (run_ != nullptr && run_->workEvent) ::SetEvent(run_->workEvent.get());
}

uint32_t CKelThread::OnThreadStart(uint32_t) { return RC_OK; }
uint32_t CKelThread::OnThreadEnd(uint32_t) { return RC_OK; }

// The wait loop. It reads only the run's own handles, and leaves at once when the worker
// stopped itself or a destruction was deferred to it, without touching the object again.
uint32_t CKelThread::Run(uint32_t threadId) {
  WorkerRun* run = CurrentWorkerRun();
  if (run == nullptr) return RC_OK;
  HANDLE handles[2] = {run->stopEvent.get(), run->workEvent.get()};
  const DWORD timeout = waitTimeout_;
  HRESULT status = S_OK;
  while (status >= 0) {
    DWORD index = 0;
    const HRESULT wait = ::CoWaitForMultipleHandles(0, timeout, 2, handles, &index);
    if (wait == S_OK) {
      if (index == 0) break;
      if (index == 1) {
        if (!::ResetEvent(handles[1])) break;
        OnWorkEvent(threadId);
      }
      if (run->EndsAfterDelivery()) break;
    } else if (wait == RPC_S_CALLPENDING) {
      status = static_cast<HRESULT>(OnWaitTimeout(threadId));
    } else {
      break;
    }
  }
  return RC_OK;
}

// The forwarding bodies call the task only when it is another object: the task of a
// running worker is the object itself, and forwarding would call itself.
uint32_t CKelThread::OnWorkEvent(uint32_t) {
  CKelThreadTask* task = task_;
  if (task != this && IsReadablePointer(task)) task->OnWorkEvent(threadId_);
  return RC_OK;
}

uint32_t CKelThread::OnSecondEvent(uint32_t) {
  CKelThreadTask* task = task_;
  if (task != this && IsReadablePointer(task)) task->OnSecondEvent(threadId_);
  return RC_OK;
}

uint32_t CKelThread::OnWaitTimeout(uint32_t) {
  CKelThreadTask* task = task_;
  if (task != this && IsReadablePointer(task)) task->OnWaitTimeout(threadId_);
  return RC_OK;
}

}  // namespace phoneapi
