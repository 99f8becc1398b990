// Initialize, Terminate and GetAPIVersion of the four families, and the close-all of the
// last Terminate.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "api/family_counters.h"
#include "api/lifecycle.h"
#include "handles/handle_set.h"
#include "phoneapi.h"
#include "base/win_handles.h"
#include "test_handlers.h"
#include "wait.h"

namespace phoneapi::test {
namespace {

using InitializeFunction = uint32_t (*)(uint32_t, void*);
using TerminateFunction = uint32_t (*)(void*);

struct FamilyExports {
  const char* name;
  Family family;
  InitializeFunction initialize;
  TerminateFunction terminate;
};

const FamilyExports kFamilies[] = {
    {"DIAPI", Family::DeviceInfo, DIAPI_Initialize, DIAPI_Terminate},
    {"CCAPI", Family::CallControl, CCAPI_Initialize, CCAPI_Terminate},
    {"ELOGAPI", Family::EventLog, ELOGAPI_Initialize, ELOGAPI_Terminate},
    {"DCAPI", Family::DeviceControl, DCAPI_Initialize, DCAPI_Terminate},
};

int g_reserved;

struct InitializeCase {
  uint32_t version;
  void* reserved;
  uint32_t expected;        // device information, call control, event log
  uint32_t expectedDevice;  // device control
};

const InitializeCase kInitializeCases[] = {
    {10, nullptr, RC_OK, RC_OK},
    {9, nullptr, RC_VERSION_NOT_SUPPORTED, RC_OK},
    {5, nullptr, RC_VERSION_NOT_SUPPORTED, RC_OK},
    {1, nullptr, RC_VERSION_NOT_SUPPORTED, RC_OK},
    {11, nullptr, RC_VERSION_NOT_SUPPORTED, RC_VERSION_NOT_SUPPORTED},
    {0, nullptr, RC_INVALID_PARAMETER, RC_VERSION_NOT_SUPPORTED},
    {0, &g_reserved, RC_INVALID_PARAMETER, RC_INVALID_POINTER},  // the families' orders differ
    {10, &g_reserved, RC_INVALID_POINTER, RC_INVALID_POINTER},
    {11, &g_reserved, RC_INVALID_POINTER, RC_INVALID_POINTER},
};

TEST(Lifecycle, InitializeChecksInTheFamilysOrderAndCountsOnlySuccess) {
  for (const FamilyExports& f : kFamilies) {
    for (const InitializeCase& c : kInitializeCases) {
      SCOPED_TRACE(testing::Message() << f.name << " version " << c.version << " reserved " << c.reserved);
      uint32_t expected = f.family == Family::DeviceControl ? c.expectedDevice : c.expected;
      uint32_t countBefore = CountersOf(f.family).initCount;
      EXPECT_EQ(f.initialize(c.version, c.reserved), expected);
      EXPECT_EQ(CountersOf(f.family).initCount, countBefore + (expected == RC_OK ? 1 : 0));
      if (expected == RC_OK) EXPECT_EQ(f.terminate(nullptr), RC_OK);
      EXPECT_EQ(CountersOf(f.family).initCount, countBefore);
    }
  }
}

TEST(Lifecycle, GetApiVersionStoresTen) {
  uint32_t version = 0;
  EXPECT_EQ(DIAPI_GetAPIVersion(&version), RC_OK);
  EXPECT_EQ(version, 10u);
  EXPECT_EQ(DIAPI_GetAPIVersion(nullptr), RC_INVALID_POINTER);
  EXPECT_EQ(DIAPI_GetAPIVersion(static_cast<uint32_t*>(UnreadableAddress())), RC_INVALID_POINTER);
}

TEST(Lifecycle, TerminateRefusesAReservedPointerAndChangesNothing) {
  HandlerScript script;
  TestEventLogHandler handler(script);
  for (const FamilyExports& f : kFamilies) {
    CounterSnapshot before = TakeCounters();
    EXPECT_EQ(f.terminate(&g_reserved), RC_INVALID_POINTER) << f.name;
    EXPECT_TRUE(TakeCounters() == before);
  }
  EXPECT_EQ(script.closeCalls, 0);
  EXPECT_TRUE(HandleSetOf(Family::EventLog).Contains(handler.Handle()));
}

// Two clients, one leaves: handles stay; the second leaves: every handle of the family
// is closed and destroyed, handles of the other families stay.
TEST(Lifecycle, LastTerminateClosesTheFamilysHandles) {
  HandlerScript first, second, other;
  ASSERT_EQ(CCAPI_Initialize(10, nullptr), RC_OK);
  ASSERT_EQ(CCAPI_Initialize(10, nullptr), RC_OK);
  void* a = (new TestCallControlHandler(first))->Handle();
  void* b = (new TestCallControlHandler(second))->Handle();
  TestEventLogHandler eventLog(other);

  EXPECT_EQ(CCAPI_Terminate(nullptr), RC_OK);
  uint32_t status;
  EXPECT_EQ(CCAPI_AnswerCall(a, 0, 1, &status), RC_OK);
  EXPECT_EQ(first.closeCalls + second.closeCalls, 0);

  EXPECT_EQ(CCAPI_Terminate(nullptr), RC_OK);
  EXPECT_EQ(first.closeCalls, 1);
  EXPECT_EQ(second.closeCalls, 1);
  EXPECT_LT(first.closedAt, first.destroyedAt);
  EXPECT_LT(second.closedAt, second.destroyedAt);
  EXPECT_EQ(CCAPI_AnswerCall(a, 0, 1, &status), RC_INVALID_HANDLE);
  EXPECT_EQ(CCAPI_CloseHandle(b), RC_INVALID_HANDLE);
  EXPECT_EQ(HandleSetOf(Family::CallControl).Size(), 0u);
  EXPECT_EQ(other.closeCalls, 0);
  EXPECT_EQ(ELOGAPI_ReadEnd(eventLog.Handle()), RC_OK);
}

TEST(Lifecycle, TerminateWithoutInitializeClosesAllHandles) {
  for (const FamilyExports& f : kFamilies) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ(CountersOf(f.family).initCount, 0u);
    HandlerScript script;
    switch (f.family) {
      case Family::DeviceInfo: (new TestDeviceInfoHandler(script))->Handle(); break;
      case Family::CallControl: (new TestCallControlHandler(script))->Handle(); break;
      case Family::EventLog: (new TestEventLogHandler(script))->Handle(); break;
      case Family::DeviceControl: (new TestDeviceControlHandler(script))->Handle(); break;
    }
    EXPECT_EQ(f.terminate(nullptr), RC_OK);
    EXPECT_EQ(script.closeCalls, 1);
    EXPECT_NE(script.destroyedAt, 0);
    EXPECT_EQ(HandleSetOf(f.family).Size(), 0u);
    EXPECT_EQ(f.initialize(10, nullptr), RC_OK);  // usable again afterwards
    EXPECT_EQ(f.terminate(nullptr), RC_OK);
  }
}

// A handler whose close operation faults neither keeps the others open nor escapes its
// own destruction, and Terminate still succeeds.
TEST(Lifecycle, CloseAllGoesOnPastAFailingHandler) {
  HandlerScript scripts[3];
  scripts[0].closeBehaviour = Behaviour::Fault;
  scripts[1].closeBehaviour = Behaviour::ThrowOther;
  for (HandlerScript& script : scripts) (new TestDeviceControlHandler(script))->Handle();
  EXPECT_EQ(DCAPI_Terminate(nullptr), RC_OK);
  for (HandlerScript& script : scripts) {
    EXPECT_EQ(script.closeCalls, 1);
    EXPECT_NE(script.destroyedAt, 0);
  }
  EXPECT_EQ(HandleSetOf(Family::DeviceControl).Size(), 0u);
}

// The close-all closes the members the family has when it begins: a handle opened while it
// runs (here while the first member's close is inside) stays open and usable, and is
// closed by its own CloseHandle or a later Terminate.
TEST(Lifecycle, AHandleOpenedDuringTheCloseAllStaysOpen) {
  HandlerScript closingScript, laterScript;
  closingScript.closeBehaviour = Behaviour::Block;
  (new TestEventLogHandler(closingScript))->Handle();
  uint32_t terminated = 1;
  std::thread terminator([&] { terminated = ELOGAPI_Terminate(nullptr); });
  ASSERT_TRUE(closingScript.entered.Wait(5000));
  void* later = (new TestEventLogHandler(laterScript))->Handle();
  closingScript.release.Set();
  terminator.join();
  EXPECT_EQ(terminated, RC_OK);
  EXPECT_NE(closingScript.destroyedAt, 0);
  EXPECT_EQ(laterScript.closeCalls, 0);
  EXPECT_EQ(ELOGAPI_ReadEnd(later), RC_OK) << "the handle opened during the close-all was closed";
  EXPECT_EQ(ELOGAPI_CloseHandle(later), RC_OK);
  EXPECT_EQ(HandleSetOf(Family::EventLog).Size(), 0u);
}

// While OpenHandle is still opening a handler (built, not yet handed out), no call can
// enter it and the close-all leaves it to the thread that is opening it.
TEST(Lifecycle, AHandlerStillBeingOpenedIsLeftToItsOpener) {
  HandlerScript script;
  auto* opening = new TestEventLogHandler(script);
  void* address = static_cast<CHandleBaseEL*>(opening);
  EXPECT_EQ(ELOGAPI_ReadEnd(address), RC_INVALID_HANDLE);
  EXPECT_EQ(ELOGAPI_CloseHandle(address), RC_INVALID_HANDLE);
  EXPECT_EQ(ELOGAPI_Terminate(nullptr), RC_OK);
  EXPECT_EQ(script.closeCalls, 0);
  EXPECT_EQ(script.destroyedAt, 0);

  void* handle = opening->Handle();
  EXPECT_EQ(handle, address);
  EXPECT_EQ(ELOGAPI_ReadEnd(handle), RC_OK);
  EXPECT_EQ(ELOGAPI_CloseHandle(handle), RC_OK);
  EXPECT_NE(script.destroyedAt, 0);
}

// The close-all closes a handler that a call is inside at once, beside the call: its link
// and its worker are stopped, so no client interface of the family hears anything more,
// and the call's link closing under it is what lets it return. The handler is destroyed
// only once the call has left.
TEST(Lifecycle, CloseAllClosesAHandlerBesideTheCallInsideAndDestroysItOnceTheCallLeft) {
  HandlerScript script;
  script.behaviour = Behaviour::Block;
  auto* handler = new TestCallControlHandler(script);
  void* handle = handler->Handle();
  ASSERT_EQ(handler->StartWorker(), RC_OK);
  ASSERT_NE(handler->WorkerThreadId(), 0u);
  uint32_t answered = 1;
  std::thread inside([&] {
    uint32_t status = 0;
    answered = CCAPI_AnswerCall(handle, 0, 1, &status);
  });
  ASSERT_TRUE(script.entered.Wait(5000));

  std::thread closeAll([] { CloseAllHandles(Family::CallControl); });
  ASSERT_TRUE(phonetest::WaitUntil([&] { return script.closeCalls == 1; })) << "the close waited for the call";
  EXPECT_EQ(script.destroyedAt, 0);
  uint32_t status = 0;
  EXPECT_EQ(CCAPI_AnswerCall(handle, 0, 1, &status), RC_INVALID_HANDLE);

  script.release.Set();
  inside.join();
  closeAll.join();
  EXPECT_EQ(answered, RC_OK);
  EXPECT_LT(script.closedAt, script.leftAt);
  EXPECT_LT(script.leftAt, script.destroyedAt);
  EXPECT_EQ(HandleSetOf(Family::CallControl).Size(), 0u);
}

// A client's notification makes the family's close-all while a call is inside the very
// handler that is delivering (a last Terminate from inside a notification). The close-all
// closes that handler at once and, on the worker, does not wait for the call; the call,
// once it leaves, destroys the handler, here while the worker is still inside the
// delivery: the worker delivers from state it shares with the handler, so the walk ends
// safely after the handler has gone, and calls no further interface.
TEST(Lifecycle, CloseAllFromInsideANotificationWithACallInsideTheDeliveringHandler) {
  // Its close stops its worker first, as the platform handlers' closes do.
  class StoppingCallControl : public TestCallControlHandler {
   public:
    using TestCallControlHandler::TestCallControlHandler;
    uint32_t Close() override {
      StopWorker();
      return TestCallControlHandler::Close();
    }
  };
  HandlerScript script;
  script.behaviour = Behaviour::Block;
  auto* handler = new StoppingCallControl(script);
  void* handle = handler->Handle();
  ASSERT_EQ(handler->StartWorker(), RC_OK);
  UniqueHandle worker(::OpenThread(SYNCHRONIZE, FALSE, handler->WorkerThreadId()));
  ASSERT_TRUE(worker);

  struct ClosingSink : ICallControlNotify {
    uint32_t OnCallNotify(uint32_t, uint32_t, uint32_t, CCAPI_CALL_INFO*) override { return 0; }
    uint32_t OnLinkNotify() override {
      ++heard;
      if (script == nullptr) return 0;  // the sink above the closing one
      CloseAllHandles(Family::CallControl);
      script->release.Set();  // the call inside leaves now and destroys the handler
      destroyedDuringDelivery = phonetest::WaitUntil([&] { return script->destroyedAt != 0; });
      returned.Set();
      return 0;
    }
    HandlerScript* script = nullptr;
    std::atomic<int> heard{0};
    std::atomic<bool> destroyedDuringDelivery{false};
    TestEvent returned;
  };
  ClosingSink sinks[2];  // in address order: sinks[0] closes, sinks[1] would come next
  sinks[0].script = &script;
  for (ClosingSink& sink : sinks) ASSERT_EQ(CCAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, &sink), RC_OK);

  uint32_t answered = 1;
  std::thread inside([&] {
    uint32_t status = 0;
    answered = CCAPI_AnswerCall(handle, 0, 1, &status);
  });
  ASSERT_TRUE(script.entered.Wait(5000));
  ASSERT_EQ(handler->Push(new _CALL_CONTROL_NTF{sizeof(_CALL_CONTROL_NTF), CC_NTF_LINK, 0, nullptr}), RC_OK);
  ASSERT_TRUE(sinks[0].returned.Wait(10000));
  inside.join();
  ASSERT_EQ(::WaitForSingleObject(worker.get(), 5000), WAIT_OBJECT_0) << "the worker did not end";

  EXPECT_TRUE(sinks[0].destroyedDuringDelivery) << "the close-all on the worker waited for the call";
  EXPECT_EQ(sinks[1].heard, 0) << "the walk went on after the close-all";
  EXPECT_EQ(answered, RC_OK);
  EXPECT_EQ(script.closeCalls, 1);
  EXPECT_EQ(HandleSetOf(Family::CallControl).Size(), 0u);
}

// The one test that sits through the last Terminate's wait of about 30 seconds: a call
// stays inside a handler past it. The close-all then closes that handler at once (the
// handle is refused from then on) and destroys it only once the call has left.
TEST(LifecycleSlow, LastTerminateNeverDestroysAHandlerACallIsInside) {
  HandlerScript blockedScript, idleScript;
  blockedScript.behaviour = Behaviour::Block;
  blockedScript.blockLimitMs = 90000;
  void* busy = (new TestDeviceInfoHandler(blockedScript))->Handle();
  void* idle = (new TestDeviceInfoHandler(idleScript))->Handle();

  uint32_t blockedResult = 1;
  std::thread blocked([&] {
    uint32_t level;
    blockedResult = DIAPI_GetNetworkLevel(busy, 0, &level);
  });
  ASSERT_TRUE(blockedScript.entered.Wait(5000));

  uint32_t terminated = 1;
  std::thread terminator([&] { terminated = DIAPI_Terminate(nullptr); });  // waits its 30 pauses, then closes
  ASSERT_TRUE(phonetest::WaitUntil([&] { return blockedScript.closeCalls == 1; }, std::chrono::seconds(45)));
  uint32_t level;
  EXPECT_EQ(DIAPI_GetNetworkLevel(busy, 0, &level), RC_INVALID_HANDLE);
  EXPECT_EQ(DIAPI_CloseHandle(busy), RC_INVALID_HANDLE);
  EXPECT_EQ(blockedScript.destroyedAt, 0);

  blockedScript.release.Set();
  blocked.join();
  terminator.join();
  EXPECT_EQ(terminated, RC_OK);
  EXPECT_EQ(blockedResult, RC_OK);
  EXPECT_EQ(idleScript.closeCalls, 1);
  EXPECT_NE(idleScript.destroyedAt, 0);
  EXPECT_LT(blockedScript.closedAt, blockedScript.leftAt);
  EXPECT_LT(blockedScript.leftAt, blockedScript.destroyedAt);
  EXPECT_EQ(HandleSetOf(Family::DeviceInfo).Size(), 0u);
  EXPECT_EQ(CountersOf(Family::DeviceInfo).callsInProgress, 0u);
  (void)idle;
}

}  // namespace
}  // namespace phoneapi::test
