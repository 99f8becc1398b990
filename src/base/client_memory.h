#pragma once
// The process-heap blocks and system strings the library places into records (a client's
// records, the records it hands to a message library): their allocation, their release,
// and how far an array among them reaches. The release routines accept anything, never
// fail and never throw, so the Free functions can call them on fields the client may have
// scribbled over.
#include <cstddef>

namespace phoneapi {

// The pointer a client's record holds in `field`, the field set to null before the caller
// releases what it pointed to. A Free that faults partway (a record or array running into
// unreadable memory) thus never leaves a released pointer behind for a second Free, and a
// field that cannot be written faults before anything is released.
template <class T>
T* TakeFromRecord(T*& field) {
  T* volatile& slot = field;
  T* value = slot;
  slot = nullptr;
  return value;
}

// How many of the `count` entries of `entrySize` bytes that a record says an array holds
// lie inside it: when the array is a block of the process heap (as every array the library
// hands out is, and as the service libraries allocate theirs), at most as many as the
// block holds, so a count larger than its array never walks into the heap's neighbouring
// blocks; memory of any other kind keeps `count` (its end is found by the fault guards).
size_t EntriesInsideArray(const void* array, size_t count, size_t entrySize);

// `size` zero-filled bytes of the process heap; null when the heap cannot supply them.
void* HeapAllocZero(size_t size);

// SysFreeString on `text` when it is non-null and readable.
void ReleaseString(wchar_t* text);

// HeapFree on `block` when the process heap validates it; with `wipe`, its bytes are
// zeroed first (device information and event log clear what they release).
void ReleaseBlock(void* block, bool wipe);

}  // namespace phoneapi
