#pragma once
// The four families of the library's exports. A family names its handle base and its
// handle set here, and its description in the API layer (api/family_descriptors.h).
#include <cstddef>

namespace phoneapi {

enum class Family { DeviceInfo, CallControl, EventLog, DeviceControl };

inline constexpr Family kAllFamilies[] = {Family::DeviceInfo, Family::CallControl, Family::EventLog,
                                          Family::DeviceControl};
inline constexpr size_t kFamilyCount = sizeof kAllFamilies / sizeof kAllFamilies[0];

// The family's index in arrays of kFamilyCount entries, which follow the enumerator order.
constexpr size_t IndexOf(Family family) { return static_cast<size_t>(family); }

}  // namespace phoneapi
