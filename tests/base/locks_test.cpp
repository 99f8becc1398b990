// The lock idiom: a guard holds its lock for its whole scope, so the work of several
// threads under one lock never interleaves.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/locks.h"

namespace phoneapi {
namespace {

struct Shared {
  SrwLock lock;
  // Written only under the lock, each step a read and a later write: an increment lost to
  // another thread would show in the total.
  volatile uint32_t counter = 0;
};

DWORD WINAPI AddUnderTheLock(void* parameter) {
  auto& shared = *static_cast<Shared*>(parameter);
  for (int i = 0; i < 20000; ++i) {
    auto guard = shared.lock.Acquire();
    const uint32_t seen = shared.counter;
    ::SwitchToThread();
    shared.counter = seen + 1;
  }
  return 0;
}

TEST(Locks, AGuardHoldsItsLockForItsWholeScope) {
  Shared shared;
  std::vector<HANDLE> threads;
  for (int t = 0; t < 4; ++t) threads.push_back(::CreateThread(nullptr, 0, &AddUnderTheLock, &shared, 0, nullptr));
  for (HANDLE thread : threads) ASSERT_NE(thread, nullptr);
  ASSERT_EQ(::WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, 60000), WAIT_OBJECT_0);
  for (HANDLE thread : threads) ::CloseHandle(thread);
  EXPECT_EQ(shared.counter, 4u * 20000u) << "got " << shared.counter;
}

// A condition wait lets the lock go while it sleeps and holds it again when it returns.
TEST(Locks, AWaitLetsTheLockGoAndTakesItBack) {
  Shared shared;
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
  struct Waker {
    Shared* shared;
    CONDITION_VARIABLE* changed;
  } waker{&shared, &changed};
  auto guard = shared.lock.Acquire();
  HANDLE thread = ::CreateThread(
      nullptr, 0,
      [](void* parameter) -> DWORD {
        auto& w = *static_cast<Waker*>(parameter);
        auto guard = w.shared->lock.Acquire();  // only while the waiter sleeps
        w.shared->counter = 1;
        ::WakeAllConditionVariable(w.changed);
        return 0;
      },
      &waker, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  for (int wait = 0; wait < 50 && shared.counter == 0; ++wait) guard.WaitFor(changed, 100);
  EXPECT_EQ(shared.counter, 1u);
  EXPECT_EQ(::WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  ::CloseHandle(thread);
}

}  // namespace
}  // namespace phoneapi
