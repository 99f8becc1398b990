#pragma once
// The one place where phonectl says which numbers each value takes: the ranges the
// library's header documents for its arguments (call identifiers are never 0, a number's
// type is 1 to 4, control operations 1 to 6, ...) and the widths of the simulated phones'
// fields that the console sets. The command tables name a range for every number option
// and operand; the parser refuses what is outside it and the help shows it, both in the
// words of RangeText, so that the error and the help say the same. (The library checks
// its arguments again for every other client.)
//
// Typical usage (a commands file):
//   constexpr Operand kCallOperands[] = {NumberOperand("ID", "the call", kCallIdRange)};
//   RangeText(kMediaRange)   // "any (1), 2, 4, 8 or 16"
#include <cstdint>
#include <string>

#include "phoneapi.h"
#include "table.h"
#include "value_names.h"

namespace phonectl {

// The numbers a value takes: min to max, or only the values of `only`; `names` are
// taken in place of their numbers. `words` describes a range that depends on what is
// found at run time (the phones attached), in place of the numbers.
struct NumberRange {
  uint32_t min = 0;
  uint32_t max = 0xFFFFFFFFu;
  Table<NamedNumber> names;
  Table<uint32_t> only;
  const char* words = nullptr;
};

// min to max, with names for some of its numbers.
constexpr NumberRange Between(uint32_t min, uint32_t max, Table<NamedNumber> names = {}) {
  NumberRange range;
  range.min = min;
  range.max = max;
  range.names = names;
  return range;
}

inline constexpr uint32_t kMediaValues[] = {PHONEAPI_MEDIA_ANY, PHONEAPI_MEDIA_2, PHONEAPI_MEDIA_4, PHONEAPI_MEDIA_8,
                                            PHONEAPI_MEDIA_16};

// OpenHandle's media: any, or one media value.
inline constexpr NumberRange kMediaRange = {PHONEAPI_MEDIA_ANY, PHONEAPI_MEDIA_16, kMediaNames, kMediaValues, nullptr};
// A call identifier: a byte chosen by the phone, never 0.
inline constexpr NumberRange kCallIdRange = Between(1, 255);
// The type of a number to call, which the library encodes for each platform.
inline constexpr NumberRange kNumberTypeRange = Between(1, 4);
// A byte passed to the phone as it is (a call's type), or one of the simulated phones'
// byte fields (battery level, network level).
inline constexpr NumberRange kByteRange = Between(0, 255);
// CCAPI_ControlCall's operations.
inline constexpr NumberRange kControlOperationRange = Between(1, 6, kControlOperations);
// DCAPI_SetRingingtone's tone kinds.
inline constexpr NumberRange kToneKindRange = Between(1, 4);
// Any 32-bit count, duration or code.
inline constexpr NumberRange kAnyNumber = Between(0, 0xFFFFFFFFu);
// The simulated phones' second battery value, a byte.
inline constexpr NumberRange kChargingRange = Between(0, 255, kChargingStates);
// The simulated phones' operator numbers, 16 bits each.
inline constexpr NumberRange kOperatorNumberRange = Between(0, 65535);
// An existing event-log entry (0 is no entry: it asks for a new one).
inline constexpr NumberRange kLogEntryRange = Between(1, 0xFFFFFFFFu);
// A phone of the list "phonectl devices" numbers, counted from 1; the list decides the
// last one (phone_choice.cpp refuses a number beyond it in these words too).
inline constexpr NumberRange kPhoneIndexRange = {1, 0xFFFFFFFFu, {}, {}, "1 to the number of phones attached"};

// The values a range takes, in words: "1 to 4", "any (1), 2, 4, 8 or 16",
// "1 to 6, or by name hold (1), resume (2)".
std::string RangeText(const NumberRange& range);

// Whether the range takes value (between min and max, and one of `only` when given).
bool Takes(const NumberRange& range, uint32_t value);

}  // namespace phonectl
