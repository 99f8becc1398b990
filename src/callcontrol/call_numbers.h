#pragma once
// The numbers of one call, gathered from a phone's message before they are placed into a
// CCAPI_CALL_INFO: each with its kind, attribute, type byte and a system string copy.
//
// Typical usage (a reader of a message, run under a fault guard; the collection itself
// lives outside the guard, so its destructor runs whatever the reader hit):
//   CallNumbers numbers;
//   ... numbers.Add(kNumberKindDialled, attribute, type, CopyString(text)); ...
//   numbers.PlaceInto(info);          // info owns the array and strings from here
//   // ~CallNumbers releases whatever was not placed
//
// Holds plain data only, with fixed room for the 255 numbers a count byte can name, so
// that a reader interrupted by a fault leaves it consistent.
#include <windows.h>
#include <oleauto.h>

#include <cstdint>

#include "phoneapi.h"

namespace phoneapi {

// What a number is to its call, in records the library builds.
inline constexpr uint8_t kNumberKindDialled = 1;
inline constexpr uint8_t kNumberKindOther = 4;
inline constexpr uint8_t kNumberKindCaller = 5;

class CallNumbers {
 public:
  static constexpr uint32_t kCapacity = 255;

  CallNumbers() = default;
  ~CallNumbers();
  CallNumbers(const CallNumbers&) = delete;
  CallNumbers& operator=(const CallNumbers&) = delete;

  // Takes `number` (may be null) over; a number beyond the capacity is released at once.
  void Add(uint8_t kind, uint8_t attribute, uint8_t type, BSTR number);
  uint32_t count() const { return count_; }

  // Writes numberCount and numbers of `info` when numbers were gathered: a zero-filled
  // heap array in gathering order, each type passed through NormalizeNumberType. When the
  // array cannot be allocated, numbers stays null while numberCount keeps the count, and
  // the strings stay here to be released.
  void PlaceInto(CCAPI_CALL_INFO* info);

 private:
  uint32_t count_ = 0;
  CCAPI_NUMBER_INFO entries_[kCapacity] = {};
};

}  // namespace phoneapi
