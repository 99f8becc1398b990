#include "faults.h"

#include <cstring>

#include "allocations.h"

namespace simphone {

// The over-counted entries of MALFORMED_IN_HEAP lie in readable memory after the block.
void* AllocReplyArray(Allocations& allocations, AllocKind kind, size_t count, size_t entrySize, uint32_t action,
                      const SIM_FAULT& fault) {
  const size_t bytes = count * entrySize;
  if (action == SIM_FAULT_MALFORMED) return allocations.AllocAtEdge(kind, bytes);
  if (action == SIM_FAULT_MALFORMED_IN_HEAP) return allocations.AllocBeforeReadable(kind, bytes, OverCountOf(fault) * entrySize);
  return allocations.Alloc(kind, bytes);
}

bool Faults::Next(const CallSite& site, size_t* cursor, SIM_FAULT* out) {
  for (size_t i = *cursor; i < faults_.size(); ++i) {
    SIM_FAULT& f = faults_[i];
    if (f.library != site.library || IsEntryFault(f.action)) continue;
    if (f.entry[0] && strcmp(f.entry, site.entry) != 0) continue;
    if (f.message && f.message != site.message) continue;
    if (f.selector && f.selector != site.selector) continue;
    *out = f;
    // A count of 0 never runs out; a count of 2 serves two matches and is then erased.
    if (f.count) {
      if (--f.count == 0) {
        // Later faults move down one slot, so the cursor stays at i; advancing it would skip one.
        faults_.erase(faults_.begin() + static_cast<ptrdiff_t>(i));
        *cursor = i;
        return true;
      }
    }
    *cursor = i + 1;
    return true;
  }
  return false;
}

bool Faults::NextEntryFault(uint32_t library, const char* entry, SIM_FAULT* out) {
  for (size_t i = 0; i < faults_.size(); ++i) {
    SIM_FAULT& f = faults_[i];
    if (f.library != library || !IsEntryFault(f.action)) continue;
    if (f.entry[0] && strcmp(f.entry, entry) != 0) continue;
    *out = f;
    if (f.count && --f.count == 0) faults_.erase(faults_.begin() + static_cast<ptrdiff_t>(i));
    return true;
  }
  return false;
}

}  // namespace simphone
