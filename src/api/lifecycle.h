#pragma once
// Per-family lifecycle: Initialize counts a client in, Terminate counts it out, and the
// last Terminate waits a while for calls still running in the family and then closes
// every handle still open in it.
#include <cstdint>

#include "handles/family.h"

namespace phoneapi {

// Checks the interface version and the reserved pointer by the family's rule (device
// control accepts 1 to 10, the others 10; api/family_descriptors.h) and counts the
// client in.
uint32_t InitializeFamily(Family family, uint32_t version, const void* reserved);

// Counts a client out; when none remains (or none was counted in), waits up to 30 x
// 1000 ms for CallsInProgress to reach 0 (not on a worker thread) and then closes all
// handles of the family. RC_OK, or the close-all's RC_NOTIFICATION_STILL_RUNNING.
uint32_t TerminateFamily(Family family, const void* reserved);

// Closes every handler of the family on the calling thread, as CloseHandle does: refused
// to new calls and closed at once, destroyed once the calls still inside it have left
// (by the last of them, when they outlast the wait). Every worker is asked to stop before
// any is waited for, and all the waits end by one stop time-out. Swallows every failure;
// gives RC_NOTIFICATION_STILL_RUNNING when a worker was left inside a client's method on
// another thread, else RC_OK.
uint32_t CloseAllHandles(Family family);

}  // namespace phoneapi
