#pragma once
// Bounded waiting for a condition another thread or process brings about: every wait of a
// test ends, so a hang fails the test instead of blocking the run.
#include <chrono>
#include <functional>
#include <thread>

namespace phonetest {

// Polls `condition` until it holds or `limit` has passed; true when it held.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace phonetest
