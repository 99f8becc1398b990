#include "callcontrol/call_control_helpers.h"

#include <initializer_list>

#include "phoneapi.h"

namespace phoneapi {

// The masks go from low to high, so the last one found is the highest.
void StripCallIdFlags(uint8_t& callId, uint8_t& flags) {
  if (callId == 0) return;
  for (uint8_t mask : {0x10, 0x20, 0x40, 0x80}) {
    if (callId & mask) {
      callId = static_cast<uint8_t>(callId & ~mask);
      flags = mask;
    }
  }
}

// Bits 0x10 and 0x20 are the phone's own markings; 7 and 4 name the same type.
void NormalizeNumberType(uint8_t& numberType) {
  if (numberType == 0) return;
  numberType = static_cast<uint8_t>(numberType & ~0x30);
  if (numberType == 7) numberType = 4;
}

}  // namespace phoneapi
