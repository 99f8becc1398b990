#pragma once
// Names for the numbers phonectl shows and takes, wherever the library's header or the
// simulated phones' documented behaviour names them: control operations, call states and
// details, number kinds, call notification kinds, log changes, a Z7 phone's log kinds,
// the simulated phones' charging state, the media "any". One table per kind of value
// serves both directions: a person reads "held (4)" rather than "4" (the number always
// beside the name, and JSON always carries the number with the name next to it), and
// the command line takes the same names in place of numbers ("control 1 hold").
// A value without a name is shown as its number alone.
//
// Typical usage:
//   std::string shown = Named(kCallStates, info.callState);           // "held (4)"
//   std::optional<uint32_t> op = NumberNamed(kControlOperations, L"Hold");  // 1
#include <cstdint>
#include <optional>
#include <string>

#include "phoneapi.h"
#include "table.h"

namespace phonectl {

// One value and its name.
struct NamedNumber {
  uint32_t value;
  const char* name;
};

// Connection media of OpenHandle: 1 is "any" (PHONEAPI_MEDIA_ANY).
inline constexpr NamedNumber kMediaNames[] = {{PHONEAPI_MEDIA_ANY, "any"}};
// CCAPI_ControlCall's operations as the simulated phones take them (the header names
// these two; the others are the phone's).
inline constexpr NamedNumber kControlOperations[] = {{1, "hold"}, {2, "resume"}};
// A call record's state byte as the simulated phones use it; a call that is released
// leaves the phone, and its last notification carries state 0.
inline constexpr NamedNumber kCallStates[] = {
    {0, "released"}, {1, "dialling"}, {2, "ringing"}, {3, "active"}, {4, "held"},
};
// A call record's second state byte as the simulated phones use it.
inline constexpr NamedNumber kCallStateDetails[] = {{0, "none"}};
// What a number is to its call, in records the library builds: 5 the caller's number
// (and a DXIF status reply's one number), 1 the number a Z7 phone dialled, 4 another
// number of a Z7 phone's call.
inline constexpr NamedNumber kNumberKinds[] = {{1, "called number"}, {4, "other number"}, {5, "caller's number"}};
// The kinds of call notification.
inline constexpr NamedNumber kCallNotificationKinds[] = {
    {CC_NTF_CALL_CAUSE, "call cause"}, {CC_NTF_LINK, "link notice"},  {CC_NTF_CALL_EVENT, "call event"},
    {CC_NTF_CALL_FLAGS, "call flags"}, {CC_NTF_CALL_STATUS, "call status"},
};
// What happened to a log entry: Z7 phones give 1 and 2, the simulated DXIF phone 2.
inline constexpr NamedNumber kLogChanges[] = {{1, "added"}, {2, "changed"}};
// The kind of a Z7 phone's log item, which the library makes from the entry's folder
// (a DXIF phone's kind byte is the phone's own and has no names).
inline constexpr NamedNumber kZ7LogKinds[] = {{1, "missed call"}, {2, "dialled call"}, {3, "received call"}};
// The simulated phones' second battery value.
inline constexpr NamedNumber kChargingStates[] = {{0, "not charging"}, {1, "charging"}};

// The name of value, or null when it has none.
const char* NameOf(Table<NamedNumber> names, uint32_t value);
// The value a word names: the name matched without regard to case, with "-" and "_"
// standing for spaces ("Not-Charging"); nothing when no name matches.
std::optional<uint32_t> NumberNamed(Table<NamedNumber> names, const std::wstring& word);

// "name (value)", or the value alone when name is null.
std::string Named(const char* name, uint32_t value);
std::string Named(Table<NamedNumber> names, uint32_t value);
// The name as a JSON value: a string, or null.
std::string NameJson(const char* name);

}  // namespace phonectl
