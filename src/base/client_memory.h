#pragma once
// Release of what the library placed into a client's record: system strings and blocks
// of the process heap. Both routines accept anything, never fail and never throw, so
// the Free functions can call them on fields the client may have scribbled over.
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

// How many of the `count` entries of `entrySize` bytes that a client's record says an
// array holds lie inside it: when the array is a block of the process heap (as every
// array the library hands out is), at most as many as the block holds, so a count larger
// than its array never walks into the heap's neighbouring blocks; otherwise `count`.
size_t EntriesInsideArray(const void* array, size_t count, size_t entrySize);

// SysFreeString on `text` when it is non-null and readable.
void ReleaseString(wchar_t* text);

// HeapFree on `block` when the process heap validates it; with `wipe`, its bytes are
// zeroed first (device information and event log clear what they release).
void ReleaseBlock(void* block, bool wipe);

}  // namespace phoneapi
