#pragma once
// What one or more client interfaces heard, in the order heard, added on the library's
// worker threads and read on the test's; a wait for more is bounded (wait.h), so a
// notification that never comes fails the test instead of blocking the run.
//
// Typical usage:
//   Recorded<Heard> transcript;                          // a sink calls transcript.Add(...)
//   std::vector<Heard> heard = transcript.Await(2);      // at least two, or what came in 5 s
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

#include "wait.h"

namespace phonetest {

template <class T>
class Recorded {
 public:
  void Add(T heard) {
    std::lock_guard<std::mutex> guard(mutex_);
    heard_.push_back(std::move(heard));
  }
  // At least `count` entries, waiting up to `limit`; what was heard either way.
  std::vector<T> Await(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    WaitUntil([&] { return Now().size() >= count; }, limit);
    return Now();
  }
  std::vector<T> Now() {
    std::lock_guard<std::mutex> guard(mutex_);
    return heard_;
  }

 private:
  std::mutex mutex_;
  std::vector<T> heard_;
};

}  // namespace phonetest
