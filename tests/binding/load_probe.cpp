// load_probe: acquires the DXIF binding with version 10 as a handle does, prints what the
// acquisition answered and releases it. A test copies it into a folder of its own, to see
// which library the binding finds from the folder of the application that loads it.
#include <cstdio>

#include "binding/service_binding.h"

int main() {
  const uint32_t acquired = phoneapi::DxifBinding().AcquireBinding(10, 0);
  std::printf("acquired 0x%08X\n", acquired);
  phoneapi::DxifBinding().ReleaseBinding(0);
  return 0;
}
