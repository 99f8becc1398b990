#include "value_names.h"

#include <cwctype>

#include "output_text.h"

namespace phonectl {
namespace {

// Whether word spells name: letters without regard to case, "-" and "_" as spaces.
bool Spells(const std::wstring& word, const char* name) {
  size_t i = 0;
  for (; name[i] != 0; ++i) {
    if (i == word.size()) return false;
    wchar_t c = word[i] == L'-' || word[i] == L'_' ? L' ' : static_cast<wchar_t>(std::towlower(word[i]));
    if (c != static_cast<unsigned char>(name[i])) return false;
  }
  return i == word.size();
}

}  // namespace

const char* NameOf(Table<NamedNumber> names, uint32_t value) {
  for (const NamedNumber& entry : names) {
    if (entry.value == value) return entry.name;
  }
  return nullptr;
}

std::optional<uint32_t> NumberNamed(Table<NamedNumber> names, const std::wstring& word) {
  for (const NamedNumber& entry : names) {
    if (Spells(word, entry.name)) return entry.value;
  }
  return std::nullopt;
}

std::string Named(const char* name, uint32_t value) {
  return name == nullptr ? std::to_string(value) : std::string(name) + " (" + std::to_string(value) + ")";
}

std::string Named(Table<NamedNumber> names, uint32_t value) { return Named(NameOf(names, value), value); }

std::string NameJson(const char* name) { return name == nullptr ? std::string("null") : JsonQuote(name); }

}  // namespace phonectl
