#include "api/family_counters.h"

namespace phoneapi {
namespace {
// Constant-initialized, so they are valid before any constructor of the library runs.
FamilyCounters g_counters[kFamilyCount];
}  // namespace

// The counters live in one array indexed by the family's enumerator.
FamilyCounters& CountersOf(Family family) { return g_counters[IndexOf(family)]; }

}  // namespace phoneapi
