// A client closing its handle from inside a notification: the close path stops the worker
// and destroys the handler on the worker itself, once the delivery has returned.
#include "notify/deferred_destruction.h"

#include "notify_test_support.h"

namespace notify_test {
namespace {

// The worker and the test thread can interleave differently each time, so the closing scenario is
// repeated.
constexpr int kRounds = 200;

class ObservedHandler : public TestHandler {
 public:
  explicit ObservedHandler(HANDLE destroyed) : destroyed_(destroyed) {}
  ~ObservedHandler() override {
    // The id is stored before the event is set, so a test woken by the event reads the final
    // value. The base class destructor still has to run after this body.
    destroyedOnThread = ::GetCurrentThreadId();
    ::SetEvent(destroyed_);
  }
  static inline std::atomic<uint32_t> destroyedOnThread{0};

 private:
  HANDLE destroyed_;
};

void DestroyHandler(void* owner) { delete static_cast<ObservedHandler*>(owner); }

// What a handle's close does: stop the worker, then destroy unless that is deferred.
bool CloseAsTheClosePathDoes(ObservedHandler* handler) {
  // Stopping comes first because the handler must not be touched once its destruction has been
  // handed over or done.
  handler->Stop(30000);
  // The cast to void* yields the address of the complete object, which is what DestroyHandler
  // casts back from; a base pointer could hold a different address.
  void* owner = dynamic_cast<void*>(handler);
  if (phoneapi::DeferDestructionIfOwnWorker(owner, &DestroyHandler)) return true;
  DestroyHandler(owner);
  return false;
}

TEST(DeferredDestruction, CloseFromInsideANotificationCompletesOnTheWorkerAfterTheDelivery) {
  for (int round = 0; round < kRounds; ++round) {
    releasedRecords = 0;
    UniqueHandle destroyed(NewEvent());
    auto* handler = new ObservedHandler(destroyed.get());
    ScriptedSink sinks[2];  // sinks[0] closes; sinks[1], above it, still gets the record
    std::atomic<bool> deferred{false};
    std::atomic<bool> aliveAfterClose{false};
    sinks[0].react = [&](uint32_t, uint32_t sequence) {
      if (sequence == 0) deferred = CloseAsTheClosePathDoes(handler);
    };
    sinks[1].react = [&](uint32_t, uint32_t) {
      aliveAfterClose = ::WaitForSingleObject(destroyed.get(), 0) == WAIT_TIMEOUT;
    };
    handler->RegisterInterface(static_cast<ITestNotify*>(&sinks[0]));
    handler->RegisterInterface(static_cast<ITestNotify*>(&sinks[1]));
    ASSERT_EQ(handler->Start(), RC_OK);
    // The id and the thread handle are taken before the first push: record 0 gets the handler
    // destroyed, and it could not be asked afterwards.
    const uint32_t workerId = handler->WorkerThreadId();
    UniqueHandle worker = OpenWorker(workerId);
    for (uint32_t s = 0; s < 3; ++s) handler->Push(new TestRecord{0, s});

    ASSERT_TRUE(Signalled(destroyed.get())) << "round " << round;
    // Once the thread has ended, nothing writes the sinks' counters any more, so they can be read
    // below.
    ASSERT_TRUE(Signalled(worker.get())) << "the worker ends after the destruction";
    EXPECT_TRUE(deferred);
    EXPECT_TRUE(aliveAfterClose) << "destroyed while the walk was still going";
    EXPECT_EQ(ObservedHandler::destroyedOnThread, workerId);
    EXPECT_EQ(sinks[0].calls, 1);
    EXPECT_EQ(sinks[1].calls, 1) << "records after the closing one are not delivered";
    EXPECT_EQ(releasedRecords, 3) << "the delivered record and the two still queued";
  }
}

TEST(DeferredDestruction, IsNotDeferredOutsideADelivery) {
  UniqueHandle destroyed(NewEvent());
  auto* handler = new ObservedHandler(destroyed.get());
  ASSERT_EQ(handler->Start(), RC_OK);
  // With no delivery in progress DestroyHandler runs before this returns, so the event is already
  // set for a wait of 0 ms and the recorded thread is the test's own.
  EXPECT_FALSE(CloseAsTheClosePathDoes(handler));
  EXPECT_TRUE(Signalled(destroyed.get(), 0));
  EXPECT_EQ(ObservedHandler::destroyedOnThread, ::GetCurrentThreadId());
}

}  // namespace
}  // namespace notify_test
