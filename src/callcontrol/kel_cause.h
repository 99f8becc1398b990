#pragma once
// The cause a Z7 phone reports in a Kel cause block, as clients see it: the value of a
// call notification or the status of GetCallStatus. Mapped only when non-zero (a cause
// of 0 is reported as 0).
#include <cstdint>

namespace phoneapi {

// The low 16 bits decide: 0x102 and 0x113 give 0x80100022, 0x103, 0x104 and 0x111 the
// phone's own 0x405, 0x109 and 0x10B 0x80100013, 0x10C the phone's own 0x408, any other
// 0x80100010.
uint32_t MapKelCause(uint32_t cause);

}  // namespace phoneapi
