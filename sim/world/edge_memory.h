#pragma once
// Memory for malformed replies: blocks that end exactly where a no-access page begins,
// so that a reader going one byte too far faults instead of quietly reading whatever
// lies next to the block on the heap, and an address that can never be read.
#include <cstddef>
#include <memory>

namespace simphone {

// `bytes` (at least one) of zeroed, writable memory whose last byte is followed by a
// no-access page; null on exhaustion. Released only by ReleaseAtEdge.
void* AllocAtEdge(size_t bytes);
// Releases the pages of a block from AllocAtEdge.
void ReleaseAtEdge(void* block);
// An address inside a no-access page reserved once for the process; reading it faults.
void* NoAccessAddress();
// True when all `bytes` bytes from `p` are committed memory that can be read.
bool IsReadableRange(const void* p, size_t bytes);

// Owns one block of AllocAtEdge (parts of a mutated incoming message).
struct EdgeRelease {
  void operator()(void* block) const { ReleaseAtEdge(block); }
};
using EdgeBlock = std::unique_ptr<void, EdgeRelease>;

}  // namespace simphone
