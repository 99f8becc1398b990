// Incoming call messages of a DXIF phone as the client hears them: which kind each
// becomes, what its call information holds, on which thread it arrives, and what the
// library answers the message library, malformed messages included.
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_spy.h"
#include "call_control_client.h"
#include "page_edge.h"

namespace phonetest {
namespace {

// The records of an incoming message as the DXIF library lays them out.
struct NumberBlock {
  uint32_t size;
  uint16_t kind;
  uint8_t attribute;
  uint8_t type;
  const wchar_t* number;
};
static_assert(sizeof(NumberBlock) == 16);

struct CallInfoMessage {
  uint32_t size;
  uint32_t identifier;
  uint32_t zero;
  uint8_t callId, callType, callStateDetail, callState;
  uint16_t numberCount;
  uint8_t zero2[6];
  const NumberBlock* numbers;
  uint16_t cause;
  uint8_t zero3[6];
};
static_assert(sizeof(CallInfoMessage) == 40);

class DxifIncomingTest : public CallControlClientTest {
 protected:
  void SetUp() override {
    CallControlClientTest::SetUp();
    if (HasFatalFailure()) return;
    OpenPhone(kDxifPhone);
    Register(sink_);
  }

  // Delivers a raw message and then a link notice, and returns what the client heard
  // before the notice (the notice itself proves that everything before it was handled).
  std::vector<Heard> HeardFrom(const void* record, uint32_t size, uint32_t identifier) {
    const size_t before = transcript_.Now().size();
    EXPECT_EQ(SIM_OK, Sim().event_raw(kDxifSerial, SIM_LIB_DXIF, identifier, record, size));
    EXPECT_EQ(SIM_OK, Sim().event_link_notice(kDxifSerial));
    EXPECT_EQ(SIM_OK, Sim().wait_idle(5000));
    std::vector<Heard> heard;
    for (size_t n = before + 1;; ++n) {
      std::vector<Heard> all = transcript_.Await(n);
      if (all.size() < n) {
        ADD_FAILURE() << "the link notice never arrived";
        return heard;
      }
      if (all.back().link) {
        heard.assign(all.begin() + before, all.end() - 1);
        return heard;
      }
    }
  }

  // The result the library gave the last delivery of a message.
  static uint32_t LastMessageResult() {
    const auto deliveries = DeliveriesTo("MessageArrived");
    return deliveries.empty() ? 0xDEADu : deliveries.back().result;
  }

  RecordingSink sink_{transcript_};
};

TEST_F(DxifIncomingTest, EachShortMessageBecomesItsKind) {
  const struct {
    const char* name;
    uint32_t message, idByte, flagByte, cause;
    bool link;
    uint32_t kind, value;
    bool hasInfo;
    uint8_t callId, callFlags;
  } cases[] = {
      {"0x4F7", 0x4F7, 0x13, 5, 0x44, false, 3, 0, false, 0, 0},
      {"0x4FD", 0x4FD, 0x13, 5, 0x44, false, 1, 0x44, true, 3, 0},
      {"0x4FE", 0x4FE, 0x13, 5, 0x44, false, 4, 0x44, true, 3, 5},
      {"0x4FE with the highest flag", 0x4FE, 0xF2, 0, 0xFFFF, false, 4, 0xFFFF, true, 2, 0},
      {"0x4FC", 0x4FC, 0x13, 5, 0x44, true, 0, 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = transcript_.Now().size();
    ASSERT_EQ(SIM_OK, Sim().event_dxif_call_message(kDxifSerial, c.message, c.idByte, c.flagByte, c.cause));
    const std::vector<Heard> all = transcript_.Await(before + 1);
    ASSERT_EQ(before + 1, all.size());
    const Heard& h = all.back();
    EXPECT_EQ(c.link, h.link);
    EXPECT_EQ(0u, h.reserved);
    EXPECT_EQ(c.kind, h.kind);
    EXPECT_EQ(c.value, h.value);
    EXPECT_EQ(c.hasInfo, h.hasInfo);
    if (h.hasInfo) {
      EXPECT_EQ(24u, h.info.size);
      EXPECT_EQ(c.callId, h.info.callId);
      EXPECT_EQ(c.callFlags, h.info.callFlags);
      EXPECT_EQ(0, h.info.callType | h.info.callState | h.info.callStateDetail | h.info.numberCount);
      EXPECT_FALSE(h.info.numbersPresent);
    }
    Sim().wait_idle(5000);
    EXPECT_EQ(0u, LastMessageResult());
  }
}

// 0x4F8, 0x4F9 and 0x4FB are not the client's business; another service's message neither.
TEST_F(DxifIncomingTest, UnhandledIdentifiersQueueNothing) {
  for (uint32_t message : {0x4F8u, 0x4F9u, 0x4FBu, 0x10FFu}) {
    SCOPED_TRACE(message);
    uint8_t record[16] = {16, 0, 0, 0, uint8_t(message), uint8_t(message >> 8), 0, 0, 1};
    EXPECT_TRUE(HeardFrom(record, sizeof record, message).empty());
    EXPECT_EQ(0u, LastMessageResult());
  }
}

// A call message whose size field is below its identifier's minimum (the header alone for
// 0x4F7, the call byte, flag and cause for 0x4FC to 0x4FE, the call fields for 0x4FA and
// 0x4FF) is the library's fault: the message library hears 0x80100010, nothing of it is
// read and nothing is queued.
TEST_F(DxifIncomingTest, EveryCallMessageShorterThanItsMinimumIsRefusedAndQueuesNothing) {
  const struct {
    uint32_t message, minimum;
  } cases[] = {{0x4F7, 8}, {0x4FC, 12}, {0x4FD, 12}, {0x4FE, 12}, {0x4FA, 34}, {0x4FF, 34}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    uint8_t record[40] = {};
    const uint32_t size = c.minimum - 1;
    std::memcpy(record, &size, sizeof size);
    std::memcpy(record + 4, &c.message, sizeof c.message);
    record[12] = 3;  // a call identifier, were the fields read
    EXPECT_TRUE(HeardFrom(record, sizeof record, c.message).empty());
    EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, LastMessageResult());
  }
}

TEST_F(DxifIncomingTest, AnIncomingCallArrivesWithItsNumberOnTheWorker) {
  uint32_t callId = 0;
  ASSERT_EQ(SIM_OK, Sim().event_incoming_call(kDxifSerial, "+4917011223", 2, &callId));
  const std::vector<Heard> heard = transcript_.Await(1);
  ASSERT_EQ(1u, heard.size());
  const Heard& h = heard[0];
  EXPECT_EQ(5u, h.kind);
  EXPECT_EQ(0u, h.value);
  ASSERT_TRUE(h.hasInfo);
  EXPECT_EQ(callId, h.info.callId);
  EXPECT_EQ(2, h.info.callType);
  EXPECT_EQ(2, h.info.callState) << "ringing";
  ASSERT_EQ(1u, h.info.numbers.size());
  EXPECT_EQ((HeardNumber{5, 0, 1, true, L"+4917011223"}), h.info.numbers[0]);

  // Neither the client's thread nor the message library's.
  SIM_COUNTERS c;
  Sim().ReadCounters(c);
  EXPECT_NE(::GetCurrentThreadId(), h.thread);
  EXPECT_NE(c.delivery_thread_id, h.thread);
  Sim().wait_idle(5000);
  EXPECT_EQ(0u, LastMessageResult());

  uint32_t status = 0xEE;
  EXPECT_EQ(RC_OK, CCAPI_AnswerCall(handle_, 0, static_cast<uint8_t>(callId), &status));
  EXPECT_EQ(RC_OK, CCAPI_ReleaseCall(handle_, 0, static_cast<uint8_t>(callId), &status));
}

// 0x4FA with three numbers: entries in block order, state from byte 15, detail from 14;
// only the low byte of the count counts.
TEST_F(DxifIncomingTest, ACallChangeCarriesEveryNumberInBlockOrder) {
  const NumberBlock blocks[3] = {
      {16, 1, 0x10, 0x27, L"+4930100"},
      {16, 4, 0x20, 0x01, L"+4930200"},
      {16, 0x105, 0x30, 0x02, nullptr},
  };
  for (uint16_t count : {uint16_t(3), uint16_t(0x0103)}) {
    SCOPED_TRACE(count);
    CallInfoMessage m = {sizeof m, 0x4FA};
    m.callId = 0x24;
    m.callType = 7;
    m.callStateDetail = 0x0D;
    m.callState = 0x03;
    m.numberCount = count;
    m.numbers = blocks;
    m.cause = 0x1234;
    const std::vector<Heard> heard = HeardFrom(&m, sizeof m, 0x4FA);
    ASSERT_EQ(1u, heard.size());
    const Heard& h = heard[0];
    EXPECT_EQ(5u, h.kind);
    EXPECT_EQ(0x1234u, h.value);
    EXPECT_EQ(4, h.info.callId);
    EXPECT_EQ(0, h.info.callFlags) << "the stripped flag is not kept";
    EXPECT_EQ(7, h.info.callType);
    EXPECT_EQ(3, h.info.callState);
    EXPECT_EQ(0x0D, h.info.callStateDetail);
    EXPECT_EQ(3, h.info.numberCount);
    ASSERT_EQ(3u, h.info.numbers.size());
    EXPECT_EQ((HeardNumber{1, 0x10, 0x27, true, L"+4930100"}), h.info.numbers[0]) << "the type as the phone gives it";
    EXPECT_EQ((HeardNumber{4, 0x20, 0x01, true, L"+4930200"}), h.info.numbers[1]);
    EXPECT_EQ((HeardNumber{5, 0x30, 0x02, false, L""}), h.info.numbers[2]) << "the kind's low byte";
    EXPECT_EQ(0u, LastMessageResult());
  }
}

// Messages that point where they should not. Each case is built in memory that ends at a
// no-access page where the case says so; none may crash, queue a half-read record or
// leave a string behind.
TEST_F(DxifIncomingTest, MalformedCallMessagesAreRefusedOrReadSafely) {
  PageEdge arrayEdge, textEdge;
  ASSERT_TRUE(arrayEdge && textEdge);
  const NumberBlock good = {16, 5, 0, 1, L"+4930100"};
  // One block where the message says three: the array ends at the page, or it is a heap
  // block of its own, followed by readable memory that is not the message's.
  const NumberBlock* shortArray = arrayEdge.Straddle(good, sizeof good);
  auto* heapArray = static_cast<NumberBlock*>(::HeapAlloc(::GetProcessHeap(), 0, sizeof good));
  ASSERT_NE(nullptr, heapArray);
  *heapArray = good;
  // A number whose characters run into the page without a terminator.
  const wchar_t unterminated[4] = {L'1', L'2', L'3', L'4'};
  const wchar_t* runaway = reinterpret_cast<const wchar_t*>(textEdge.Straddle(unterminated, sizeof unterminated));
  const NumberBlock runawayBlock[1] = {{16, 5, 0, 1, runaway}};

  CallInfoMessage base = {sizeof base, 0x4FF};
  base.callId = 3;
  base.numberCount = 1;
  base.numbers = &good;
  struct Case {
    const char* name;
    CallInfoMessage message;
    uint32_t size;  // bytes handed to the library
    uint32_t result;
    bool heard;
    bool numberPresent;
  };
  std::vector<Case> cases;
  auto with = [&](CallInfoMessage m, auto change) {
    change(m);
    return m;
  };
  cases.push_back({"count without array", with(base, [](CallInfoMessage& m) { m.numbers = nullptr; }), sizeof base,
                   RC_UNEXPECTED_EXCEPTION, false, false});
  cases.push_back({"array in no-access memory",
                   with(base, [&](CallInfoMessage& m) { m.numbers = shortArray + 1; }), sizeof base,
                   RC_UNEXPECTED_EXCEPTION, false, false});
  cases.push_back({"count larger than the array",
                   with(base, [&](CallInfoMessage& m) { m.numbers = shortArray, m.numberCount = 3; }), sizeof base,
                   RC_UNEXPECTED_EXCEPTION, false, false});
  cases.push_back({"count larger than its heap block",
                   with(base, [&](CallInfoMessage& m) { m.numbers = heapArray, m.numberCount = 3; }), sizeof base,
                   RC_UNEXPECTED_EXCEPTION, false, false});
  cases.push_back({"record shorter than its fields", with(base, [](CallInfoMessage& m) { m.size = 33; }), 33,
                   RC_UNEXPECTED_EXCEPTION, false, false});
  cases.push_back({"number without terminator",
                   with(base, [&](CallInfoMessage& m) { m.numbers = runawayBlock; }), sizeof base, RC_OK, true,
                   false});
  cases.push_back({"count 0 without array", with(base, [](CallInfoMessage& m) { m.numberCount = 0, m.numbers = nullptr; }),
                   sizeof base, RC_OK, true, false});

  ASSERT_TRUE(AllocationSpy::Instance().Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Heard> heard = HeardFrom(&c.message, c.size, 0x4FF);
    EXPECT_EQ(c.result, LastMessageResult());
    ASSERT_EQ(c.heard ? 1u : 0u, heard.size());
    if (c.heard) {
      EXPECT_EQ(3, heard[0].info.callId);
      if (!heard[0].info.numbers.empty()) EXPECT_EQ(c.numberPresent, heard[0].info.numbers[0].present);
    }
  }
  EXPECT_EQ(0, AllocationSpy::Instance().Stop()) << "system strings left behind";
  ::HeapFree(::GetProcessHeap(), 0, heapArray);
}

}  // namespace
}  // namespace phonetest
