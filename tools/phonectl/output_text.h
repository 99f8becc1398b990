#pragma once
// The texts phonectl writes, as a person and a script read them: UTF-8 from the library's
// UTF-16, JSON string literals, and 32-bit values in hexadecimal.
#include <cstdint>
#include <string>

namespace phonectl {

// "0x" and eight upper-case hexadecimal digits.
std::string Hex32(uint32_t value);
// UTF-16 to UTF-8 for output.
std::string ToUtf8(const wchar_t* text);
// A JSON string literal for utf8 (quotes included).
std::string JsonQuote(const std::string& utf8);

}  // namespace phonectl
