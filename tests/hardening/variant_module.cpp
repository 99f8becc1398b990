// The code of the hardening check's test modules: a function with a buffer on its stack
// (the stack protector guards it) and an indirect call (Control Flow Guard checks it).
#include <cstring>

extern "C" __declspec(dllexport) int VariantCopy(const char* text, int (*measure)(const char*)) {
  char buffer[32];
  std::strncpy(buffer, text, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = 0;
  return measure(buffer);
}
