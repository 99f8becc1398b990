#pragma once
// Names for the numbers that call notifications, call records and log changes carry, so
// that a person reads "held (4)" rather than "4". The notification kinds are the
// library's (CC_NTF_* of phoneapi.h); call states, state details, number kinds and change
// codes are the phone's, named as the simulated phones use them. A value without a name
// is shown as its number alone, and JSON always carries the number beside the name.
//
// Typical usage:
//   std::string shown = Named(CallStateName(info.callState), info.callState);   // "held (4)"
#include <cstdint>
#include <string>

namespace phonectl {

// What a call notification of that kind reports ("call status" for 5); null when unnamed.
const char* CallNotificationKindName(uint32_t kind);
// What a call's state byte says ("ringing" for 2); null when unnamed.
const char* CallStateName(uint32_t state);
// What a call's second state byte says; null when unnamed.
const char* CallStateDetailName(uint32_t detail);
// What a number is to its call ("caller's number" for 5); null when unnamed.
const char* NumberKindName(uint32_t kind);
// What happened to a log entry ("changed" for 2); null when unnamed.
const char* LogChangeName(uint32_t change);

// "name (value)", or the value alone when name is null.
std::string Named(const char* name, uint32_t value);
// The name as a JSON value: a string, or null.
std::string NameJson(const char* name);

}  // namespace phonectl
