#pragma once
// What the library's threads wait for, seen from outside the library as a client program
// can see it: through PhoneAPI64.dll's imports, which are pointed at stand-ins that note
// each call and pass it on.
// - SleepConditionVariableSRW: the threads of the library asleep on one of its condition
//   variables now (an unregistration waiting for a call to its interface in progress, a
//   close waiting for the calls inside its handle, ...).
// - CoWaitForMultipleHandles and SetEvent: a worker waits on its stop event first (the
//   stop is seen before more work), so the stop event of each worker thread is known from
//   its waits, and a stop asked for is that event set.
// So a race test waits for the very state its name describes (an unregistration waiting,
// a worker asked to stop) without reaching into the library's types and without a sleep.
//
// Typical usage (a client test of the built DLL):
//   LibraryWaits& waits = LibraryWaits::OfLibrary();
//   ASSERT_TRUE(waits.Installed());
//   WaitUntil([&] { return waits.ThreadsAsleepOnConditions() != 0; });   // wait.h
//   ... on a worker, inside a notification: waits.StopAskedOf(::GetCurrentThreadId()) ...
//
// Threading: the stand-ins run on the library's threads, the observers on any thread. The
// redirection stays for the life of the process.
#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "import_redirect.h"

namespace phonetest {

class LibraryWaits : public LibraryImports<LibraryWaits> {
 public:
  // Threads of the library inside SleepConditionVariableSRW now.
  int ThreadsAsleepOnConditions() const { return asleep_.load(); }

  // Whether the stop of the worker that runs on thread `workerThreadId` was asked for since
  // it first waited for work.
  bool StopAskedOf(DWORD workerThreadId) {
    std::lock_guard<std::mutex> guard(Workers().lock);
    for (const Worker& worker : Workers().known) {
      if (worker.thread == workerThreadId) return worker.stopAsked;
    }
    return false;
  }

 private:
  struct Worker {
    DWORD thread;
    HANDLE stopEvent;
    bool stopAsked;
  };
  struct KnownWorkers {
    std::mutex lock;
    std::vector<Worker> known;
  };
  static KnownWorkers& Workers() {
    static KnownWorkers workers;
    return workers;
  }

  friend class LibraryImports<LibraryWaits>;
  explicit LibraryWaits(HMODULE library) {
    installed_ =
        RedirectImport(library, "KERNEL32.dll", "SleepConditionVariableSRW", &SleepStandIn, realSleep_) &&
        RedirectImport(library, "ole32.dll", "CoWaitForMultipleHandles", &CoWaitStandIn, realCoWait_) &&
        RedirectImport(library, "KERNEL32.dll", "SetEvent", &SetEventStandIn, realSetEvent_);
  }

  static BOOL WINAPI SleepStandIn(PCONDITION_VARIABLE condition, PSRWLOCK lock, DWORD milliseconds, ULONG flags) {
    ++asleep_;
    const BOOL woken = realSleep_(condition, lock, milliseconds, flags);
    --asleep_;
    return woken;
  }

  // The first handle a worker waits on is its stop event; a handle value seen again for
  // another thread was closed and made anew, so the older entry goes.
  static HRESULT WINAPI CoWaitStandIn(DWORD flags, DWORD timeout, ULONG count, LPHANDLE handles, LPDWORD index) {
    if (count >= 1 && handles != nullptr) {
      const DWORD self = ::GetCurrentThreadId();
      std::lock_guard<std::mutex> guard(Workers().lock);
      std::vector<Worker>& known = Workers().known;
      bool found = false;
      for (auto it = known.begin(); it != known.end();) {
        if (it->thread == self && it->stopEvent == handles[0]) {
          found = true;
          ++it;
        } else if (it->thread == self || it->stopEvent == handles[0]) {
          it = known.erase(it);
        } else {
          ++it;
        }
      }
      if (!found) known.push_back({self, handles[0], false});
    }
    return realCoWait_(flags, timeout, count, handles, index);
  }

  static BOOL WINAPI SetEventStandIn(HANDLE event) {
    {
      std::lock_guard<std::mutex> guard(Workers().lock);
      for (Worker& worker : Workers().known) {
        if (worker.stopEvent == event) worker.stopAsked = true;
      }
    }
    return realSetEvent_(event);
  }

  static inline std::atomic<int> asleep_{0};
  static inline decltype(&::SleepConditionVariableSRW) realSleep_ = nullptr;
  static inline decltype(&::CoWaitForMultipleHandles) realCoWait_ = nullptr;
  static inline decltype(&::SetEvent) realSetEvent_ = nullptr;
};

}  // namespace phonetest
