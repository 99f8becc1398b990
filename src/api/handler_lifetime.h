#pragma once
// Closing and destroying a handler of any family, given its handle. Used by CloseHandle,
// by the close-all of a family's last Terminate, and by the last call leaving a handler
// that the close-all had to leave behind.
#include <cstdint>

#include "api/family.h"

namespace phoneapi {

// Calls the handler's close operation (the link to the phone), then destroys the handler
// through its virtual destructor, which removes it from its set. Each step is guarded on
// its own, so the handler is destroyed whatever its close gave, a fault included. The
// result is the close's result, or the destruction's failure code when that failed.
// When the calling thread is the handler's own worker delivering a notification, the
// destruction is handed to that worker and runs right after the delivery returns.
uint32_t CloseAndDestroyHandler(Family family, void* handle);

// Stops the handler's worker, so that none of its client interfaces hears anything more,
// and leaves its link open for the calls still inside it. Used by the close-all for a
// handler it leaves to the last call out: once the client's last Terminate has returned,
// the family's interfaces are silent. Nothing to stop for device control.
uint32_t StopNotifications(Family family, void* handle);

// The same for a handler whose close the close-all deferred to the last call leaving it.
// Runs on that call's thread, with COM initialized for the thread as the close-all does;
// every failure is swallowed.
void CloseAndDestroyLeftBehind(Family family, void* handle);

}  // namespace phoneapi
