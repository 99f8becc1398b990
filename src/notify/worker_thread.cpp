#include "notify/worker_thread.h"

#include <new>
#include <utility>

#include "base/com_apartment.h"
#include "base/fault_guard.h"
#include "notify/stop_deadline.h"
#include "notify/worker_run.h"
#include "notify/worker_time_outs.h"
#include "phoneapi.h"

namespace phoneapi {
namespace {

HANDLE NewManualResetEvent() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// What a new worker thread receives: its reference to the run, and its pin of the module
// whose code it runs.
struct WorkerStart {
  WorkerRun* run;
  HMODULE pinnedModule;
};

// Runs the task's three operations on the worker, each guarded.
void RunTask(WorkerRun* run) {
  SetCurrentWorkerRun(run);
  CKelThreadTask* task = run->task.get();
  const uint32_t id = ::GetCurrentThreadId();
  GuardedCall([&] { task->OnThreadStart(id); });
  GuardedCall([&] { task->Run(id); });
  GuardedCall([&] { task->OnThreadEnd(id); });
  SetCurrentWorkerRun(nullptr);
}

// Start routine of every worker thread. The module pin is dropped last, as the thread
// exits, so the code stays mapped while it runs.
DWORD WINAPI WorkerThreadProc(void* parameter) {
  WorkerStart start = *static_cast<WorkerStart*>(parameter);
  delete static_cast<WorkerStart*>(parameter);
  {
    // Client interfaces and service libraries are called from this thread.
    ComApartment com(COINIT_SPEED_OVER_MEMORY);
    RunTask(start.run);
  }
  ReleaseWorkerRun(start.run);
  if (start.pinnedModule != nullptr) ::FreeLibraryAndExitThread(start.pinnedModule, 0);
  return 0;
}

// A reference on the module holding this code, for a thread that runs it; null if none.
HMODULE PinThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WorkerThreadProc), &module);
  return module;
}

}  // namespace

CKelThread::CKelThread(std::shared_ptr<WorkerTask> task) : task_(std::move(task)) {}

// Normally finds nothing to do: the owner has stopped the worker already.
CKelThread::~CKelThread() { Stop(kWorkerDestructorStopTimeoutMs); }

// Stops any previous worker without waiting, then creates the events and a new thread.
// Nothing is thrown: whatever keeps the thread from starting (its storage, its events, the
// thread itself) gives the catch-all code, which StartWorker does not pass on: the handle
// then opens without a worker.
uint32_t CKelThread::Start() {
  Stop(0);
  WorkerThread started;
  started.run = new (std::nothrow) WorkerRun;
  if (WorkerRun* run = started.run) {
    run->task = task_;
    run->stopEvent.reset(NewManualResetEvent());
    run->workEvent.reset(NewManualResetEvent());
    // Without its wait handles a thread could only end at once; none is started then.
    auto* start = run->stopEvent && run->workEvent ? new (std::nothrow) WorkerStart{run, nullptr} : nullptr;
    if (start != nullptr) {
      start->pinnedModule = PinThisModule();
      run->references = 2;
      DWORD threadId = 0;
      started.handle.reset(::CreateThread(nullptr, 0, &WorkerThreadProc, start, 0, &threadId));
      started.id = threadId;
      if (!started.handle) {
        run->references = 1;
        if (start->pinnedModule != nullptr) ::FreeLibrary(start->pinnedModule);
        delete start;
      }
    }
  }
  const bool running = static_cast<bool>(started.handle);
  {
    auto guard = stateLock_.Acquire();
    current_ = std::move(started);
  }
  return running ? RC_OK : RC_UNEXPECTED_EXCEPTION;
}

// Asks the worker to stop and waits as asked; a worker still inside a client's method
// when the time runs out is abandoned, never terminated. On a worker thread nothing is
// waited for; within a collecting deadline the waiting is the scope's.
uint32_t CKelThread::Stop(uint32_t timeoutMs) {
  return CatchAsResult([&]() -> uint32_t {
    WorkerThread stopping;
    std::vector<WorkerThread> retired;
    {
      auto guard = stateLock_.Acquire();
      stopping = std::move(current_);
      current_ = WorkerThread{};
      if (timeoutMs != 0) retired.swap(retiring_);
    }
    if (stopping.run != nullptr) stopping.run->RequestStop();
    const bool onWorker = CurrentWorkerRun() != nullptr;
    if (timeoutMs == 0 && !onWorker && stopping.handle && stopping.id != ::GetCurrentThreadId()) {
      auto guard = stateLock_.Acquire();
      retiring_.push_back(std::move(stopping));
      return RC_OK;
    }
    bool leftRunning = false;
    if (onWorker) {
      // The worker may be waiting for the very notification this thread is in.
      leftRunning = AbandonWorker(stopping);
      for (WorkerThread& worker : retired) leftRunning = AbandonWorker(worker) || leftRunning;
    } else if (SharedStopDeadline* scope = SharedStopDeadline::Collecting()) {
      auto handOver = [&](WorkerThread& worker) {
        if (worker.run == nullptr) return;
        if (CatchAsResult([&] {
              scope->Collect(std::move(worker));
              return RC_OK;
            }) == RC_OK) {
          return;
        }
        // The scope cannot take it: waited for here, by the same deadline.
        leftRunning = ReapWorker(worker, SharedStopDeadline::WaitEnd(timeoutMs)) || leftRunning;
      };
      handOver(stopping);
      for (WorkerThread& worker : retired) handOver(worker);
    } else {
      const unsigned long long deadline = SharedStopDeadline::WaitEnd(timeoutMs);
      leftRunning = ReapWorker(stopping, deadline);
      for (WorkerThread& worker : retired) leftRunning = ReapWorker(worker, deadline) || leftRunning;
    }
    return leftRunning ? RC_NOTIFICATION_STILL_RUNNING : RC_OK;
  });
}

uint32_t CKelThread::WorkerThreadId() {
  auto guard = stateLock_.Acquire();
  return current_.handle ? current_.id : 0;
}

// Holding the state lock keeps Stop from letting go of the event between lookup and signal.
void CKelThread::SignalWork() {
  auto guard = stateLock_.Acquire();
  if (current_.run != nullptr && current_.run->workEvent) ::SetEvent(current_.run->workEvent.get());
}

}  // namespace phoneapi
