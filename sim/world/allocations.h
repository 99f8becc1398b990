#pragma once
// Everything the simulator hands out (reply payloads, blocks, strings) is allocated here
// and counted until the matching free call releases it. A free of an address never
// handed out, or of one already released, is reported instead of performed.
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

namespace simphone {

enum class AllocKind { Payload, Block, String };
enum class FreeOutcome { Freed, NotOurs, AlreadyFreed };

class Allocations {
 public:
  // Zero-filled block of the process heap; null on exhaustion.
  void* Alloc(AllocKind kind, size_t bytes);
  // Zero-filled block (at least one byte) followed directly by a no-access page (see
  // edge_memory.h), for replies malformed on purpose; tracked and released as any other.
  void* AllocAtEdge(AllocKind kind, size_t bytes);
  // Zero-filled block of the process heap of exactly `bytes` bytes whose next `tail` bytes
  // are readable memory that is not the block's (the heap's next block or free space), for
  // replies that over-count into the heap; tracked and released as any heap block.
  void* AllocBeforeReadable(AllocKind kind, size_t bytes, size_t tail);
  // A system string copy of text, tracked as a string.
  BSTR AllocString(const std::wstring& text);
  // A system string the caller takes over: not tracked, only counted.
  BSTR HandOverString(const std::wstring& text);
  // Releases p when it is ours and outstanding.
  FreeOutcome Free(void* p);
  bool IsOurs(const void* p) const { return live_.count(const_cast<void*>(p)) != 0; }
  bool WasFreed(const void* p) const { return freed_.count(const_cast<void*>(p)) != 0; }
  uint32_t Outstanding(AllocKind kind) const;
  uint32_t handedOver() const { return handedOver_; }
  // Forgets every allocation (sim_reset); outstanding ones are released first.
  void Clear();

 private:
  struct Live {
    AllocKind kind;
    bool atEdge;  // pages of its own rather than a heap block
  };
  std::unordered_map<void*, Live> live_;
  std::set<void*> freed_;
  uint32_t handedOver_ = 0;
};

// Releases a block or string that the caller attached to a request and the free call
// takes over: strings with SysFreeString, blocks to the process heap after validation.
// False when the pointer is not a valid block (nothing is released then).
bool ReleaseForeignBlock(void* p);
bool ReleaseForeignString(wchar_t* s);

// Copies bytes from caller memory; false when the memory is not readable.
bool SafeCopy(void* to, const void* from, size_t bytes);
// Reads a zero-terminated UTF-16 string from caller memory (at most 4096 characters).
bool SafeReadString(const wchar_t* from, std::wstring* out);

}  // namespace simphone
