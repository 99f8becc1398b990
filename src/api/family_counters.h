#pragma once
// The counters each family of exports keeps.
//
// InitCount counts the clients of a family (Initialize up, Terminate down); it only
// decides when Terminate closes the family's handles. CallsInProgress counts the exported
// calls of the family that are inside a handler now; the call frame raises and lowers it
// and the last Terminate polls it. Both are changed atomically, without a lock.
#include <atomic>
#include <cstdint>

#include "handles/family.h"

namespace phoneapi {

struct FamilyCounters {
  std::atomic<uint32_t> initCount{0};
  std::atomic<uint32_t> callsInProgress{0};
};

// The process-wide counters of `family`, zero at load.
FamilyCounters& CountersOf(Family family);

}  // namespace phoneapi
