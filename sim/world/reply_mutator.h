#pragma once
// Replies malformed on purpose, for fuzzing the readers of a caller: a fault of action
// SIM_FAULT_MUTATE lets the phone answer as usual and then rewrites the answer, driven by
// a seeded generator (one seed, one reply, on every run and machine):
// - every block, array and text the reply points to is copied into an allocation of its
//   exact size that ends where readable memory ends (a no-access page follows), so a
//   reader that goes one byte too far faults instead of reading its neighbour's bytes;
// - then, by chance, blocks are shortened, counts grow past their arrays, pointers become
//   null or point into a no-access page, texts lose their terminator or get other
//   characters, and type and value fields take other values.
// Whatever a mutated reply allocates is tracked in the reply's PendingReply, so the free
// call of the reply releases it as usual and the counters show what a caller forgot. A
// handed-over system string (the DXIF operator text) stays a system string the caller may
// release, or becomes null, unreadable or unterminated (then it is the reply's own and no
// caller can release it, as with SIM_FAULT_UNTERMINATED_TEXT).
//
// Incoming messages are built the same way from nothing but the seed (sim_event_mutated):
// the record and every block it points to lie at page edges and belong to the event, which
// releases them once the message has been delivered.
//
// Every function here runs with the world lock held.
#include <cstdint>

#include "world.h"
#include "wire_records.h"

namespace simphone {

// The seed of one mutated reply: the fault's value mixed with the uses left of it, so
// that the replies of one operation (a fault with a count) differ from each other.
uint64_t MutationSeed(const SIM_FAULT& fault);

// Rewrites the reply that `record` (DXIF message `identifier`) received; its blocks are
// tracked in w.dxifPending[record].
void MutateDxifReply(World& w, uint32_t identifier, void* record, uint64_t seed);
// The same for Kel message `identifier` (w.kelPending[record]).
void MutateKelReply(World& w, uint32_t identifier, void* record, uint64_t seed);
// Device management: the device structure about to be written to the caller's structure
// at `caller` (blocks tracked in w.qenPending[caller]); the property answers written into
// the caller's entry array (tracked in w.qenPending[caller], the request header).
void MutateQenDevice(World& w, const void* caller, QenDeviceStructure* device, uint64_t seed);
void MutateQenProperties(World& w, const void* caller, QenPropertyEntry* entries, uint32_t count, uint64_t seed);
// The general information structure `info` (w.qenPending[info]) as the caller is to see
// it: the address to hand out (null, unreadable or a copy), with the pending reply moved
// to that address; a structure nobody will free is released here.
void* MutateQenGeneralInfo(World& w, QenGeneralInfo* info, uint64_t seed);

// An incoming message `message` of `library` built from `seed` into `body` (its record and
// parts at page edges); false for a message identifier it does not know.
bool BuildMutatedIncoming(uint32_t library, uint32_t message, uint64_t seed, OwnedMessage& body);

}  // namespace simphone
