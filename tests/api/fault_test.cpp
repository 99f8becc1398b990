// What leaves a handler other than a normal return: every exception (an allocation
// failure, and a thrown code: codes are returned, never thrown) and every processor fault
// is RC_UNEXPECTED_EXCEPTION, and in each case
// the counters are back where they were and the handler has been left (it can still be
// closed, which would wait forever if a reference had leaked).
#include <gtest/gtest.h>

#include "handles/handle_set.h"
#include "phoneapi.h"
#include "test_handlers.h"

namespace phoneapi::test {
namespace {

struct Outcome {
  const char* name;
  Behaviour behaviour;
  uint32_t expected;
};

const Outcome kOutcomes[] = {
    {"returned code", Behaviour::Return, 0x80100101},
    {"allocation failure", Behaviour::ThrowNoMemory, RC_UNEXPECTED_EXCEPTION},
    {"thrown code", Behaviour::ThrowCode, RC_UNEXPECTED_EXCEPTION},
    {"other C++ exception", Behaviour::ThrowOther, RC_UNEXPECTED_EXCEPTION},
    {"access violation", Behaviour::Fault, RC_UNEXPECTED_EXCEPTION},
    {"foreign exception", Behaviour::RaiseForeign, RC_UNEXPECTED_EXCEPTION},
};

template <class Handler>
void CheckOutcomes(Family family, uint32_t (*call)(void*), uint32_t (*close)(void*)) {
  for (const Outcome& outcome : kOutcomes) {
    SCOPED_TRACE(outcome.name);
    HandlerScript script;
    script.behaviour = outcome.behaviour;
    script.result = 0x80100101;
    auto* handler = new Handler(script);
    void* handle = handler->Handle();
    CounterSnapshot before = TakeCounters();
    uint32_t rc = call(handle);
    EXPECT_EQ(rc, outcome.expected) << std::hex << "got 0x" << rc;
    EXPECT_TRUE(TakeCounters() == before);
    EXPECT_EQ(HandleSetOf(family).CallsInside(handle), 0u);
    EXPECT_EQ(close(handle), RC_OK);
    EXPECT_NE(script.destroyedAt, 0);
  }
}

TEST(Fault, DeviceInformation) {
  CheckOutcomes<TestDeviceInfoHandler>(
      Family::DeviceInfo, [](void* h) { uint32_t level; return DIAPI_GetNetworkLevel(h, 0, &level); },
      DIAPI_CloseHandle);
}

TEST(Fault, CallControl) {
  CheckOutcomes<TestCallControlHandler>(
      Family::CallControl, [](void* h) { uint32_t status; return CCAPI_AnswerCall(h, 0, 1, &status); },
      CCAPI_CloseHandle);
}

TEST(Fault, EventLog) {
  CheckOutcomes<TestEventLogHandler>(Family::EventLog, [](void* h) { return ELOGAPI_ReadEnd(h); },
                                     ELOGAPI_CloseHandle);
}

TEST(Fault, DeviceControl) {
  CheckOutcomes<TestDeviceControlHandler>(
      Family::DeviceControl, [](void* h) { return DCAPI_SetWallpaper(h, 0, L"x"); }, DCAPI_CloseHandle);
}

// A Free function does not follow an array pointer that fails the pointer check.
TEST(Fault, FreeDoesNotFollowAnUnreadableArray) {
  CCAPI_CALL_INFO info{24};
  info.numberCount = 3;
  info.numbers = static_cast<CCAPI_NUMBER_INFO*>(UnreadableAddress());
  CounterSnapshot before = TakeCounters();
  EXPECT_EQ(CCAPI_FreeCallInfoStruct(&info), RC_OK);
  EXPECT_EQ(info.size, 0u);
  EXPECT_TRUE(TakeCounters() == before);
}

}  // namespace
}  // namespace phoneapi::test
