/*
 * Copies each family's atomic counters one by one into a plain struct, and supplies a no-access
 * page.
 */
#include "test_handlers.h"

#include <cstring>

namespace phoneapi::test {

bool CounterSnapshot::operator==(const CounterSnapshot& other) const {
  // Eight uint32_t values leave no padding, so equal counters mean equal bytes.
  return std::memcmp(this, &other, sizeof(*this)) == 0;
}

CounterSnapshot TakeCounters() {
  CounterSnapshot snapshot{};
  for (Family family : kAllFamilies) {
    int i = static_cast<int>(family);
    snapshot.calls[i] = CountersOf(family).callsInProgress.load();
    snapshot.inits[i] = CountersOf(family).initCount.load();
  }
  return snapshot;
}

void* UnreadableAddress() {
  static void* page = ::VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
  return page;
}

}  // namespace phoneapi::test
