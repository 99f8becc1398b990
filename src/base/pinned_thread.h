#pragma once
// The one way the library starts a thread of its own (a handle's worker, the request
// watcher): the thread owns what it is started with, and the module that holds the
// library's code stays loaded until the thread has ended. The thread takes a reference on
// the module before it is created and drops it as it exits (FreeLibraryAndExitThread), so
// a client may unload the library while the thread is still returning from a client's
// method or a service library's call, and the code it returns into is still mapped.
//
// Typical usage:
//   void Watch(WatcherStart& start);                                 // runs on the thread
//   std::unique_ptr<WatcherStart> start(new (std::nothrow) WatcherStart{...});
//   UniqueHandle thread = StartPinnedThread<&Watch>(start);          // start released on success
//
// Nothing is thrown: a thread that cannot be started gives an empty handle, and `start`
// stays the caller's.
#include <cstdint>
#include <memory>

#include "base/win_handles.h"

namespace phoneapi {

// Starts a thread that runs `body(context)` and then ends, the module pinned as above;
// `body` owns `context` once the thread has started. An empty handle when the thread
// cannot be started (nothing ran).
UniqueHandle StartPinnedThreadWith(void (*body)(void* context), void* context, uint32_t* threadId);

namespace pinned_thread_detail {
template <class Start, void (*Run)(Start&)>
void RunOwned(void* context) {
  std::unique_ptr<Start> start(static_cast<Start*>(context));
  Run(*start);
}
}  // namespace pinned_thread_detail

// Starts a thread that runs `Run(*start)`; on success the thread owns `start` (released
// here) and destroys it when Run returns, before the module is let go.
template <auto Run, class Start>
UniqueHandle StartPinnedThread(std::unique_ptr<Start>& start, uint32_t* threadId = nullptr) {
  if (!start) return UniqueHandle();
  UniqueHandle thread = StartPinnedThreadWith(&pinned_thread_detail::RunOwned<Start, Run>, start.get(), threadId);
  if (thread) start.release();
  return thread;
}

}  // namespace phoneapi
