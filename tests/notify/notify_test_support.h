#pragma once
// A stand-in handler for the notification machinery: the same bases in the same order as
// the library's handlers, a record type of its own, and a client interface whose calls
// the tests script.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "base/win_handles.h"
#include "notify/notification_base.h"
#include "notify/notification_queue.h"

namespace notify_test {

using phoneapi::UniqueHandle;

struct TestRecord {
  uint32_t producer;
  uint32_t sequence;
};

// Records released by the library, whether after delivery or at destruction.
inline std::atomic<long> releasedRecords{0};

// Found by argument-dependent lookup from the queue and from the dispatch walk.
inline void ReleaseNotificationRecord(TestRecord* record) {
  ++releasedRecords;
  delete record;
}

// The client interface: plain abstract class, called by slot.
class ITestNotify {
 public:
  virtual void OnRecord(uint32_t producer, uint32_t sequence) = 0;
};

// A client sink whose reaction the test decides.
class ScriptedSink : public ITestNotify {
 public:
  void OnRecord(uint32_t producer, uint32_t sequence) override {
    ++calls;
    if (react) react(producer, sequence);
  }
  std::function<void(uint32_t, uint32_t)> react;
  std::atomic<int> calls{0};
};

class HandleBaseStub {
 public:
  virtual ~HandleBaseStub() = default;
};

class TestHandler : public HandleBaseStub, public phoneapi::CNotificationBase,
                    public phoneapi::CKelNotification<TestRecord> {
 public:
  // The worker must be gone before this class's Process is.
  ~TestHandler() override { Stop(kDestructorStopTimeout); }

  uint32_t Process(TestRecord* record) override {
    if (beforeDelivery) beforeDelivery(*record);
    return phoneapi::DeliverAndRelease<ITestNotify>(
        *this, record, [](ITestNotify* sink, const TestRecord& r) { sink->OnRecord(r.producer, r.sequence); });
  }

  // Runs on the worker before the walk (scripting the worker's progress).
  std::function<void(const TestRecord&)> beforeDelivery;
};

inline HANDLE NewEvent() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// Every wait in these tests ends after a few seconds, so a hang fails instead of blocking.
constexpr DWORD kBoundedWait = 5000;

inline ::testing::AssertionResult Signalled(HANDLE object, DWORD waitMs = kBoundedWait) {
  const DWORD status = ::WaitForSingleObject(object, waitMs);
  if (status == WAIT_OBJECT_0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "wait gave " << status;
}

// A handle on the worker thread, to see it end.
inline UniqueHandle OpenWorker(uint32_t threadId) {
  return UniqueHandle(::OpenThread(SYNCHRONIZE, FALSE, threadId));
}

}  // namespace notify_test
