// A phone service that is killed, hung, stopped or restarted under its programs, and a
// program that stops reading: every call into a simulated library ends within its bound
// with a clear code, nothing hangs or crashes, and the programs use the service again
// when it comes back.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "shared_phone_test.h"
#include "transport/exchange.h"
#include "transport/session_pipe.h"

namespace phonetest {
namespace {

// What a call into a simulated library may take while the service cannot be used: a
// connection of kConnectTimeoutMs and a reply of kReplyTimeoutMs (2 s and 3 s), with
// room for a loaded machine. A call over it hangs.
constexpr double kCallBoundSeconds = 5.0 + 5.0;

template <typename Call>
double SecondsOf(Call call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether a call succeeds again within 15 s (the programs come back by themselves).
template <typename Call>
bool WorksAgain(Call call) {
  return WaitUntil([&] { return call() == RC_OK; }, std::chrono::milliseconds(15000));
}

SIM_SERVICE_STATUS ServiceStatus() {
  SIM_SERVICE_STATUS status{};
  status.size = sizeof status;
  Sim().service_status(&status);
  return status;
}

// The service killed under an open handle: calls fail at once with SIM_E_NO_SERVICE and
// say why; a new service is used by the same handle; the call the old one had is gone
// with it.
TEST_F(SharedPhoneTest, AKilledServiceFailsEveryCallAtOnceAndARestartedOneIsUsedAgain) {
  for (const wchar_t* serial : {kDxifW, kZ7W}) {
    CallControlHandle mine(serial);
    ASSERT_TRUE(mine.ready());
    uint8_t id = 0;
    ASSERT_EQ(RC_OK, mine.Dial(L"+4930555", &id));
    service_->Kill();
    uint32_t status = 0;
    uint32_t rc = 0;
    EXPECT_LT(SecondsOf([&] { rc = CCAPI_AnswerCall(mine.handle, 0, id, &status); }), kCallBoundSeconds);
    EXPECT_EQ(SIM_E_NO_SERVICE, rc);
    EXPECT_NE(std::string(), Sim().last_error());
    EXPECT_LT(SecondsOf([&] { rc = mine.Dial(L"+4930555", &id); }), kCallBoundSeconds);
    EXPECT_EQ(SIM_E_NO_SERVICE, rc);
    EXPECT_NE(std::string::npos, std::string(Sim().last_error()).find("not running")) << Sim().last_error();

    ASSERT_TRUE(service_->Start()) << service_->error();
    EXPECT_TRUE(WorksAgain([&] { return mine.Dial(L"+4930666", &id); }));
    EXPECT_EQ(RC_OK, CCAPI_ReleaseCall(mine.handle, 0, id, &status));
  }
}

// A hung service (every thread stopped): the call that waits for it ends after its
// reply time-out, the calls of other threads queued behind it end within the same bound
// (not one time-out after another), and once it runs again the programs use it again.
TEST_F(SharedPhoneTest, AHungServiceCostsEachCallAtMostItsBoundAndIsUsedAgainOnceItRuns) {
  CallControlHandle mine(kDxifW);
  ASSERT_TRUE(mine.ready());
  ASSERT_TRUE(service_->Suspend());
  std::vector<std::thread> callers;
  std::vector<double> seconds(6);
  std::vector<uint32_t> results(6);
  for (size_t i = 0; i < seconds.size(); ++i) {
    callers.emplace_back([&, i] {
      uint8_t id = 0;
      seconds[i] = SecondsOf([&] { results[i] = mine.Dial(L"+4930555", &id); });
    });
  }
  for (std::thread& caller : callers) caller.join();
  for (size_t i = 0; i < seconds.size(); ++i) {
    EXPECT_EQ(SIM_E_NO_SERVICE, results[i]) << i;
    EXPECT_LT(seconds[i], kCallBoundSeconds) << i;
  }
  EXPECT_NE(std::string::npos, std::string(Sim().last_error()).find("did not answer")) << Sim().last_error();
  ASSERT_TRUE(service_->Resume());
  uint8_t id = 0;
  EXPECT_TRUE(WorksAgain([&] { return mine.Dial(L"+4930555", &id); }));
}

// Killed while calls are on their way: whenever the end comes, each call ends with
// SIM_E_NO_SERVICE or its own result, within its bound.
TEST_F(SharedPhoneTest, AServiceKilledUnderCallsInFlightEndsEachOfThemWithinItsBound) {
  CallControlHandle mine(kZ7W);
  ASSERT_TRUE(mine.ready());
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> calls{0};
  double longest = 0;
  std::thread caller([&] {
    while (!stop) {
      uint8_t id = 0;
      uint32_t rc = 0;
      longest = std::max(longest, SecondsOf([&] { rc = mine.Dial(L"+4930555", &id); }));
      if (rc == RC_OK) CCAPI_ReleaseCall(mine.handle, 0, id, nullptr);
      ++calls;
    }
  });
  // Killed once the calls are under way.
  ASSERT_TRUE(WaitUntil([&] { return calls > 20; }));
  service_->Kill();
  const uint32_t atKill = calls;
  EXPECT_TRUE(WaitUntil([&] { return calls > atKill + 5; }, std::chrono::milliseconds(20000)));
  stop = true;
  caller.join();
  EXPECT_LT(longest, kCallBoundSeconds);
}

// Stopped while a watch and this program use it: both connections end at once, calls
// fail with SIM_E_NO_SERVICE and say that it was stopped, and a new start serves them.
TEST_F(SharedPhoneTest, AStoppedServiceEndsEveryProgramsConnectionAndAStartServesThemAgain) {
  CallControlHandle mine(kDxifW);
  ASSERT_TRUE(mine.ready());
  ASSERT_TRUE(WaitUntil([] { return ServiceStatus().programs == 1; }));
  const ChildRun stop = Phonectl("phone stop");
  EXPECT_EQ(0u, stop.exitCode) << stop.output;
  uint8_t id = 0;
  EXPECT_EQ(SIM_E_NO_SERVICE, mine.Dial(L"+4930555", &id));
  EXPECT_NE(std::string::npos, std::string(Sim().last_error()).find("stopped")) << Sim().last_error();
  const ChildRun start = Phonectl("phone start --world " + service_->worldPath());
  EXPECT_EQ(0u, start.exitCode) << start.output;
  EXPECT_TRUE(WorksAgain([&] { return mine.Dial(L"+4930555", &id); }));
  EXPECT_EQ(0u, Phonectl("phone stop").exitCode);
}

// Stopped while programs connect, call and hear notices from several threads: the
// service ends with the status of a stop (0) every time, never a fault of a connection
// thread that outlives the service it serves.
TEST_F(SharedPhoneTest, AStopUnderManyProgramsAndCallsInFlightEndsTheServiceCleanly) {
  using namespace simphone;
  for (int round = 0; round < 5; ++round) {
    if (round > 0) ASSERT_TRUE(service_->Start()) << service_->error();
    // Programs of their own (a calls and an events connection each) beside this one.
    std::vector<std::unique_ptr<PipeChannel>> channels;
    for (int program = 0; program < 12; ++program) {
      UniqueHandle callsPipe, eventsPipe;
      std::string why;
      ASSERT_EQ(ConnectOutcome::kConnected, ConnectToService(2000, &callsPipe, &why)) << why;
      ASSERT_EQ(ConnectOutcome::kConnected, ConnectToService(2000, &eventsPipe, &why)) << why;
      auto calls = std::make_unique<PipeChannel>(std::move(callsPipe));
      auto events = std::make_unique<PipeChannel>(std::move(eventsPipe));
      Greeting greeting, joined;
      ASSERT_EQ("", Hello(*calls, kRoleCalls, 0, 0, 3000, &greeting));
      ASSERT_EQ("", Hello(*events, kRoleEvents, greeting.clientId, greeting.token, 3000, &joined));
      channels.push_back(std::move(calls));
      channels.push_back(std::move(events));
    }
    CallControlHandle mine(round % 2 ? kZ7W : kDxifW);
    ASSERT_TRUE(mine.ready());
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> calls{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i) {
      callers.emplace_back([&] {
        while (!stop) {
          uint8_t id = 0;
          if (mine.Dial(L"+4930555", &id) == RC_OK) CCAPI_ReleaseCall(mine.handle, 0, id, nullptr);
          ++calls;
        }
      });
    }
    EXPECT_TRUE(WaitUntil([&] { return calls > 20; }));
    EXPECT_EQ(0u, service_->StopAndTellExitStatus()) << "round " << round;
    stop = true;
    for (std::thread& caller : callers) caller.join();
  }
}

// A program that greets the service and then never reads what it sends: the others
// hear every ring at once all the same, and the service drops the silent one.
TEST_F(SharedPhoneTest, AProgramThatStopsReadingIsDroppedWithoutHoldingUpTheOthers) {
  using namespace simphone;
  UniqueHandle callsPipe, eventsPipe;
  std::string why;
  ASSERT_EQ(ConnectOutcome::kConnected, ConnectToService(2000, &callsPipe, &why)) << why;
  ASSERT_EQ(ConnectOutcome::kConnected, ConnectToService(2000, &eventsPipe, &why)) << why;
  PipeChannel calls(std::move(callsPipe)), events(std::move(eventsPipe));
  Greeting greeting, joined;
  ASSERT_EQ("", Hello(calls, kRoleCalls, 0, 0, 3000, &greeting));
  ASSERT_EQ("", Hello(events, kRoleEvents, greeting.clientId, greeting.token, 3000, &joined));

  CallControlHandle mine(kDxifW);
  ASSERT_TRUE(mine.ready());
  ASSERT_TRUE(WaitUntil([] { return ServiceStatus().programs == 2; }));
  // Enough notices to fill the silent program's pipe many times over.
  for (int i = 0; i < 1500; ++i) {
    uint32_t id = 0;
    ASSERT_EQ(SIM_OK, Sim().event_incoming_call(kDxif, "+4930777", 0, &id));
    ASSERT_EQ(SIM_OK, Sim().event_call_state(kDxif, id, 0, 0, 0));
  }
  uint32_t last = 0;
  ASSERT_EQ(SIM_OK, Sim().event_incoming_call(kDxif, "+4930888", 0, &last));
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<Heard> heard = mine.transcript.Now();
    return !heard.empty() && heard.back().info.numbers.size() == 1 && heard.back().info.numbers[0].text == L"+4930888";
  }));
  EXPECT_EQ(3001u, mine.transcript.Now().size());
  EXPECT_TRUE(WaitUntil([] { return ServiceStatus().programs == 1; }, std::chrono::milliseconds(20000)));
}

}  // namespace
}  // namespace phonetest
