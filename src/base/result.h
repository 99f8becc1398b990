#pragma once
// Result codes inside the library: 32-bit values whose top bit marks a failure (RC_OK is
// 0; warnings and informational results are positive). A result code travels inside the
// library as a return value, never as an exception (see api/call_frame.h for the whole
// error model); the two helpers below are how a step hands a failure up.
//
// Typical usage:
//   RETURN_IF_NOT_OK(link_.Open(serialNumber, media));   // any non-zero result ends the step
//   RETURN_IF_FAILED(request.Query(manager, serial));      // only a negative one does
#include <cstdint>

namespace phoneapi {

// True for a failure code (high bit set), false for success and for positive results.
constexpr bool IsFailure(uint32_t result) { return static_cast<int32_t>(result) < 0; }

}  // namespace phoneapi

// Returns the result of `expression` from the calling function unless it is RC_OK. For the
// steps whose contract is "a non-zero result is returned unchanged": a service library may
// answer with a positive code that still ends the step (the Kel library's folder results).
#define RETURN_IF_NOT_OK(expression)                                       \
  do {                                                                     \
    const uint32_t phoneapi_result_ = static_cast<uint32_t>(expression);   \
    if (phoneapi_result_ != 0) return phoneapi_result_;                    \
  } while (false)

// Returns the result of `expression` from the calling function when it is a failure
// (negative); success and positive results go on. As WIL's RETURN_IF_FAILED.
#define RETURN_IF_FAILED(expression)                                       \
  do {                                                                     \
    const uint32_t phoneapi_result_ = static_cast<uint32_t>(expression);   \
    if (::phoneapi::IsFailure(phoneapi_result_)) return phoneapi_result_;  \
  } while (false)
