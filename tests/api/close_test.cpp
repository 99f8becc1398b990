// CloseHandle: the handle is gone whatever the close operation returned, a handle of
// another family is refused, and a handler is never destroyed while another thread's
// call is inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "handles/handle_set.h"
#include "api/family_counters.h"
#include "phoneapi.h"
#include "test_handlers.h"
#include "wait.h"

namespace phoneapi::test {
namespace {

TEST(Close, ReturnsTheCloseResultAndTheHandleIsGone) {
  HandlerScript script;
  script.closeResult = 0x80100004;
  void* handle = (new TestCallControlHandler(script))->Handle();
  CounterSnapshot before = TakeCounters();
  EXPECT_EQ(CCAPI_CloseHandle(handle), 0x80100004u);
  EXPECT_EQ(script.closeCalls, 1);
  EXPECT_NE(script.destroyedAt, 0);
  EXPECT_FALSE(HandleSetOf(Family::CallControl).Contains(handle));
  EXPECT_EQ(CCAPI_CloseHandle(handle), RC_INVALID_HANDLE);
  uint32_t status;
  EXPECT_EQ(CCAPI_AnswerCall(handle, 0, 1, &status), RC_INVALID_HANDLE);
  EXPECT_TRUE(TakeCounters() == before);
}

// A close operation that throws or faults still ends the handle: the handler is
// destroyed and the counters are back.
TEST(Close, TheHandlerIsDestroyedWhateverItsCloseOperationDid) {
  struct CloseCase {
    Behaviour behaviour;
    uint32_t expected;
  } cases[] = {{Behaviour::ThrowNoMemory, RC_UNEXPECTED_EXCEPTION},
               {Behaviour::ThrowCode, RC_UNEXPECTED_EXCEPTION},
               {Behaviour::ThrowOther, RC_UNEXPECTED_EXCEPTION},
               {Behaviour::Fault, RC_UNEXPECTED_EXCEPTION},
               {Behaviour::RaiseForeign, RC_UNEXPECTED_EXCEPTION}};
  for (const CloseCase& c : cases) {
    HandlerScript script;
    script.closeBehaviour = c.behaviour;
    script.closeResult = 0x80100004;
    void* handle = (new TestDeviceInfoHandler(script))->Handle();
    CounterSnapshot before = TakeCounters();
    EXPECT_EQ(DIAPI_CloseHandle(handle), c.expected);
    EXPECT_NE(script.destroyedAt, 0);
    EXPECT_EQ(DIAPI_CloseHandle(handle), RC_INVALID_HANDLE);
    EXPECT_TRUE(TakeCounters() == before);
  }
}

TEST(Close, RefusesHandlesThatAreNotOfTheFamily) {
  HandlerScript script;
  TestCallControlHandler callControl(script);
  for (auto close : {DIAPI_CloseHandle, ELOGAPI_CloseHandle, DCAPI_CloseHandle}) {
    EXPECT_EQ(close(callControl.Handle()), RC_INVALID_HANDLE);
    EXPECT_EQ(close(nullptr), RC_INVALID_HANDLE);
    EXPECT_EQ(close(UnreadableAddress()), RC_INVALID_HANDLE);
  }
  EXPECT_EQ(script.closeCalls, 0);
  uint32_t status;
  EXPECT_EQ(CCAPI_AnswerCall(callControl.Handle(), 0, 1, &status), RC_OK);  // still usable
}

TEST(Close, WithTwoHandlersClosingOneLeavesTheOther) {
  HandlerScript first, second;
  void* a = (new TestEventLogHandler(first))->Handle();
  TestEventLogHandler b(second);
  EXPECT_EQ(ELOGAPI_CloseHandle(a), RC_OK);
  EXPECT_TRUE(HandleSetOf(Family::EventLog).Contains(b.Handle()));
  EXPECT_EQ(ELOGAPI_ReadEnd(b.Handle()), RC_OK);
}

// A call blocks inside the handler; CloseHandle on another thread refuses new calls at
// once and closes the handler at once, beside the blocked call, and destroys it only once
// that call has left.
TEST(Close, ClosesAtOnceBesideTheCallInsideAndDestroysOnceItHasLeft) {
  HandlerScript script;
  script.behaviour = Behaviour::Block;
  auto* handler = new TestDeviceControlHandler(script);
  void* handle = handler->Handle();
  CounterSnapshot before = TakeCounters();

  uint32_t blockedResult = 1;
  std::thread blocked([&] { blockedResult = DCAPI_SetWallpaper(handle, 0, L"x"); });
  ASSERT_TRUE(script.entered.Wait(5000));

  uint32_t closeResult = 1;
  std::thread closer([&] { closeResult = DCAPI_CloseHandle(handle); });
  ASSERT_TRUE(phonetest::WaitUntil([&] { return script.closeCalls == 1; })) << "the close did not run beside the call";

  EXPECT_EQ(DCAPI_SetWallpaper(handle, 0, L"y"), RC_INVALID_HANDLE);  // refused while closing
  EXPECT_EQ(script.destroyedAt, 0);

  script.release.Set();
  blocked.join();
  closer.join();
  EXPECT_EQ(blockedResult, RC_OK);
  EXPECT_EQ(closeResult, RC_OK);
  EXPECT_LT(script.closedAt, script.leftAt);
  EXPECT_LT(script.leftAt, script.destroyedAt);
  EXPECT_EQ(script.operationsRun, 1);
  EXPECT_TRUE(TakeCounters() == before);
}

// A call that stays inside longer than the close waits for it: CloseHandle returns after
// its bounded wait, the handler still alive, and the call, once it leaves, destroys it.
TEST(Close, ACallThatOutlastsTheCloseWaitDestroysTheHandlerWhenItLeaves) {
  HandlerScript script;
  script.behaviour = Behaviour::Block;
  script.blockLimitMs = 120000;
  void* handle = (new TestCallControlHandler(script))->Handle();
  CounterSnapshot before = TakeCounters();

  DWORD blockedThread = 0, destroyedOn = 0;
  uint32_t blockedResult = 1;
  std::thread blocked([&] {
    blockedThread = ::GetCurrentThreadId();
    uint32_t status;
    blockedResult = CCAPI_AnswerCall(handle, 0, 1, &status);
    if (script.destroyedAt != 0) destroyedOn = ::GetCurrentThreadId();
  });
  ASSERT_TRUE(script.entered.Wait(5000));
  EXPECT_EQ(CCAPI_CloseHandle(handle), RC_OK);
  EXPECT_EQ(script.closeCalls, 1);
  EXPECT_EQ(script.destroyedAt, 0) << "destroyed under the call inside";
  EXPECT_EQ(CCAPI_CloseHandle(handle), RC_INVALID_HANDLE);
  script.release.Set();
  blocked.join();
  EXPECT_EQ(blockedResult, RC_OK);
  EXPECT_NE(script.destroyedAt, 0);
  EXPECT_EQ(destroyedOn, blockedThread);
  EXPECT_EQ(script.ranAfterDestruction, 0);
  EXPECT_TRUE(TakeCounters() == before);
}

// Callers on `count` threads answering a call on `handle` a thousand times each, from
// the moment they are made until the handle is refused: how many calls ran inside the
// handler, and how many gave anything but success or the refusal.
class RacingCallers {
 public:
  RacingCallers(void* handle, int count) {
    for (int t = 0; t < count; ++t) {
      callers_.emplace_back([this, handle] {
        start_.Wait(5000);
        for (int i = 0; i < 1000; ++i) {
          uint32_t status;
          uint32_t rc = CCAPI_AnswerCall(handle, 0, 1, &status);
          if (rc == RC_INVALID_HANDLE) return;
          if (rc == RC_OK) ++accepted; else ++unexpected;
        }
      });
    }
    start_.Set();
  }
  ~RacingCallers() { Join(); }
  void Join() {
    for (std::thread& caller : callers_) {
      if (caller.joinable()) caller.join();
    }
  }

  std::atomic<int> accepted{0}, unexpected{0};

 private:
  TestEvent start_;
  std::vector<std::thread> callers_;
};

constexpr int kCallers = 3;

// Rounds of a call-control handler hammered by callers on several threads while
// `close(handle)` closes it, so that the close lands at many points of the calls; after
// each round `destroyed(script)` waits (bounded) for the handler's destruction, and then
// each call either ran inside the live handler or was refused, none reached it after its
// destruction, it was closed once, and nothing stays counted.
template <class Close, class Destroyed>
void RaceCallersAgainstAClose(Close close, Destroyed destroyed) {
  constexpr int kRounds = 150;
  for (int round = 0; round < kRounds; ++round) {
    HandlerScript script;
    void* handle = (new TestCallControlHandler(script))->Handle();
    RacingCallers racing(handle, kCallers);
    if (round % 2) ::Sleep(0);
    close(handle);
    racing.Join();
    ASSERT_TRUE(destroyed(script)) << "round " << round;
    ASSERT_EQ(script.ranAfterDestruction, 0) << "round " << round;
    ASSERT_EQ(racing.unexpected, 0);
    ASSERT_EQ(script.operationsRun, racing.accepted);
    ASSERT_EQ(script.closeCalls, 1);
    ASSERT_EQ(CountersOf(Family::CallControl).callsInProgress, 0u);
  }
}

// CloseHandle destroys the handler before it returns, once the calls inside have left.
TEST(Close, RacingCallsNeverReachADestroyedHandler) {
  RaceCallersAgainstAClose([](void* handle) { EXPECT_EQ(CCAPI_CloseHandle(handle), RC_OK); },
                           [](const HandlerScript& script) { return script.destroyedAt != 0; });
}

// The close-all's step for one member, racing calls that leave without the set's lock:
// marked closing, closed at once, and destroyed either by the closer (no call inside any
// more) or by the last call to leave. Either way it is closed once and destroyed once,
// never while a call is inside.
TEST(Close, AClosingMemberRacingLeavingCallsIsClosedAndDestroyedExactlyOnce) {
  HandleSet& set = HandleSetOf(Family::CallControl);
  RaceCallersAgainstAClose(
      [&](void* handle) {
        ASSERT_TRUE(set.BeginClose(handle));
        EXPECT_FALSE(set.BeginClose(handle)) << "a second closer";
        EXPECT_EQ(set.CloseAndDestroy(handle), RC_OK);
      },
      [&](const HandlerScript& script) {
        return phonetest::WaitUntil([&] { return script.destroyedAt != 0; }) && set.Size() == 0;
      });
}

// Members come back in ascending address order whatever order they were made in.
TEST(Close, MembersAreListedInAscendingAddressOrder) {
  HandlerScript scripts[8];
  std::vector<void*> handles;
  for (HandlerScript& script : scripts) handles.push_back((new TestEventLogHandler(script))->Handle());
  const std::vector<const void*> members = HandleSetOf(Family::EventLog).Members();
  ASSERT_EQ(members.size(), handles.size());
  EXPECT_TRUE(std::is_sorted(members.begin(), members.end()));
  for (void* handle : handles) EXPECT_EQ(ELOGAPI_CloseHandle(handle), RC_OK);
}

}  // namespace
}  // namespace phoneapi::test
