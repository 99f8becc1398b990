#include "callcontrol/kel_cause.h"

#include "phoneapi.h"

namespace phoneapi {

// The low 16 bits of the cause decide; the values 0x405 and 0x408 are the phone's own and
// reach clients only as a value or a status.
uint32_t MapKelCause(uint32_t cause) {
  switch (cause & 0xFFFF) {
    case 0x102:
    case 0x113: return RC_CALL_REQUEST_FAILED;
    case 0x103:
    case 0x104:
    case 0x111: return 0x405;
    case 0x109:
    case 0x10B: return RC_INVALID_PARAMETER;
    case 0x10C: return 0x408;
    default: return RC_UNEXPECTED_EXCEPTION;
  }
}

}  // namespace phoneapi
