#pragma once
// Closing and destroying a handler of any family, given its handle, once the handle set
// has marked it closing. Used by CloseHandle, by the close-all of a family's last
// Terminate, by an OpenHandle that does not hand out what it built, and by the last call
// leaving a handler whose closer left it behind.
#include <cstdint>

#include "api/family.h"

namespace phoneapi {

class HandleSet;

// For a member that `set` has marked closing: runs the handler's close operation at once
// (the link closes, the worker stops), then waits for the calls still inside it to leave
// (not at all on a worker thread, where such a call may be waiting for the very
// notification that is closing), then destroys the handler, or leaves the destruction to
// the last call to leave. The worker's stop and this wait end by one deadline, the
// worker's stop time-out from the start (or an earlier shared one, see stop_deadline.h).
// The result is the close's result (RC_NOTIFICATION_STILL_RUNNING when the worker was left
// inside a client's method), or the destruction's failure code.
uint32_t CloseAndDestroyHandler(Family family, HandleSet& set, void* handle);

// The two halves of CloseAndDestroyHandler, for the close-all, which closes every handler
// first, then waits for all their workers at once, then finishes each. The close and the
// destruction are guarded each on its own, so the handler is destroyed whatever its close
// gave, a fault included. FinishClose gives `closed`, or the destruction's failure code.
uint32_t CloseHandler(Family family, void* handle);
uint32_t FinishClose(Family family, HandleSet& set, void* handle, uint32_t closed, uint32_t waitMs);

// Destroys a handler whose close has run, on the thread of the last call that left it,
// with COM initialized for the thread as the close-all does; every failure is swallowed.
void DestroyLeftBehind(Family family, void* handle);

}  // namespace phoneapi
