#pragma once
// Names and one-line explanations of the result codes a client of PhoneAPI64.dll meets.
// Codes that are not the library's own come from a service library, passed on unchanged;
// those of the simulated service libraries are named too.
#include <cstdint>

namespace phonectl {

struct ResultCodeName {
  uint32_t code;
  const char* name;     // the RC_ constant of phoneapi.h
  const char* meaning;  // one line for a person reading the output
};

// The entry for code, or a generic entry named "(service library code)" when the code is
// not one of the library's own.
ResultCodeName DescribeResultCode(uint32_t code);

}  // namespace phonectl
