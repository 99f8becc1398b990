#pragma once
// Scripted faults: which calls answer otherwise than the phone would, and how.
#include <cstdint>
#include <string>
#include <vector>

#include "../include/simphone.h"

namespace simphone {

struct CallSite {
  uint32_t library;
  const char* entry;
  uint32_t message;   // message identifier or information kind, 0 when none
  uint32_t selector;  // info type / folder / status selector, 0 when none
  uintptr_t link;     // the link or connection of the call, 0 when none
};

// The highest SIM_FAULT_* action; sim_fault_add refuses any above it.
inline constexpr uint32_t kLastFaultAction = SIM_FAULT_MALFORMED_IN_HEAP;

// The faults that make an entry point itself fault or throw, decided before the call
// reaches the world.
inline bool IsEntryFault(uint32_t action) {
  return action == SIM_FAULT_ACCESS_VIOLATION || action == SIM_FAULT_THROW;
}

// The faults that count an array larger than it is: at a no-access page (MALFORMED) or in
// the heap with readable memory after it (MALFORMED_IN_HEAP).
inline bool IsOverCount(uint32_t action) {
  return action == SIM_FAULT_MALFORMED || action == SIM_FAULT_MALFORMED_IN_HEAP;
}
// How many entries such a fault adds to the count (its value; 1 when that is 0).
inline uint32_t OverCountOf(const SIM_FAULT& f) { return f.value ? f.value : 1; }

class Allocations;
enum class AllocKind;

// The array of `count` entries of `entrySize` bytes that a reply points to, placed as the
// fault `action` (0 for none) wants it: at a no-access page for MALFORMED, in the heap
// before readable memory for MALFORMED_IN_HEAP, an ordinary block otherwise. Tracked by
// `allocations`; null on exhaustion.
void* AllocReplyArray(Allocations& allocations, AllocKind kind, size_t count, size_t entrySize, uint32_t action,
                      const SIM_FAULT& fault);

class Faults {
 public:
  void Add(const SIM_FAULT& f) { faults_.push_back(f); }
  void Clear() { faults_.clear(); }
  // Finds the next fault that matches site, starting at index *cursor; consumes one use
  // of a counted fault. Returns false when none is left.
  // Entry faults are not among them (see NextEntryFault).
  bool Next(const CallSite& site, size_t* cursor, SIM_FAULT* out);
  // The next entry fault of `entry` of `library`; consumes one use of a counted fault.
  bool NextEntryFault(uint32_t library, const char* entry, SIM_FAULT* out);

 private:
  std::vector<SIM_FAULT> faults_;
};

// The outcome of the faults of one call, after delays and gates have been waited for.
struct FaultOutcome {
  bool active = false;  // false: answer normally
  SIM_FAULT fault{};
};

}  // namespace simphone
