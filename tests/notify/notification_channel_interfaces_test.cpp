// The client interface set and the dispatch walk, seen from the client's side: the calls
// each registered sink receives, in which order, and what a misbehaving sink cannot break.
#include <objbase.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "notify_test_support.h"

namespace notify_test {
namespace {

class InterfaceSet : public ::testing::Test {
 protected:
  void SetUp() override {
    releasedRecords = 0;
    ASSERT_EQ(handler.Start(), RC_OK);
  }
  void TearDown() override { EXPECT_EQ(handler.Stop(30000), RC_OK); }

  // Pushes one record and waits until `last` has seen it.
  ::testing::AssertionResult DeliverThrough(ScriptedSink& last, uint32_t sequence) {
    UniqueHandle seen(NewEvent());
    auto previous = last.react;
    last.react = [&, previous](uint32_t producer, uint32_t s) {
      if (previous) previous(producer, s);
      if (s == sequence) ::SetEvent(seen.get());
    };
    handler.Push(new TestRecord{0, sequence});
    auto result = Signalled(seen.get());
    last.react = previous;
    return result;
  }

  static void* Sink(ScriptedSink& sink) { return static_cast<ITestNotify*>(&sink); }

  TestHandler handler;
};

TEST_F(InterfaceSet, RegisteringTwiceAndUnregisteringOnceLeavesItUnregistered) {
  ScriptedSink sink;
  handler.RegisterInterface(Sink(sink));
  handler.RegisterInterface(Sink(sink));
  EXPECT_TRUE(handler.IsRegistered(Sink(sink)));
  handler.UnregisterInterface(Sink(sink));
  EXPECT_FALSE(handler.IsRegistered(Sink(sink)));
  handler.UnregisterInterface(Sink(sink));  // not there: no change, no failure
  EXPECT_FALSE(handler.IsRegistered(Sink(sink)));
}

TEST_F(InterfaceSet, LowerAddressIsCalledFirstWhateverTheRegistrationOrder) {
  ScriptedSink sinks[2];
  std::vector<ScriptedSink*> order;
  for (auto& sink : sinks) sink.react = [&order, &sink](uint32_t, uint32_t) { order.push_back(&sink); };
  handler.RegisterInterface(Sink(sinks[1]));
  handler.RegisterInterface(Sink(sinks[0]));
  ASSERT_TRUE(DeliverThrough(sinks[1], 0));
  ASSERT_TRUE(DeliverThrough(sinks[1], 1));
  EXPECT_EQ(order, (std::vector<ScriptedSink*>{&sinks[0], &sinks[1], &sinks[0], &sinks[1]}));
  EXPECT_EQ(handler.Stop(30000), RC_OK);  // the releases follow the walks on the worker
  EXPECT_EQ(releasedRecords, 2);
}

TEST_F(InterfaceSet, RecordWithNoInterfaceIsStillReleased) {
  UniqueHandle released(NewEvent());
  releaseSignal = released.get();
  handler.Push(new TestRecord{0, 0});
  EXPECT_TRUE(Signalled(released.get()));
  releaseSignal = nullptr;
  EXPECT_EQ(releasedRecords, 1);
}

struct Misbehaviour {
  const char* name;
  void (*act)();
};

const Misbehaviour kMisbehaviours[] = {
    {"throws a C++ exception", [] { throw std::runtime_error("client failure"); }},
    {"throws a result code", [] { throw uint32_t{0x80100026}; }},
    {"raises another compiler's C++ exception", [] { ::RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 0, nullptr); }},
    {"writes through a bad pointer", [] { *reinterpret_cast<volatile int*>(uintptr_t{0x10}) = 1; }},
};

// The misbehaving sink sits at the lower address, so it is called first.
TEST_F(InterfaceSet, MisbehavingInterfaceDoesNotStopDeliveryNorTheWorkerAndTheRecordIsReleased) {
  uint32_t sequence = 0;
  for (const auto& bad : kMisbehaviours) {
    SCOPED_TRACE(bad.name);
    ScriptedSink sinks[2];
    sinks[0].react = [&bad](uint32_t, uint32_t) { bad.act(); };
    handler.RegisterInterface(Sink(sinks[0]));
    handler.RegisterInterface(Sink(sinks[1]));
    const long releasedBefore = releasedRecords;
    ASSERT_TRUE(DeliverThrough(sinks[1], sequence++));
    ASSERT_TRUE(DeliverThrough(sinks[1], sequence++)) << "the worker goes on";
    EXPECT_EQ(sinks[0].calls, 2);
    EXPECT_EQ(handler.Stop(30000), RC_OK);
    EXPECT_EQ(releasedRecords - releasedBefore, 2);
    handler.UnregisterInterface(Sink(sinks[0]));
    handler.UnregisterInterface(Sink(sinks[1]));
    ASSERT_EQ(handler.Start(), RC_OK);
  }
}

TEST_F(InterfaceSet, UnregisteringTheVisitedAndTheNextInterfaceFromInsideACall) {
  ScriptedSink sinks[3];
  sinks[0].react = [&](uint32_t, uint32_t) {
    handler.UnregisterInterface(Sink(sinks[0]));
    handler.UnregisterInterface(Sink(sinks[1]));
  };
  for (auto& sink : sinks) handler.RegisterInterface(Sink(sink));
  ASSERT_TRUE(DeliverThrough(sinks[2], 0));
  EXPECT_EQ(sinks[0].calls, 1);
  EXPECT_EQ(sinks[1].calls, 0) << "removed before its turn";
  EXPECT_EQ(sinks[2].calls, 1);
  EXPECT_FALSE(handler.IsRegistered(Sink(sinks[0])));
  ASSERT_TRUE(DeliverThrough(sinks[2], 1));
  EXPECT_EQ(sinks[0].calls, 1);
  EXPECT_EQ(sinks[2].calls, 2);
}

// The walk calls the interfaces registered when the record's delivery began; one added from
// inside a call hears from the next record on.
TEST_F(InterfaceSet, AnInterfaceRegisteredFromInsideACallHearsFromTheNextRecordOn) {
  ScriptedSink sinks[2];
  sinks[0].react = [&](uint32_t, uint32_t) { handler.RegisterInterface(Sink(sinks[1])); };
  handler.RegisterInterface(Sink(sinks[0]));
  ASSERT_TRUE(DeliverThrough(sinks[0], 0));
  EXPECT_TRUE(handler.IsRegistered(Sink(sinks[1])));
  ASSERT_TRUE(DeliverThrough(sinks[1], 1));
  EXPECT_EQ(sinks[0].calls, 2);
  EXPECT_EQ(sinks[1].calls, 1);
}

// A notification method that waits for another thread, which meanwhile registers an
// interface (as a client whose notifications run on its main thread does): the
// registration does not wait for the delivery, so neither waits for ever.
TEST_F(InterfaceSet, RegisteringFromAnotherThreadNeverWaitsForTheDeliveryInProgress) {
  ScriptedSink waiting, other;
  UniqueHandle registered(NewEvent());
  std::atomic<bool> sawRegistration{false};
  waiting.react = [&](uint32_t, uint32_t) {
    std::thread client([&] {
      handler.RegisterInterface(Sink(other));
      ::SetEvent(registered.get());
    });
    sawRegistration = Signalled(registered.get());
    client.join();
  };
  handler.RegisterInterface(Sink(waiting));
  ASSERT_TRUE(DeliverThrough(waiting, 0));
  EXPECT_TRUE(sawRegistration);
  EXPECT_TRUE(handler.IsRegistered(Sink(other)));
}

// Unregistering an interface whose method is running on the worker returns only once the
// method has returned, and the interface is not called again: the client may free it.
TEST_F(InterfaceSet, UnregisteringWaitsForTheCallInProgressAndTheInterfaceIsNotCalledAgain) {
  for (int round = 0; round < 20; ++round) {
    ScriptedSink sinks[2];
    UniqueHandle inCall(NewEvent());
    UniqueHandle letGo(NewEvent());
    std::atomic<bool> returned{false};
    sinks[0].react = [&](uint32_t, uint32_t sequence) {
      if (sequence != 0) return;
      ::SetEvent(inCall.get());
      EXPECT_TRUE(Signalled(letGo.get()));
      returned = true;
    };
    handler.RegisterInterface(Sink(sinks[0]));
    handler.RegisterInterface(Sink(sinks[1]));
    handler.Push(new TestRecord{0, 0});
    ASSERT_TRUE(Signalled(inCall.get()));
    UniqueHandle unregistered(NewEvent());
    std::atomic<bool> returnedBeforeUnregistration{false};
    std::thread client([&] {
      handler.UnregisterInterface(Sink(sinks[0]));
      returnedBeforeUnregistration = returned.load();
      ::SetEvent(unregistered.get());
    });
    // A moment for the unregistration to reach its wait; one that returned without waiting
    // is caught below.
    ::WaitForSingleObject(unregistered.get(), 50);
    ::SetEvent(letGo.get());
    EXPECT_TRUE(Signalled(unregistered.get()));
    client.join();
    EXPECT_TRUE(returnedBeforeUnregistration) << "round " << round;
    ASSERT_TRUE(DeliverThrough(sinks[1], 1));
    EXPECT_EQ(sinks[0].calls, 1) << "called after its unregistration returned";
    handler.UnregisterInterface(Sink(sinks[1]));
  }
}

// Client code runs on the worker, never on the producer's thread, in the multithreaded
// apartment.
TEST_F(InterfaceSet, ClientCallsRunOnTheWorkerInTheMultithreadedApartment) {
  ScriptedSink sink;
  DWORD calledOn = 0;
  HRESULT apartmentQuery = E_FAIL;
  APTTYPE apartment = APTTYPE_CURRENT;
  sink.react = [&](uint32_t, uint32_t) {
    calledOn = ::GetCurrentThreadId();
    APTTYPEQUALIFIER qualifier;
    apartmentQuery = ::CoGetApartmentType(&apartment, &qualifier);
  };
  handler.RegisterInterface(Sink(sink));
  ASSERT_TRUE(DeliverThrough(sink, 0));
  EXPECT_EQ(calledOn, handler.WorkerThreadId());
  EXPECT_NE(calledOn, ::GetCurrentThreadId());
  EXPECT_EQ(apartmentQuery, S_OK);
  EXPECT_EQ(apartment, APTTYPE_MTA);
}

}  // namespace
}  // namespace notify_test
