#include "value_ranges.h"

#include <algorithm>

namespace phonectl {

std::string RangeText(const NumberRange& range) {
  if (range.words) return range.words;
  if (!range.only.empty()) {
    std::string text;
    for (size_t i = 0; i < range.only.count; ++i) {
      if (i > 0) text += i + 1 == range.only.count ? " or " : ", ";
      text += Named(range.names, range.only.entries[i]);
    }
    return text;
  }
  std::string text = std::to_string(range.min) + " to " + std::to_string(range.max);
  if (!range.names.empty()) {
    text += ", or by name ";
    for (const NamedNumber& name : range.names) {
      text += (&name == range.names.begin() ? "" : ", ") + Named(name.name, name.value);
    }
  }
  return text;
}

bool Takes(const NumberRange& range, uint32_t value) {
  if (value < range.min || value > range.max) return false;
  return range.only.empty() || std::find(range.only.begin(), range.only.end(), value) != range.only.end();
}

}  // namespace phonectl
