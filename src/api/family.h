#pragma once
// The four families of the library's exports and the counters each keeps.
//
// InitCount counts the clients of a family (Initialize up, Terminate down); it only
// decides when Terminate closes the family's handles. CallsInProgress counts the exported
// calls of the family that are inside a handler now; the call frame raises and lowers it
// and the last Terminate polls it. Both are changed atomically, without a lock.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace phoneapi {

enum class Family { DeviceInfo, CallControl, EventLog, DeviceControl };

inline constexpr Family kAllFamilies[] = {Family::DeviceInfo, Family::CallControl, Family::EventLog,
                                          Family::DeviceControl};
inline constexpr size_t kFamilyCount = sizeof kAllFamilies / sizeof kAllFamilies[0];

// The family's index in arrays of kFamilyCount entries, which follow the enumerator order.
constexpr size_t IndexOf(Family family) { return static_cast<size_t>(family); }

struct FamilyCounters {
  std::atomic<uint32_t> initCount{0};
  std::atomic<uint32_t> callsInProgress{0};
};

// The process-wide counters of `family`, zero at load.
FamilyCounters& CountersOf(Family family);

}  // namespace phoneapi
