#pragma once
// A table of entries declared as a constexpr array (or empty), as phonectl's commands,
// options, operands and value names are declared.
//
// Typical usage:
//   constexpr NamedNumber kOperations[] = {{1, "hold"}, {2, "resume"}};
//   Table<NamedNumber> names = kOperations;
//   for (const NamedNumber& name : names) ...
#include <cstddef>

namespace phonectl {

template <typename T>
struct Table {
  const T* entries = nullptr;
  size_t count = 0;
  constexpr Table() = default;
  template <size_t N>
  constexpr Table(const T (&array)[N]) : entries(array), count(N) {}
  constexpr const T* begin() const { return entries; }
  constexpr const T* end() const { return entries + count; }
  constexpr bool empty() const { return count == 0; }
};

}  // namespace phonectl
