// The worker thread and its queue, driven as a handler drives them: start, push from
// producer threads, stop, destroy; deliveries observed through a registered client sink.
#include <string>
#include <thread>
#include <vector>

#include "import_call_counter.h"
#include "notify/worker_thread.h"
#include "notify_test_support.h"
#include "wait.h"

namespace notify_test {
namespace {

constexpr int kRounds = 200;

class WorkerQueue : public ::testing::Test {
 protected:
  void SetUp() override { releasedRecords = 0; }
};

// The system calls made through this program's import table (the library's code is linked
// into it), counted from the first use on.
bench::ImportCallCounter& SystemCalls() {
  static bench::ImportCallCounter counter;
  static const bool installed = counter.Install(::GetModuleHandleW(nullptr));
  EXPECT_TRUE(installed);
  return counter;
}

// Calls of `function` (any module) among `counts`.
uint64_t CallsOf(const std::vector<bench::ImportCount>& counts, const std::string& function) {
  const std::string suffix = "!" + function;
  uint64_t n = 0;
  for (const bench::ImportCount& c : counts) {
    if (c.name.size() >= suffix.size() && c.name.compare(c.name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      n += c.calls;
    }
  }
  return n;
}

TEST_F(WorkerQueue, BurstFromSeveralProducersArrivesOnceInPushOrderPerProducer) {
  constexpr uint32_t kProducers = 4;
  constexpr uint32_t kPerProducer = 25;
  constexpr uint32_t kTotal = kProducers * kPerProducer;
  for (int round = 0; round < kRounds; ++round) {
    long releasedBefore = releasedRecords;
    std::vector<std::vector<uint32_t>> seen(kProducers);
    UniqueHandle allSeen(NewEvent());
    ScriptedSink sink;
    sink.react = [&](uint32_t producer, uint32_t sequence) {
      seen[producer].push_back(sequence);
      if (sink.calls == static_cast<int>(kTotal)) ::SetEvent(allSeen.get());
    };
    {
      TestHandler handler;
      handler.RegisterInterface(AsInterface(sink));
      ASSERT_EQ(handler.Start(), RC_OK);
      std::vector<std::thread> producers;
      for (uint32_t p = 0; p < kProducers; ++p) {
        producers.emplace_back([&handler, p] {
          for (uint32_t s = 0; s < kPerProducer; ++s) EXPECT_EQ(handler.Push(new TestRecord{p, s}), RC_OK);
        });
      }
      for (auto& t : producers) t.join();
      ASSERT_TRUE(Signalled(allSeen.get())) << "round " << round << ", delivered " << sink.calls;
      EXPECT_EQ(handler.Stop(30000), RC_OK);
    }
    for (uint32_t p = 0; p < kProducers; ++p) {
      ASSERT_EQ(seen[p].size(), kPerProducer) << "producer " << p << " round " << round;
      for (uint32_t s = 0; s < kPerProducer; ++s) ASSERT_EQ(seen[p][s], s) << "producer " << p << " round " << round;
    }
    EXPECT_EQ(releasedRecords - releasedBefore, static_cast<long>(kTotal));
  }
}

TEST_F(WorkerQueue, NullOrUnreadableRecordIsIgnored) {
  TestHandler handler;
  for (TestRecord* bad : {static_cast<TestRecord*>(nullptr), reinterpret_cast<TestRecord*>(uintptr_t{0x10})}) {
    EXPECT_EQ(handler.Push(bad), RC_OK);
    EXPECT_EQ(handler.QueuedCount(), 0u);
  }
}

TEST_F(WorkerQueue, RecordsPushedBeforeStartAreDeliveredAfterIt) {
  ScriptedSink sink;
  UniqueHandle done(NewEvent());
  sink.react = [&](uint32_t, uint32_t sequence) {
    if (sequence == 2) ::SetEvent(done.get());
  };
  TestHandler handler;
  handler.RegisterInterface(AsInterface(sink));
  for (uint32_t s = 0; s < 3; ++s) handler.Push(new TestRecord{0, s});
  ASSERT_EQ(handler.Start(), RC_OK);
  ASSERT_TRUE(Signalled(done.get()));
  EXPECT_EQ(sink.calls, 3);
}

// The worker is held inside the first delivery while the stop is requested; after it is
// let go, nothing more is delivered, and destruction releases what was left queued.
TEST_F(WorkerQueue, StopWhileRecordsAreQueuedDeliversNoMoreAndDestructionReleasesTheRest) {
  for (int round = 0; round < kRounds; ++round) {
    long releasedBefore = releasedRecords;
    UniqueHandle inDelivery(NewEvent());
    UniqueHandle letGo(NewEvent());
    ScriptedSink sink;
    sink.react = [&](uint32_t, uint32_t) {
      ::SetEvent(inDelivery.get());
      EXPECT_TRUE(Signalled(letGo.get()));
    };
    {
      TestHandler handler;
      handler.RegisterInterface(AsInterface(sink));
      ASSERT_EQ(handler.Start(), RC_OK);
      UniqueHandle worker = OpenWorker(handler.WorkerThreadId());
      ASSERT_TRUE(worker);
      for (uint32_t s = 0; s < 6; ++s) handler.Push(new TestRecord{0, s});
      ASSERT_TRUE(Signalled(inDelivery.get()));
      EXPECT_EQ(handler.Stop(0), RC_OK);
      ::SetEvent(letGo.get());
      ASSERT_TRUE(Signalled(worker.get()));
      EXPECT_EQ(sink.calls, 1) << "round " << round;
      EXPECT_EQ(handler.QueuedCount(), 5u);
      EXPECT_EQ(releasedRecords - releasedBefore, 1);
    }
    EXPECT_EQ(releasedRecords - releasedBefore, 6) << "round " << round;
  }
}

TEST_F(WorkerQueue, StopWithoutWaitingLeavesTheObjectIdleAndTheThreadEndsByItself) {
  for (int round = 0; round < kRounds; ++round) {
    TestHandler handler;
    ASSERT_EQ(handler.Start(), RC_OK);
    UniqueHandle worker = OpenWorker(handler.WorkerThreadId());
    ASSERT_TRUE(worker);
    EXPECT_EQ(handler.Stop(0), RC_OK);
    EXPECT_EQ(handler.WorkerThreadId(), 0u);
    EXPECT_EQ(handler.Stop(0), RC_OK) << "a second Stop finds nothing to do";
    EXPECT_EQ(handler.Stop(30000), RC_OK);
    ASSERT_TRUE(Signalled(worker.get())) << "round " << round;
  }
}

// The first thread is held inside a delivery while Start replaces it; the records go on
// to the new thread, and the next Stop that waits also waits for the first thread, which
// was still running inside the object.
TEST_F(WorkerQueue, StartOnARunningObjectReplacesTheThreadAndKeepsDelivering) {
  for (int round = 0; round < kRounds; ++round) {
    ScriptedSink sink;
    UniqueHandle inDelivery(NewEvent());
    UniqueHandle letGo(NewEvent());
    UniqueHandle done(NewEvent());
    sink.react = [&](uint32_t, uint32_t sequence) {
      if (sequence == 0) {
        ::SetEvent(inDelivery.get());
        EXPECT_TRUE(Signalled(letGo.get()));
      }
      if (sequence == 2) ::SetEvent(done.get());
    };
    TestHandler handler;
    handler.RegisterInterface(AsInterface(sink));
    ASSERT_EQ(handler.Start(), RC_OK);
    const uint32_t first = handler.WorkerThreadId();
    UniqueHandle firstWorker = OpenWorker(first);
    handler.Push(new TestRecord{0, 0});
    handler.Push(new TestRecord{0, 1});
    ASSERT_TRUE(Signalled(inDelivery.get()));
    ASSERT_EQ(handler.Start(), RC_OK);
    EXPECT_NE(handler.WorkerThreadId(), first);
    handler.Push(new TestRecord{0, 2});
    std::thread opener([&] { ::SetEvent(letGo.get()); });
    ASSERT_TRUE(Signalled(done.get())) << "round " << round;
    EXPECT_EQ(handler.Stop(30000), RC_OK);
    opener.join();
    EXPECT_EQ(::WaitForSingleObject(firstWorker.get(), 0), WAIT_OBJECT_0) << "the first thread was waited for";
    EXPECT_EQ(sink.calls, 3);
  }
}

// A client method that does not return in time: Stop gives up after its time-out without
// killing the thread; the object is destroyed while the method is still running, and when
// the method finally returns the thread finds its queue and registry still there, calls
// no other interface and ends by itself.
TEST_F(WorkerQueue, WorkerThatOutlivesTheTimeOutIsAbandonedAndEndsByItselfAfterItsOwnerIsGone) {
  UniqueHandle inDelivery(NewEvent());
  UniqueHandle letGo(NewEvent());
  ScriptedSink sinks[2];  // in address order: sinks[0] is called first
  sinks[0].react = [&](uint32_t, uint32_t) {
    ::SetEvent(inDelivery.get());
    ::WaitForSingleObject(letGo.get(), 60000);
  };
  const long releasedBefore = releasedRecords;
  UniqueHandle worker;
  {
    TestHandler handler;
    handler.RegisterInterface(AsInterface(sinks[0]));
    handler.RegisterInterface(AsInterface(sinks[1]));
    ASSERT_EQ(handler.Start(), RC_OK);
    worker = OpenWorker(handler.WorkerThreadId());
    handler.Push(new TestRecord{0, 0});
    handler.Push(new TestRecord{0, 1});
    ASSERT_TRUE(Signalled(inDelivery.get()));
    EXPECT_EQ(handler.Stop(100), RC_NOTIFICATION_STILL_RUNNING) << "the stop says that a method still runs";
    EXPECT_EQ(handler.WorkerThreadId(), 0u);
    EXPECT_EQ(::WaitForSingleObject(worker.get(), 0), WAIT_TIMEOUT) << "the thread is left running, not killed";
  }
  EXPECT_EQ(releasedRecords - releasedBefore, 1) << "the queued record went with its owner";
  ::SetEvent(letGo.get());
  ASSERT_TRUE(Signalled(worker.get())) << "the abandoned thread ends once the method returns";
  EXPECT_EQ(sinks[0].calls, 1);
  EXPECT_EQ(sinks[1].calls, 0) << "no interface is called after the stop";
  EXPECT_EQ(releasedRecords - releasedBefore, 2) << "the record in delivery is released by the thread";
}

// A stop asked for from another thread while a record is being delivered: the stopper
// waits, the record still reaches every interface its delivery began with, no further
// record is taken, and the stop reports that no method was left running.
TEST_F(WorkerQueue, AStopFromAnotherThreadLetsTheRecordInDeliveryReachEveryInterface) {
  UniqueHandle inDelivery(NewEvent());
  ScriptedSink sinks[2];  // in address order: sinks[0] is called first
  bool sawTheStop = false;
  sinks[0].react = [&](uint32_t, uint32_t) {
    ::SetEvent(inDelivery.get());
    sawTheStop = phonetest::WaitUntil([] { return phoneapi::CurrentWorkerStopRequested(); });
  };
  const long releasedBefore = releasedRecords;
  TestHandler handler;
  handler.RegisterInterface(AsInterface(sinks[0]));
  handler.RegisterInterface(AsInterface(sinks[1]));
  ASSERT_EQ(handler.Start(), RC_OK);
  handler.Push(new TestRecord{0, 0});
  handler.Push(new TestRecord{0, 1});
  ASSERT_TRUE(Signalled(inDelivery.get()));
  EXPECT_EQ(handler.Stop(30000), RC_OK);
  EXPECT_TRUE(sawTheStop) << "the method returned before the stop was asked for";
  EXPECT_EQ(sinks[0].calls, 1);
  EXPECT_EQ(sinks[1].calls, 1) << "the second interface never heard the record in delivery";
  EXPECT_EQ(releasedRecords - releasedBefore, 1) << "only the record in delivery was delivered and released";
}

// After abandoning a stuck worker the object works on: registration from another thread
// does not wait for the stuck method, and a new worker delivers.
TEST_F(WorkerQueue, AfterAbandoningAWorkerTheObjectRegistersAndDeliversAgain) {
  UniqueHandle inDelivery(NewEvent());
  UniqueHandle letGo(NewEvent());
  ScriptedSink stuck;
  stuck.react = [&](uint32_t, uint32_t sequence) {
    if (sequence != 0) return;
    ::SetEvent(inDelivery.get());
    ::WaitForSingleObject(letGo.get(), 60000);
  };
  TestHandler handler;
  handler.RegisterInterface(AsInterface(stuck));
  ASSERT_EQ(handler.Start(), RC_OK);
  UniqueHandle firstWorker = OpenWorker(handler.WorkerThreadId());
  handler.Push(new TestRecord{0, 0});
  ASSERT_TRUE(Signalled(inDelivery.get()));
  EXPECT_EQ(handler.Stop(100), RC_NOTIFICATION_STILL_RUNNING);

  UniqueHandle registered(NewEvent());
  ScriptedSink later;
  std::thread client([&] {
    handler.RegisterInterface(AsInterface(later));
    ::SetEvent(registered.get());
  });
  const bool registeredInTime = Signalled(registered.get());
  if (!registeredInTime) client.detach(); else client.join();
  ASSERT_TRUE(registeredInTime);

  UniqueHandle delivered(NewEvent());
  later.react = [&](uint32_t, uint32_t) { ::SetEvent(delivered.get()); };
  const long releasedBefore = releasedRecords;
  ASSERT_EQ(handler.Start(), RC_OK);
  handler.Push(new TestRecord{0, 1});
  ASSERT_TRUE(Signalled(delivered.get()));
  // The walk of that record is over once it is released (both sinks were called).
  phonetest::WaitUntil([&] { return releasedRecords != releasedBefore; });
  ::SetEvent(letGo.get());
  EXPECT_EQ(handler.Stop(30000), RC_OK);
  ASSERT_TRUE(Signalled(firstWorker.get()));
  EXPECT_EQ(stuck.calls, 2) << "the record of the new worker, and the one the old one was stuck in";
}

// A worker makes only the two events it waits on (stop and work) and closes every handle
// it made when it stops. Counted on this program's own import table, through which the
// library's code linked into it calls the system.
TEST_F(WorkerQueue, AWorkerMakesOnlyTheTwoEventsItWaitsOnAndStopClosesThem) {
  bench::ImportCallCounter& counter = SystemCalls();
  TestHandler handler;
  const auto before = counter.Snapshot();
  ASSERT_EQ(handler.Start(), 0u);
  EXPECT_EQ(handler.Stop(5000), 0u);
  const auto made = bench::ImportCallCounter::Difference(before, counter.Snapshot());
  EXPECT_EQ(CallsOf(made, "CreateEventW"), 2u);
  EXPECT_EQ(CallsOf(made, "CreateThread"), 1u);
  EXPECT_EQ(CallsOf(made, "CloseHandle"), 3u);  // both events and the thread
}

// Records queued while the worker is busy are all delivered, in order, on its next
// wake-up: the work event is reset once for them, not once per record.
TEST_F(WorkerQueue, RecordsQueuedWhileTheWorkerIsBusyAreDeliveredOnOneWakeUp) {
  constexpr uint32_t kQueued = 50;
  bench::ImportCallCounter& counter = SystemCalls();
  UniqueHandle inDelivery(NewEvent());
  UniqueHandle letGo(NewEvent());
  UniqueHandle allSeen(NewEvent());
  std::vector<uint32_t> seen;
  ScriptedSink sink;
  sink.react = [&](uint32_t, uint32_t sequence) {
    seen.push_back(sequence);
    if (sequence == 0) {
      ::SetEvent(inDelivery.get());
      EXPECT_TRUE(Signalled(letGo.get()));
    }
    if (seen.size() == kQueued + 1) ::SetEvent(allSeen.get());
  };
  TestHandler handler;
  handler.RegisterInterface(AsInterface(sink));
  ASSERT_EQ(handler.Start(), RC_OK);
  handler.Push(new TestRecord{0, 0});
  ASSERT_TRUE(Signalled(inDelivery.get()));
  for (uint32_t s = 1; s <= kQueued; ++s) handler.Push(new TestRecord{0, s});
  const auto before = counter.Snapshot();
  ::SetEvent(letGo.get());
  ASSERT_TRUE(Signalled(allSeen.get()));
  const auto made = bench::ImportCallCounter::Difference(before, counter.Snapshot());
  EXPECT_EQ(handler.Stop(5000), RC_OK);
  for (uint32_t s = 0; s <= kQueued; ++s) EXPECT_EQ(seen.at(s), s);
  // The test's own SetEvent and wait are counted too; a pass per record would add a reset
  // and a signal of the work event for each of the 50.
  EXPECT_LE(CallsOf(made, "ResetEvent"), 2u);
  EXPECT_LE(CallsOf(made, "SetEvent"), 3u);
}

}  // namespace
}  // namespace notify_test
