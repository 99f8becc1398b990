// The threading contract as a client of another runtime meets it: its notification
// methods hand their work to its main thread and wait for it, while the main thread is
// itself calling the library (registering, asking a call's status, unregistering, closing
// the handle, terminating the family). Nothing may wait for ever: what needs no
// notification returns at once, what must wait for one gives up after the worker's stop
// time-out of 30 s and says so (RC_NOTIFICATION_STILL_RUNNING), and the methods that were
// still waiting return later, safely. Calls made from inside a notification (on a worker
// thread) never wait for a method running on a worker: Terminate, CloseHandle and
// unregistration take effect and return. A stop lets the record in delivery reach every
// interface, and the close-all lets every worker finish its record within one time-out.
//
// A client of the built PhoneAPI64.dll, calling its exports. A race test waits for the
// library state its name describes (an unregistration waiting, a worker asked to stop) as
// a client can see it, through the DLL's imports (library_waits.h), never for a guessed
// sleep.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "library_waits.h"
#include "main_thread_queue.h"
#include "family_fixture.h"
#include "wait.h"

namespace phonetest {
namespace {

// A call-control interface whose methods count themselves and, when told to, hand each
// notification to the main thread and wait for it there.
class HandingOverSink : public ICallControlNotify {
 public:
  explicit HandingOverSink(MainThreadQueue* main = nullptr) : main_(main) {}
  uint32_t OnCallNotify(uint32_t, uint32_t, uint32_t, CCAPI_CALL_INFO*) override { return Heard(); }
  uint32_t OnLinkNotify() override { return Heard(); }

  std::atomic<int> calls{0};
  std::atomic<int> returned{0};

 private:
  uint32_t Heard() {
    ++calls;
    if (main_ != nullptr) main_->RunOnMain([] {});
    ++returned;
    return 0;
  }
  MainThreadQueue* main_;
};

// Threads of the library waiting on one of its conditions: in these tests, only an
// unregistration waiting for a method of its interface to end.
int UnregistrationsWaiting() { return LibraryWaits::OfLibrary().ThreadsAsleepOnConditions(); }

// On a worker, inside a notification: whether this worker was asked to stop.
bool ThisWorkerAskedToStop() { return LibraryWaits::OfLibrary().StopAskedOf(::GetCurrentThreadId()); }

struct Platform {
  const wchar_t* serial;
  const char* name;
};
void PrintTo(const Platform& platform, std::ostream* out) { *out << platform.name; }
const Platform kPlatforms[] = {{kDxifPhone, "DXIF"}, {kZ7Phone, "Z7"}};

class ThreadingContractTest : public FamilyTest, public ::testing::WithParamInterface<Platform> {
 protected:
  ThreadingContractTest() : FamilyTest(kCallControlFamily) {}

  void SetUp() override {
    FamilyTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LibraryWaits::OfLibrary().Installed());
    OpenTestHandle(GetParam().serial);
  }

  void TearDown() override {
    // A test that closed the handle from inside a notification, or whose close may give a
    // worker up, has left it null; what a close gives is each test's own check.
    if (handle_ != nullptr) CCAPI_CloseHandle(handle_);
    handle_ = nullptr;
    EndFamily();
    Sim().wait_idle(5000);
    SimulatedPhoneTest::TearDown();
  }

  std::string Serial() const { return std::string(GetParam().serial, GetParam().serial + wcslen(GetParam().serial)); }

  // A link notice from the phone: every registered interface hears it on the worker.
  void Notify() { ASSERT_EQ(SIM_OK, Sim().event_link_notice(Serial().c_str())); }

  // Registers `sink`, has the phone notify, and waits until the sink waits for the main
  // thread.
  void NotificationWaitsForTheMainThread(HandingOverSink& sink) {
    ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &sink));
    Notify();
    ASSERT_TRUE(main_.AwaitWaiting()) << "the notification never came";
  }

  // Lets the waiting method return and waits (bounded) until it has.
  void MainThreadCatchesUp(HandingOverSink& sink, int returned = 1) {
    main_.RunPending();
    EXPECT_TRUE(WaitUntil([&] { return sink.returned.load() >= returned; }));
    EXPECT_EQ(0, main_.GaveUp()) << "a method waited in vain for the main thread: the library waited for it";
  }

  MainThreadQueue main_;
};

// Registering another interface and asking a call's status need no notification: both
// return while a notification method waits for the very thread that calls them.
TEST_P(ThreadingContractTest, RegisterAndCallsReturnAtOnceWhileANotificationWaitsForTheCaller) {
  HandingOverSink waiting(&main_), other;
  NotificationWaitsForTheMainThread(waiting);
  EXPECT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &other));
  CCAPI_CALL_INFO info = {sizeof info};
  info.callId = 1;
  uint32_t status = 0;
  const uint32_t rc = CCAPI_GetCallStatus(handle_, 0, &info, &status);
  EXPECT_TRUE(rc == RC_OK || rc == SIM_E_NO_CALL) << std::hex << rc;
  if (rc == RC_OK) CCAPI_FreeCallInfoStruct(&info);
  EXPECT_EQ(0, waiting.returned) << "the method returned before the main thread ran its work";
  MainThreadCatchesUp(waiting);
  EXPECT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, &other));
  EXPECT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, &waiting));
}

// Unregistering an interface whose method waits for the unregistering thread cannot wait
// for the method to end: it gives up after the stop time-out and says that the method still
// runs, and from then on the interface is never called again.
TEST_P(ThreadingContractTest, UnregisterGivesUpOnAMethodWaitingForTheCallerAndItIsNeverCalledAgain) {
  HandingOverSink waiting(&main_), listener;
  ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &listener));
  NotificationWaitsForTheMainThread(waiting);
  EXPECT_EQ(RC_NOTIFICATION_STILL_RUNNING, CCAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, &waiting))
      << "the unregistration did not say that the method still runs";
  EXPECT_EQ(0, waiting.returned) << "the method ended before the unregistration returned";
  MainThreadCatchesUp(waiting);
  const int heard = listener.calls;
  Notify();
  EXPECT_TRUE(WaitUntil([&] { return listener.calls.load() > heard; }));
  EXPECT_EQ(1, waiting.calls) << "called after its unregistration returned";
  EXPECT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, &listener));
}

// CloseHandle while a notification method waits for the closing thread, and other client
// threads register, unregister and call meanwhile: the close gives up on the worker after
// its stop time-out and returns, saying so; the other threads' calls are refused from the close on;
// the method, once the main thread runs its work, returns into memory that is still valid.
TEST_P(ThreadingContractTest, CloseHandleReturnsWhileAMethodWaitsForItAndOthersKeepCalling) {
  // A status request racing the close may reach the library on the link closed under it.
  AllowCallsOnClosedLinks();
  HandingOverSink waiting(&main_);
  NotificationWaitsForTheMainThread(waiting);
  std::atomic<bool> stop{false};
  std::atomic<int> unexpected{0}, calls{0};
  std::vector<std::thread> others;
  for (int t = 0; t < 3; ++t) {
    others.emplace_back([&, t] {
      HandingOverSink mine;
      while (!stop.load()) {
        const uint32_t registered = CCAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &mine);
        const uint32_t unregistered = CCAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, &mine);
        CCAPI_CALL_INFO info = {sizeof info};
        info.callId = static_cast<uint8_t>(t + 1);
        uint32_t status = 0;
        const uint32_t asked = CCAPI_GetCallStatus(handle_, 0, &info, &status);
        if (asked == RC_OK) CCAPI_FreeCallInfoStruct(&info);
        for (uint32_t rc : {registered, unregistered}) {
          if (rc != RC_OK && rc != RC_INVALID_HANDLE) ++unexpected;
        }
        // A status request racing the close meets a link closed under it.
        if (asked != RC_OK && asked != RC_INVALID_HANDLE && asked != SIM_E_NO_CALL && asked != SIM_E_CLOSED_LINK)
          ++unexpected;
        ++calls;
        ::Sleep(1);
      }
    });
  }
  EXPECT_EQ(RC_NOTIFICATION_STILL_RUNNING, CCAPI_CloseHandle(handle_)) << "the close did not say that a method still runs";
  const PHONEAPI_HANDLE closed = handle_;
  handle_ = nullptr;
  EXPECT_EQ(0, waiting.returned) << "the method ended before the close returned";
  uint32_t status = 0;
  EXPECT_EQ(RC_INVALID_HANDLE, CCAPI_AnswerCall(closed, 0, 1, &status));
  stop = true;
  for (std::thread& t : others) t.join();
  EXPECT_EQ(0, unexpected);
  EXPECT_GT(calls, 0);
  MainThreadCatchesUp(waiting);
  EXPECT_EQ(RC_INVALID_HANDLE, CCAPI_CloseHandle(closed));
}

// The family's last Terminate while a notification method waits for the terminating
// thread: it closes the handle all the same and returns within the stop time-out, saying
// that the method still runs.
TEST_P(ThreadingContractTest, LastTerminateReturnsWhileAMethodWaitsForIt) {
  HandingOverSink waiting(&main_);
  NotificationWaitsForTheMainThread(waiting);
  EXPECT_EQ(RC_NOTIFICATION_STILL_RUNNING, CCAPI_Terminate(nullptr));
  EXPECT_EQ(0, waiting.returned) << "the method ended before Terminate returned";
  uint32_t status = 0;
  EXPECT_EQ(RC_INVALID_HANDLE, CCAPI_AnswerCall(handle_, 0, 1, &status));
  handle_ = nullptr;
  MainThreadCatchesUp(waiting);
  ASSERT_EQ(RC_OK, CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr));  // for TearDown's Terminate
}

// A status request that the library ends only when the link closes (held inside the
// send): CloseHandle on another thread closes the link at once, so the request returns
// what the library gives it, and the close returns without waiting for a time-out.
TEST_P(ThreadingContractTest, CloseHandleEndsACallThatWaitsForItsLinkToClose) {
  constexpr uint32_t kGate = 17;
  SIM_FAULT hold = LibraryFault(GetParam().serial == kDxifPhone ? SIM_LIB_DXIF : SIM_LIB_KEL,
                                GetParam().serial == kDxifPhone ? "DXIFAPI_SendMessage" : "KelSendMessage", 0, 0,
                                SIM_FAULT_HOLD, 0, kGate, 1);
  ASSERT_EQ(SIM_OK, Sim().fault_add(&hold));
  std::atomic<uint32_t> asked{0xFFFFFFFF};
  std::thread caller([&] {
    CCAPI_CALL_INFO info = {sizeof info};
    info.callId = 1;
    uint32_t status = 0;
    asked = CCAPI_GetCallStatus(handle_, 0, &info, &status);
    if (asked == RC_OK) CCAPI_FreeCallInfoStruct(&info);
  });
  ASSERT_EQ(SIM_OK, Sim().gate_wait_arrived(kGate, 5000));
  AllowCallsOnClosedLinks();
  EXPECT_EQ(RC_OK, CCAPI_CloseHandle(handle_));
  handle_ = nullptr;
  caller.join();
  EXPECT_EQ(SIM_E_CLOSED_LINK, asked.load()) << std::hex << asked.load();
  Sim().gate_release(kGate);
}

// A close from inside a notification while another thread unregisters that very
// interface (and so waits for its method to end): neither waits for the other.
TEST_P(ThreadingContractTest, CloseFromInsideANotificationBesideAnUnregistrationOfItsInterface) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    if (handle_ == nullptr) {
      uint32_t media = PHONEAPI_MEDIA_ANY;
      ASSERT_EQ(RC_OK, CCAPI_OpenHandle(GetParam().serial, &media, 0, &handle_));
    }
    std::atomic<uint32_t> closed{0xFFFFFFFF}, unregistered{0xFFFFFFFF};
    struct ClosingSink : ICallControlNotify {
      uint32_t OnCallNotify(uint32_t, uint32_t, uint32_t, CCAPI_CALL_INFO*) override { return 0; }
      uint32_t OnLinkNotify() override {
        if (++calls > 1) return 0;
        entered = true;
        // The unregistration is inside the handle, waiting for this very method.
        seenWaiting = WaitUntil([&] { return UnregistrationsWaiting() != 0; });
        *closed = CCAPI_CloseHandle(handle);
        return 0;
      }
      PHONEAPI_HANDLE handle = nullptr;
      std::atomic<uint32_t>* closed = nullptr;
      std::atomic<int> calls{0};
      std::atomic<bool> entered{false};
      std::atomic<bool> seenWaiting{false};
    } sink;
    sink.handle = handle_;
    sink.closed = &closed;
    ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &sink));
    Notify();
    ASSERT_TRUE(WaitUntil([&] { return sink.entered.load(); }));
    std::thread unregisterer([&] { unregistered = CCAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, &sink); });
    EXPECT_TRUE(WaitUntil([&] { return unregistered.load() != 0xFFFFFFFF; }, std::chrono::seconds(10)))
        << "the unregistration never returned";
    if (unregistered.load() == 0xFFFFFFFF) {
      unregisterer.detach();
      FAIL();
    }
    unregisterer.join();
    EXPECT_EQ(RC_OK, unregistered.load());
    EXPECT_TRUE(sink.seenWaiting.load()) << "the unregistration was never seen waiting for the method";
    EXPECT_TRUE(WaitUntil([&] { return closed.load() != 0xFFFFFFFF; }));
    EXPECT_EQ(RC_OK, closed.load());
    uint32_t status = 0;
    EXPECT_EQ(RC_INVALID_HANDLE, CCAPI_AnswerCall(handle_, 0, 1, &status));
    handle_ = nullptr;
  }
}

// A call-control interface whose method, on its first call, runs `inside` on the worker
// and then marks that it has returned.
struct InsideSink : ICallControlNotify {
  uint32_t OnCallNotify(uint32_t, uint32_t, uint32_t, CCAPI_CALL_INFO*) override { return Heard(); }
  uint32_t OnLinkNotify() override { return Heard(); }
  uint32_t Heard() {
    if (calls++ == 0 && inside) inside();
    returned = true;
    return 0;
  }
  std::function<void()> inside;
  std::atomic<int> calls{0};
  std::atomic<bool> returned{false};
};

// True once a call on `handle` is refused: its close has begun.
bool Closing(PHONEAPI_HANDLE handle) {
  CCAPI_CALL_INFO info = {sizeof info};
  info.callId = 1;
  uint32_t status = 0;
  const uint32_t rc = CCAPI_GetCallStatus(handle, 0, &info, &status);
  if (rc == RC_OK) CCAPI_FreeCallInfoStruct(&info);
  return rc == RC_INVALID_HANDLE;
}

// The family's last Terminate from inside a notification, while the client's main thread
// closes that very handle and so waits for the method: Terminate does not wait for the
// close (a call in progress of the family), the method returns, and the close, which had
// it returned in time, reports plain success.
TEST_P(ThreadingContractTest, TerminateFromInsideANotificationDoesNotWaitForACloseThatWaitsForIt) {
  std::atomic<uint32_t> terminated{0xFFFFFFFF};
  InsideSink sink;
  sink.inside = [&] {
    if (!WaitUntil([&] { return Closing(handle_); })) return;
    terminated = CCAPI_Terminate(nullptr);
  };
  ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &sink));
  Notify();
  ASSERT_TRUE(WaitUntil([&] { return sink.calls.load() != 0; }));
  std::atomic<bool> closeReturned{false};
  // Watches the close from outside: without the rule, it and Terminate wait 30 s for each
  // other.
  std::thread watcher([&] {
    EXPECT_TRUE(WaitUntil([&] { return terminated.load() != 0xFFFFFFFF; }, std::chrono::seconds(10)))
        << "Terminate from inside the notification waited for the close";
  });
  EXPECT_EQ(RC_OK, CCAPI_CloseHandle(handle_));
  closeReturned = true;
  watcher.join();
  handle_ = nullptr;
  EXPECT_TRUE(sink.returned.load()) << "the close returned before the method";
  EXPECT_EQ(RC_OK, terminated.load());
  ASSERT_EQ(RC_OK, CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr));  // for TearDown's Terminate
}

// The same while the main thread unregisters the interface whose method is running: the
// method's Terminate closes the handle without waiting for the unregistration inside it,
// the method returns, and the unregistration returns after it with plain success; the
// handle is gone once the unregistration has left it.
TEST_P(ThreadingContractTest, TerminateFromInsideANotificationDoesNotWaitForAnUnregistrationThatWaitsForIt) {
  std::atomic<uint32_t> terminated{0xFFFFFFFF};
  InsideSink sink;
  sink.inside = [&] {
    if (!WaitUntil([&] { return UnregistrationsWaiting() != 0; })) return;
    terminated = CCAPI_Terminate(nullptr);
  };
  ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &sink));
  Notify();
  ASSERT_TRUE(WaitUntil([&] { return sink.calls.load() != 0; }));
  std::thread watcher([&] {
    EXPECT_TRUE(WaitUntil([&] { return terminated.load() != 0xFFFFFFFF; }, std::chrono::seconds(10)))
        << "Terminate from inside the notification waited for the unregistration";
  });
  EXPECT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, &sink));
  const bool returnedFirst = sink.returned.load();
  watcher.join();
  EXPECT_TRUE(returnedFirst) << "the unregistration returned while the method was still running";
  EXPECT_EQ(RC_OK, terminated.load());
  EXPECT_EQ(RC_INVALID_HANDLE, CCAPI_CloseHandle(handle_)) << "the handle outlived the last Terminate";
  handle_ = nullptr;
  ASSERT_EQ(RC_OK, CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr));
}

// One interface registered on two handles, called on both workers at once, unregisters
// itself from both handles inside its methods: neither unregistration waits for the other
// worker (each would wait for the other's method), both take effect, and the interface is
// never called again. The one from the other handle may report that its method still runs.
TEST_P(ThreadingContractTest, AnInterfaceOnTwoHandlesUnregistersItselfFromBothInsideItsMethods) {
  PHONEAPI_HANDLE second = nullptr;
  uint32_t media = PHONEAPI_MEDIA_ANY;
  ASSERT_EQ(RC_OK, CCAPI_OpenHandle(GetParam().serial, &media, 0, &second));
  struct BothSink : ICallControlNotify {
    uint32_t OnCallNotify(uint32_t, uint32_t, uint32_t, CCAPI_CALL_INFO*) override { return Heard(); }
    uint32_t OnLinkNotify() override { return Heard(); }
    uint32_t Heard() {
      const int me = entered++;
      if (me < 2) {
        WaitUntil([&] { return entered.load() >= 2; });
        for (int h = 0; h < 2; ++h) results[me][h] = CCAPI_RegisterNotifyIF(handles[h], NOTIFY_UNREGISTER, this);
        ++returned;
      }
      return 0;
    }
    PHONEAPI_HANDLE handles[2] = {};
    std::atomic<int> entered{0};
    std::atomic<int> returned{0};
    std::atomic<uint32_t> results[2][2];
  } sink;
  sink.handles[0] = handle_;
  sink.handles[1] = second;
  for (auto& row : sink.results)
    for (auto& result : row) result = 0xFFFFFFFF;
  ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &sink));
  ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(second, NOTIFY_REGISTER, &sink));
  Notify();  // both handles are links to the phone: both workers call the interface
  EXPECT_TRUE(WaitUntil([&] { return sink.returned.load() == 2; }, std::chrono::seconds(10)))
      << "the workers waited for each other";
  ASSERT_TRUE(WaitUntil([&] { return sink.returned.load() == 2; }, std::chrono::seconds(60)));
  for (int me = 0; me < 2; ++me) {
    for (int h = 0; h < 2; ++h) {
      const uint32_t rc = sink.results[me][h].load();
      EXPECT_TRUE(rc == RC_OK || rc == RC_NOTIFICATION_STILL_RUNNING) << std::hex << rc;
    }
  }
  const int heard = sink.entered.load();
  HandingOverSink listener;
  ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &listener));
  Notify();
  EXPECT_TRUE(WaitUntil([&] { return listener.calls.load() != 0; }));
  ASSERT_EQ(SIM_OK, Sim().wait_idle(5000));
  EXPECT_EQ(heard, sink.entered.load()) << "called after its unregistrations returned";
  EXPECT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, &listener));
  EXPECT_EQ(RC_OK, CCAPI_CloseHandle(second));
}

// A close from another thread while a record is being delivered: the worker is asked to
// stop while the first interface's method runs, and the record still reaches the second
// interface before the close returns; the close reports plain success.
TEST_P(ThreadingContractTest, ACloseLetsTheRecordInDeliveryReachEveryInterface) {
  InsideSink sinks[2];  // in address order: sinks[0] is called first
  std::atomic<bool> sawTheStop{false};
  sinks[0].inside = [&] {
    sawTheStop = WaitUntil([] { return ThisWorkerAskedToStop(); });
  };
  ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &sinks[1]));
  ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &sinks[0]));
  Notify();
  ASSERT_TRUE(WaitUntil([&] { return sinks[0].calls.load() != 0; }));
  EXPECT_EQ(RC_OK, CCAPI_CloseHandle(handle_));
  handle_ = nullptr;
  EXPECT_TRUE(sawTheStop.load()) << "the method returned before the stop was asked for";
  EXPECT_EQ(1, sinks[1].calls.load()) << "the second interface never heard the record in delivery";
}

// The last Terminate closes two handles whose methods each wait, on their workers, until
// both workers have been asked to stop: the close-all asks every worker first and then
// waits for all of them, so both records end within the one time-out and Terminate reports
// plain success (one deadline used up by the first handle's wait would abandon both).
TEST_P(ThreadingContractTest, TheLastTerminateAsksEveryWorkerToStopBeforeWaitingForAny) {
  PHONEAPI_HANDLE second = nullptr;
  uint32_t media = PHONEAPI_MEDIA_ANY;
  ASSERT_EQ(RC_OK, CCAPI_OpenHandle(GetParam().serial, &media, 0, &second));
  std::atomic<int> stopsSeen{0};
  InsideSink sinks[2];
  for (InsideSink& sink : sinks) {
    sink.inside = [&] {
      if (!WaitUntil([] { return ThisWorkerAskedToStop(); }, std::chrono::seconds(40))) return;
      ++stopsSeen;
      WaitUntil([&] { return stopsSeen.load() == 2; }, std::chrono::seconds(40));
    };
  }
  ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &sinks[0]));
  ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(second, NOTIFY_REGISTER, &sinks[1]));
  Notify();
  ASSERT_TRUE(WaitUntil([&] { return sinks[0].calls.load() != 0 && sinks[1].calls.load() != 0; }));
  EXPECT_EQ(RC_OK, CCAPI_Terminate(nullptr));
  const bool bothReturned = sinks[0].returned.load() && sinks[1].returned.load();
  EXPECT_TRUE(bothReturned) << "a worker was given up before it was asked to stop";
  EXPECT_EQ(2, stopsSeen.load());
  EXPECT_TRUE(WaitUntil([&] { return sinks[0].returned.load() && sinks[1].returned.load(); }, std::chrono::seconds(60)));
  handle_ = nullptr;
  ASSERT_EQ(RC_OK, CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr));
}

INSTANTIATE_TEST_SUITE_P(BothPlatforms, ThreadingContractTest, ::testing::ValuesIn(kPlatforms),
                         [](const ::testing::TestParamInfo<Platform>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace phonetest
