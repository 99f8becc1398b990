#pragma once
// What the storms share in which the service libraries come and go under the calls
// (unload and reload requests signalled while clients work): the clients' rounds, which
// last until the storm's signaller is done, and the checks at the end.
//
// Typical usage (one storm):
//   std::atomic<bool> signallerDone{false};
//   std::thread signaller([&] { ... signal ...; signallerDone = true; });
//   RunChurningClients(run, signallerDone);   // returns once the signaller is done
//   signaller.join();
//   for (Family family : kFamilies) TerminateFamily(run, family);
//   CheckChurnedEnd(run);
#include <atomic>

#include "storm_support.h"

namespace storm {

// The phones push events while client threads open a handle of a random family on a
// random phone, register, operate and close it, until `done`: a call may find its library
// not loaded (RC_SERVICE_NOT_LOADED) or its link dropped by the library's Terminate.
void RunChurningClients(StormRun& run, const std::atomic<bool>& done);

// Once every family is terminated: no request reached a library before its Initialize or
// after its Terminate (the simulator's count over the whole storm and the journal's
// latest entries), nothing is outstanding (an unload waits for the exchanges in progress,
// so every reply went back to the library that made it), and no library is left
// initialized; calls on links dropped by an unload are allowed and noted.
void CheckChurnedEnd(StormRun& run);

}  // namespace storm
