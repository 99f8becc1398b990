// Call control over Kel for Z7 phones as a client sees it: the built PhoneAPI64.dll over
// the simulated Z7 phone, with the records and blocks on the wire read back from the
// simulator's journal, and the incoming call message 0x10C as the client hears it.
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <string>
#include <vector>

#include "allocation_spy.h"
#include "call_control_client.h"
#include "page_edge.h"

namespace phonetest {
namespace {

constexpr uint32_t kCreate = 0x101, kAnswer = 0x102, kRelease = 0x103, kStatus = 0x104, kIndication = 0x10C;
constexpr uint32_t kOtherFailure = 0x8011ABCD;

// The records of the Kel library's call messages.
struct Block {
  uint32_t size;
  uint16_t type;
  uint16_t zero;
  const void* data;
};
struct CallData {
  uint32_t size;
  uint8_t callType, callState, callStateDetail, zero;
};
struct NumberData {
  uint32_t size;
  uint8_t byte4, byte5, byte6, zero;
  const wchar_t* number;
};
struct CauseData {
  uint32_t size, zero, cause, pad;
};
struct Indication {
  uint32_t size;
  uint8_t callId, blockCount;
  uint16_t zero;
  const Block* blocks;
};
static_assert(sizeof(Block) == 16 && sizeof(NumberData) == 16 && sizeof(Indication) == 16);

class KelCallControlTest : public CallControlClientTest {
 protected:
  void SetUp() override {
    CallControlClientTest::SetUp();
    if (HasFatalFailure()) return;
    OpenPhone(kZ7Phone);
  }

  static SIM_FAULT KelFault(uint32_t message, uint32_t selector, uint32_t action, uint32_t code, uint32_t value = 0) {
    SIM_FAULT fault = MakeSimFault(SIM_LIB_KEL, "KelSendMessage", action);
    fault.message = message;
    fault.selector = selector;
    fault.code = code;
    fault.value = value;
    return fault;
  }

  static void PhoneHasCall(const char* call) { ASSERT_EQ(SIM_OK, Sim().phone_set(kZ7Serial, "call", call)) << Sim().last_error(); }

  // Delivers a raw 0x10C and then a link notice; what the client heard before the notice.
  std::vector<Heard> HeardFrom(const Indication& record) {
    const size_t before = transcript_.Now().size();
    EXPECT_EQ(SIM_OK, Sim().event_raw(kZ7Serial, SIM_LIB_KEL, kIndication, &record, sizeof record));
    EXPECT_EQ(SIM_OK, Sim().event_link_notice(kZ7Serial));
    EXPECT_EQ(SIM_OK, Sim().wait_idle(5000));
    for (size_t n = before + 1;; ++n) {
      std::vector<Heard> all = transcript_.Await(n);
      if (all.size() < n) {
        ADD_FAILURE() << "the link notice never arrived";
        return {};
      }
      if (all.back().link) return std::vector<Heard>(all.begin() + before, all.end() - 1);
    }
  }

  static uint32_t LastMessageResult() {
    const auto deliveries = DeliveriesTo("MessageArrived");
    return deliveries.empty() ? 0xDEADu : deliveries.back().result;
  }

  // Journal indices of KelSendMessage calls of `identifier`.
  static std::vector<uint32_t> KelSendsOf(uint32_t identifier) { return CallsOf("KelSendMessage", identifier); }

  RecordingSink sink_{transcript_};
};

// The create request: a call block (call type, 1, 0) and a number block with the client's
// attribute and the type as Z7 phones count (1 to 4 become 0 to 3), then the free call.
TEST_F(KelCallControlTest, CreateCallSendsACallBlockAndANumberBlock) {
  const struct {
    uint8_t clientType, wireType;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clientType);
    Sim().journal_clear();
    CCAPI_NUMBER_INFO number = Number(L"+35840111222", c.clientType, /*kind, not sent*/ 0x31, /*attribute*/ 0x42);
    uint8_t callId = 0;
    uint32_t status = 0xEEEE;
    ASSERT_EQ(RC_OK, CCAPI_CreateCall(handle_, 0, 0x06, &number, &callId, &status));
    EXPECT_NE(0, callId);
    EXPECT_EQ(0u, status);

    const std::vector<uint32_t> sends = KelSendsOf(kCreate);
    ASSERT_EQ(1u, sends.size());
    const std::vector<uint8_t> record = RecordOf(sends[0]);
    ASSERT_EQ(16u, record.size());
    EXPECT_EQ(16u, U32(record, 0));
    EXPECT_EQ(0, record[4]);
    EXPECT_EQ(2, record[5]) << "block count";
    EXPECT_EQ(0u, U16(record, 6));
    const std::vector<uint8_t> descriptors = BlockOf(sends[0], 0);
    ASSERT_EQ(32u, descriptors.size());
    EXPECT_EQ(16u, U32(descriptors, 0));
    EXPECT_EQ(7u, U16(descriptors, 4));
    EXPECT_EQ(16u, U32(descriptors, 16));
    EXPECT_EQ(3u, U16(descriptors, 20));
    EXPECT_EQ((std::vector<uint8_t>{8, 0, 0, 0, 0x06, 1, 0, 0}), BlockOf(sends[0], 1));
    const std::vector<uint8_t> dialled = BlockOf(sends[0], 2);
    ASSERT_EQ(16u, dialled.size());
    EXPECT_EQ(16u, U32(dialled, 0));
    EXPECT_EQ(0x42, dialled[4]);
    EXPECT_EQ(c.wireType, dialled[5]);
    EXPECT_EQ(0, dialled[6]);
    EXPECT_EQ(TextBytes(L"+35840111222"), BlockOf(sends[0], 3));
    ASSERT_EQ(1u, CallsOf("KelFreeMessage", kCreate).size());

    uint32_t released = 0xEE;
    EXPECT_EQ(RC_OK, CCAPI_ReleaseCall(handle_, 0, callId, &released));
    EXPECT_EQ(0u, released);
  }
  SIM_COUNTERS counters;
  Sim().ReadCounters(counters);
  EXPECT_EQ(4u * 4u, counters.foreign_blocks_released) << "array, two blocks and the string, each create";
}

TEST_F(KelCallControlTest, CreateCallRefusalsAndFailures) {
  for (uint8_t type : {uint8_t(0), uint8_t(5)}) {
    CCAPI_NUMBER_INFO number = Number(L"+35840111222", type);
    uint8_t callId = 0x77;
    uint32_t status = 0x77;
    EXPECT_EQ(RC_INVALID_PARAMETER, CCAPI_CreateCall(handle_, 0, 0, &number, &callId, &status)) << int(type);
  }
  EXPECT_EQ(0u, Sim().journal_count()) << "nothing sent for a bad type";

  // A failing send writes nothing and the blocks still go back to the library.
  AddFault(KelFault(kCreate, 0, SIM_FAULT_FAIL, kOtherFailure));
  CCAPI_NUMBER_INFO number = Number(L"+35840111222", 1);
  uint8_t callId = 0x77;
  uint32_t status = 0x77;
  EXPECT_EQ(kOtherFailure, CCAPI_CreateCall(handle_, 0, 0, &number, &callId, &status));
  EXPECT_EQ(0x77, callId);
  EXPECT_EQ(0x77u, status);
  EXPECT_EQ(1u, CallsOf("KelFreeMessage", kCreate).size());
}

// Answer, release and every control operation: 24 bytes naming the call, the message by
// the operation's table.
TEST_F(KelCallControlTest, CallRequestsUseTheirMessages) {
  // The simulated phone holds (0x107) only an active call and resumes (0x108) only a held
  // one, so on the ringing call those two come back refused, and write no status.
  const struct {
    const char* name;
    uint8_t operation;  // 0: answer or release
    uint32_t identifier;
    uint32_t result;
  } cases[] = {
      {"answer", 0, kAnswer, RC_OK},           {"op 1", 1, 0x107, SIM_E_CALL_STATE},
      {"op 2", 2, 0x108, SIM_E_CALL_STATE},    {"op 3", 3, 0x109, RC_OK},
      {"op 4", 4, 0x105, RC_OK},               {"op 5", 5, 0x106, RC_OK},
      {"op 6", 6, 0x10A, RC_OK},               {"release", 0, kRelease, RC_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sim().journal_clear();
    PhoneHasCall("id=5 type=0 state=2");
    uint32_t status = 0x77;
    uint32_t result = c.identifier == kAnswer    ? CCAPI_AnswerCall(handle_, 0, 5, &status)
                      : c.identifier == kRelease ? CCAPI_ReleaseCall(handle_, 0, 5, &status)
                                                 : CCAPI_ControlCall(handle_, 0, 5, c.operation, &status);
    const std::vector<uint32_t> sends = KelSendsOf(c.identifier);
    ASSERT_EQ(1u, sends.size());
    std::vector<uint8_t> expected(24, 0);
    expected[0] = 24;
    expected[4] = 5;
    EXPECT_EQ(expected, RecordOf(sends[0]));
    EXPECT_TRUE(CallsOf("KelFreeMessage").empty());
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.result == RC_OK ? 0u : 0x77u, status) << "0 after success; a failed send writes nothing";
    uint32_t ignored = 0;
    CCAPI_ReleaseCall(handle_, 0, 5, &ignored);
  }

  Sim().journal_clear();
  uint32_t status = 0x77;
  EXPECT_EQ(RC_INVALID_PARAMETER, CCAPI_ControlCall(handle_, 0, 5, 7, &status));
  EXPECT_EQ(0x77u, status);
  EXPECT_EQ(0u, Sim().journal_count());

  AddFault(KelFault(kAnswer, 0, SIM_FAULT_FAIL, kOtherFailure));
  EXPECT_EQ(kOtherFailure, CCAPI_AnswerCall(handle_, 0, 5, &status));
  EXPECT_EQ(0x77u, status);
}

// The first exchange asks with selector 2; its reply has no number, so a second asks with
// 1. The number type byte 0x27 is folded to 4, cause 0x102 becomes 0x80100022, and the
// reply's call identifier loses its flag bit.
TEST_F(KelCallControlTest, StatusAsksAgainWithTheSecondSelector) {
  PhoneHasCall("id=2 flags=0x40 type=3 state=3 detail=1 attribute=0x0A numbertype=0x27 cause=0x102 number=+35850123");
  CCAPI_CALL_INFO info = {sizeof info};
  info.callId = 2;
  uint32_t status = 0xEEEE;
  ASSERT_EQ(RC_OK, CCAPI_GetCallStatus(handle_, 0, &info, &status));
  const std::vector<uint32_t> sends = KelSendsOf(kStatus);
  ASSERT_EQ(2u, sends.size());
  const uint8_t selectors[2] = {2, 1};
  for (size_t i = 0; i < 2; ++i) {
    std::vector<uint8_t> expected(16, 0);
    expected[0] = 16;
    expected[4] = 2;
    expected[5] = selectors[i];
    EXPECT_EQ(expected, RecordOf(sends[i])) << "exchange " << i;
  }
  EXPECT_EQ(2u, CallsOf("KelFreeMessage", kStatus).size());

  EXPECT_EQ(0x80100022u, status);
  const HeardCall call = CopyCall(info);
  EXPECT_EQ(2, call.callId);
  EXPECT_EQ(0, call.callFlags) << "the flag is not kept";
  EXPECT_EQ(3, call.callType);
  EXPECT_EQ(3, call.callState);
  EXPECT_EQ(1, call.callStateDetail);
  ASSERT_EQ(1u, call.numbers.size());
  EXPECT_EQ((HeardNumber{1, 0x0A, 4, true, L"+35850123"}), call.numbers[0]);
  EXPECT_EQ(RC_OK, CCAPI_FreeCallInfoStruct(&info));
}

TEST_F(KelCallControlTest, StatusFailuresAndReplyShapes) {
  PhoneHasCall("id=2 type=3 state=3 number=+35850123");
  const struct {
    const char* name;
    SIM_FAULT fault;
    uint32_t result;
    size_t exchanges;
    uint8_t numbers;
  } cases[] = {
      // The first send fails: its result, no second exchange.
      {"first send fails", KelFault(kStatus, 2, SIM_FAULT_FAIL, kOtherFailure), kOtherFailure, 1, 0},
      // The second send fails: its result is the result.
      {"second send fails", KelFault(kStatus, 1, SIM_FAULT_FAIL, kOtherFailure), kOtherFailure, 2, 0},
      // A reply whose block array cannot be read as far as its count says (a count larger
      // than the array, or no array at all): the read fails, nothing of it reaches the
      // record, and the reply is still released.
      {"count larger than the array", KelFault(kStatus, 1, SIM_FAULT_MALFORMED, 0, 5), RC_UNEXPECTED_EXCEPTION, 2, 0},
      {"count larger than the array, in the heap", KelFault(kStatus, 1, SIM_FAULT_MALFORMED_IN_HEAP, 0, 5),
       RC_UNEXPECTED_EXCEPTION, 2, 0},
      {"count without blocks", KelFault(kStatus, 1, SIM_FAULT_NULL_PAYLOAD, 0), RC_UNEXPECTED_EXCEPTION, 2, 0},
      // The same on the first exchange: no second one follows.
      {"first reply without blocks", KelFault(kStatus, 2, SIM_FAULT_NULL_PAYLOAD, 0), RC_UNEXPECTED_EXCEPTION, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sim().journal_clear();
    AddFault(c.fault);
    CCAPI_CALL_INFO info = {sizeof info};
    info.callId = 2;
    uint32_t status = 0x77;
    EXPECT_EQ(c.result, CCAPI_GetCallStatus(handle_, 0, &info, &status));
    EXPECT_EQ(c.exchanges, KelSendsOf(kStatus).size());
    EXPECT_EQ(c.exchanges, CallsOf("KelFreeMessage", kStatus).size()) << "each reply is released";
    EXPECT_EQ(c.numbers, info.numberCount);
    EXPECT_EQ(RC_OK, CCAPI_FreeCallInfoStruct(&info));
    Sim().fault_clear();
  }
}

TEST_F(KelCallControlTest, CallIndicationsAsTheClientHearsThem) {
  Register(sink_);
  const CallData call = {8, 4, 2, 9, 0};
  const CallData status = {8, 0x55, 0x55, 0x55, 0};
  const NumberData caller = {16, 0x11, 0x27, 0, 0, L"+35850111"};
  const NumberData dialled = {16, 0x12, 0x02, 0, 0, L"+35850222"};
  const NumberData other = {16, 0x13, 0x33, 0x14, 0, L"+35850333"};
  const CauseData cause102 = {16, 0, 0x102, 0};
  const CauseData cause200 = {16, 0, 0x200, 0};
  const CauseData cause111 = {16, 0, 0x10111, 0};
  const Block full[] = {{16, 7, 0, &call},    {16, 1, 0, &caller}, {16, 3, 0, &dialled}, {16, 14, 0, &other},
                        {16, 11, 0, &status}, {16, 8, 0, &cause102}, {16, 8, 0, &cause111}, {16, 99, 0, &call}};
  const Block causeOnly[] = {{16, 8, 0, &cause200}};
  const Block noCause[] = {{16, 7, 0, &call}};
  const Block nullData[] = {{16, 7, 0, nullptr}, {16, 3, 0, nullptr}, {16, 3, 0, &dialled}};

  // Every block type, flag bits kept in the identifier, the last cause mapped.
  std::vector<Heard> heard = HeardFrom(Indication{16, 0x91, 8, 0, full});
  ASSERT_EQ(1u, heard.size());
  EXPECT_EQ(5u, heard[0].kind);
  EXPECT_EQ(0x405u, heard[0].value) << "0x10111: its low 16 bits";
  const HeardCall& info = heard[0].info;
  EXPECT_EQ(24u, info.size);
  EXPECT_EQ(0x91, info.callId);
  EXPECT_EQ(4, info.callType) << "type 11 is not read here";
  EXPECT_EQ(2, info.callState);
  EXPECT_EQ(9, info.callStateDetail);
  ASSERT_EQ(3u, info.numbers.size());
  EXPECT_EQ((HeardNumber{5, 0x11, 4, true, L"+35850111"}), info.numbers[0]);
  EXPECT_EQ((HeardNumber{1, 0x12, 2, true, L"+35850222"}), info.numbers[1]);
  EXPECT_EQ((HeardNumber{4, 0x14, 0x03, true, L"+35850333"}), info.numbers[2]) << "type 0x33 folds to 3";
  EXPECT_EQ(0u, LastMessageResult());

  const struct {
    const char* name;
    Indication message;
    bool heard;
    uint32_t value;
    size_t numbers;
  } cases[] = {
      {"cause 0x200", {16, 1, 1, 0, causeOnly}, true, RC_UNEXPECTED_EXCEPTION, 0},
      {"no cause block", {16, 1, 1, 0, noCause}, true, 0, 0},
      {"blocks without data are skipped", {16, 1, 3, 0, nullData}, true, 0, 1},
      {"no blocks", {16, 1, 0, 0, full}, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    heard = HeardFrom(c.message);
    ASSERT_EQ(c.heard ? 1u : 0u, heard.size());
    if (!c.heard) continue;
    EXPECT_EQ(c.value, heard[0].value);
    EXPECT_EQ(c.numbers, heard[0].info.numbers.size());
    EXPECT_EQ(0u, LastMessageResult());
  }
}

// Indications that point where they should not: none may crash or leave a string behind.
TEST_F(KelCallControlTest, MalformedIndicationsAreReadSafely) {
  Register(sink_);
  PageEdge arrayEdge, dataEdge, textEdge;
  ASSERT_TRUE(arrayEdge && dataEdge && textEdge);
  const NumberData dialled = {16, 0, 1, 0, 0, L"+35850222"};
  const Block one = {16, 3, 0, &dialled};
  const Block* shortArray = arrayEdge.Straddle(one, sizeof one);
  // The same one block as a heap block of its own, followed by readable memory.
  auto* heapArray = static_cast<Block*>(::HeapAlloc(::GetProcessHeap(), 0, sizeof one));
  ASSERT_NE(nullptr, heapArray);
  *heapArray = one;
  const NumberData* cutData = dataEdge.Straddle(dialled, 8);  // the string pointer lies beyond
  const wchar_t unterminated[3] = {L'9', L'9', L'9'};
  const NumberData runaway = {16, 0, 1, 0, 0, reinterpret_cast<const wchar_t*>(textEdge.Straddle(unterminated, sizeof unterminated))};
  const Block cut[] = {{16, 3, 0, cutData}, {16, 3, 0, &dialled}};
  const Block runawayBlock[] = {{16, 3, 0, &runaway}};

  const struct {
    const char* name;
    Indication message;
    size_t numbers;
    bool firstPresent;
  } delivered[] = {
      {"block data cut short is skipped", {16, 2, 2, 0, cut}, 1, true},
      {"number without terminator", {16, 2, 1, 0, runawayBlock}, 1, false},
  };
  // A descriptor array that cannot be read as far as its count says: nothing is delivered
  // and the library hears the catch-all code.
  const struct {
    const char* name;
    Indication message;
  } refused[] = {
      {"count larger than the array", {16, 2, 4, 0, shortArray}},
      {"count larger than its heap block", {16, 2, 4, 0, heapArray}},
      {"array in no-access memory", {16, 2, 2, 0, shortArray + 1}},
      {"blocks null", {16, 2, 2, 0, nullptr}},
  };
  ASSERT_TRUE(AllocationSpy::Instance().Start());
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(HeardFrom(c.message).empty());
    EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, LastMessageResult());
  }
  for (const auto& c : delivered) {
    SCOPED_TRACE(c.name);
    const std::vector<Heard> heard = HeardFrom(c.message);
    EXPECT_EQ(0u, LastMessageResult());
    ASSERT_EQ(1u, heard.size());
    EXPECT_EQ(2, heard[0].info.callId);
    ASSERT_EQ(c.numbers, heard[0].info.numbers.size());
    if (c.numbers) EXPECT_EQ(c.firstPresent, heard[0].info.numbers[0].present);
  }
  EXPECT_EQ(0, AllocationSpy::Instance().Stop()) << "system strings left behind";

  // A record whose size field says less than its fields.
  EXPECT_TRUE(HeardFrom(Indication{8, 2, 1, 0, &one}).empty());
  EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, LastMessageResult());
  ::HeapFree(::GetProcessHeap(), 0, heapArray);
}

}  // namespace
}  // namespace phonetest
