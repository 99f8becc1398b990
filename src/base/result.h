#pragma once
// Result codes inside the library: 32-bit values whose top bit marks a failure (RC_OK is
// 0; warnings and informational results are positive). Internally a failure is returned
// or thrown as the code itself; the exported-call frame turns every other way out into
// RC_UNEXPECTED_EXCEPTION.
#include <cstdint>

namespace phoneapi {

// True for a failure code (high bit set), false for success and for positive results.
constexpr bool IsFailure(uint32_t result) { return static_cast<int32_t>(result) < 0; }

}  // namespace phoneapi
