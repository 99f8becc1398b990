#pragma once
// The watcher thread of the process: it waits for the system-wide unload and reload
// requests (service_requests.h) and carries them out for every binding that it serves,
// through the function it was made with (the bindings' own, service_binding.cpp, where the
// process's one watcher lives: ProcessRequestWatcher, service_binding.h).
//
// One thread serves all three bindings. A binding joins it when it loads its library (the
// first acquisition, or the first after an unload request left it counted but unloaded)
// and leaves it with its last release; the thread runs while at least one binding is
// served and is started by the first one to join. So an open that binds the
// device-management library for its lookup alone, while a handle keeps a message library
// loaded, starts and stops no thread. One waiter per process also means that a request is
// acted on for every library before the request event is reset, where several watchers of
// one process could reset it under each other's feet, and that a watcher starting (which
// resets both events) swallows another process's request only when the process starts
// using the libraries, not on every open.
//
// Typical usage (ServiceBinding, under its lock when joining, outside it when leaving):
//   RequestWatcher gWatcher(&CarryOutForEveryBinding);                   // the process's one
//   servedByWatcher_ = ProcessRequestWatcher().Hold(&WatcherAllowed);   // reads "Options"
//   ...
//   servedByWatcher_ = false;            // still under the lock, with the last release
//   ProcessRequestWatcher().Drop();      // after the lock is left
//
// Threading: Hold and Drop are called on client threads. Drop may wait (up to a second)
// for the thread to end, so it is never called under a binding's lock: the thread takes
// the bindings' locks to carry out a request. The watcher's own lock is held only while
// its fields change, never while the thread is started, waited for or running a request.
#include <cstdint>

#include "base/locks.h"
#include "base/win_handles.h"
#include "binding/request_events.h"

namespace phoneapi {

class RequestWatcher {
 public:
  // What the thread does with a request (kUnload or kReload): carry it out for every
  // binding, each of which acts only while the watcher serves it.
  using CarryOut = void (*)(ServiceRequest request);

  explicit constexpr RequestWatcher(CarryOut carryOut) : carryOut_(carryOut) {}
  RequestWatcher(const RequestWatcher&) = delete;
  RequestWatcher& operator=(const RequestWatcher&) = delete;

  // Counts one more binding served and gives true, starting the thread for the first one
  // if `mayStart()` allows it (the "Options" value). False, and nothing counted, when the
  // thread is not running and is not to be started, or could not be started.
  bool Hold(bool (*mayStart)());
  // Counts a served binding out; the last one stops the thread: signals it, waits up to a
  // second for its end and closes its handles either way.
  void Drop();

  // Whether the thread runs now (for tests and diagnostics).
  bool IsRunning();

 private:
  bool Start();

  const CarryOut carryOut_;
  SrwLock lock_;
  uint32_t served_ = 0;
  UniqueHandle stopEvent_;
  UniqueHandle thread_;
};

}  // namespace phoneapi
