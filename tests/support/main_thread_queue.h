#pragma once
// The main thread of a client whose runtime runs every callback there (a GUI toolkit, the
// foreign-function interface of another language): a notification method hands its work
// to the main thread and waits for it, while the main thread itself may be calling the
// library. Every wait is bounded, so a library that waits for the main thread in turn makes
// the callback give up (and the test fail) instead of hanging the run.
//
// Typical usage:
//   MainThreadQueue main;
//   sink.then = [&] { main.RunOnMain([] { /* the client's handling */ }); };
//   ... trigger a notification ...
//   ASSERT_TRUE(main.AwaitWaiting());   // the worker now waits for this thread
//   CCAPI_CloseHandle(handle);          // must not wait for ever for that worker
//   main.RunPending();                  // the callback finally returns
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace phonetest {

class MainThreadQueue {
 public:
  // From a callback's thread: `work` runs on the main thread; waits up to `limit` for it.
  // False when the main thread did not get to it in time (the callback then gives up).
  bool RunOnMain(std::function<void()> work, std::chrono::milliseconds limit = std::chrono::seconds(90)) {
    auto done = std::make_shared<bool>(false);
    std::unique_lock<std::mutex> guard(mutex_);
    pending_.push_back([work = std::move(work), done] {
      work();
      *done = true;
    });
    ++waiting_;
    changed_.notify_all();
    const bool ran = changed_.wait_for(guard, limit, [&] { return *done; });
    --waiting_;
    if (!ran) ++gaveUp_;
    return ran;
  }

  // On the main thread: runs everything handed over so far.
  void RunPending() {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      work.swap(pending_);
    }
    for (auto& step : work) step();
    std::lock_guard<std::mutex> guard(mutex_);
    changed_.notify_all();
  }

  // Waits (bounded) until a callback waits for the main thread.
  bool AwaitWaiting(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock<std::mutex> guard(mutex_);
    return changed_.wait_for(guard, limit, [&] { return waiting_ > 0; });
  }

  // Callbacks that gave up waiting for the main thread.
  int GaveUp() {
    std::lock_guard<std::mutex> guard(mutex_);
    return gaveUp_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> pending_;
  int waiting_ = 0;
  int gaveUp_ = 0;
};

}  // namespace phonetest
