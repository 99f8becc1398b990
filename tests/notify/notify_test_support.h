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
#include "notify/notification_channel.h"

namespace notify_test {

using phoneapi::UniqueHandle;

struct TestRecord {
  uint32_t producer;
  uint32_t sequence;
};

// Records released by the library, whether after delivery or at destruction.
inline std::atomic<long> releasedRecords{0};
// When set, signalled at every release.
inline std::atomic<HANDLE> releaseSignal{nullptr};

// Found by argument-dependent lookup from the queue and from the dispatch walk.
inline void ReleaseNotificationRecord(TestRecord* record) {
  ++releasedRecords;
  delete record;
  if (HANDLE signal = releaseSignal.load()) ::SetEvent(signal);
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
  TestHandler() : CKelNotification<TestRecord>(Registry(), &Deliver) {}

 private:
  static void Deliver(void* sink, const TestRecord& r) { static_cast<ITestNotify*>(sink)->OnRecord(r.producer, r.sequence); }
};

inline void* AsInterface(ScriptedSink& sink) { return static_cast<ITestNotify*>(&sink); }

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
