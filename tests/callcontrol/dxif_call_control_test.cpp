// Call control over DXIF as a client sees it: the built PhoneAPI64.dll over the simulated
// DXIF phone, with the records on the wire read back from the simulator's journal.
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <string>
#include <vector>

#include "allocation_spy.h"
#include "call_control_client.h"

namespace phonetest {
namespace {

constexpr uint32_t kCreate = 0x401, kAnswer = 0x402, kRelease = 0x403, kControl = 0x404, kStatus = 0x405;
constexpr uint32_t kOtherFailure = 0x8011ABCD;

// Points the library's configuration value `name` at `path` (the simulator's own SetUp
// points every value back at bin\\sim\\ before the next test).
void SetServicePath(const char* name, const std::string& path) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tandemy\\API\\", 0, nullptr, 0,
                                             KEY_SET_VALUE, nullptr, &key, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                            static_cast<DWORD>(path.size() + 1)));
  ::RegCloseKey(key);
}

class DxifCallControlTest : public CallControlClientTest {
 protected:
  void SetUp() override {
    CallControlClientTest::SetUp();
    if (HasFatalFailure()) return;
    OpenPhone(kDxifPhone);
  }

  // Puts a call in the phone's table: "id=N type=N state=N ..." in the world format.
  static void PhoneHasCall(const char* call) { ASSERT_EQ(SIM_OK, Sim().phone_set(kDxifSerial, "call", call)) << Sim().last_error(); }
};

// Each client number type travels as the DXIF phone encodes it; the rest of the record
// is the call type, the number block and zeros.
TEST_F(DxifCallControlTest, CreateCallSendsTheTranslatedNumberBlock) {
  const struct {
    uint8_t clientType, wireType;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clientType);
    Sim().journal_clear();
    CCAPI_NUMBER_INFO number = Number(L"+4930111222", c.clientType, /*kind*/ 0x31, /*attribute*/ 0x42);
    uint8_t callId = 0;
    uint32_t status = 0xEEEE;
    ASSERT_EQ(RC_OK, CCAPI_CreateCall(handle_, 0, 0x05, &number, &callId, &status));
    EXPECT_NE(0, callId);
    EXPECT_EQ(0u, status);

    const std::vector<uint32_t> sends = SendsOf(kCreate);
    ASSERT_EQ(1u, sends.size());
    const std::vector<uint8_t> record = RecordOf(sends[0]);
    ASSERT_EQ(32u, record.size());
    EXPECT_EQ(32u, U32(record, 0));
    EXPECT_EQ(kCreate, U32(record, 4));
    EXPECT_EQ(0x05, record[8]);
    EXPECT_TRUE(ZeroBetween(record, 9, 16));
    EXPECT_NE(0u, U64(record, 16)) << "the number block";
    EXPECT_TRUE(ZeroBetween(record, 24, 32)) << "reply fields are zero in the request";
    const std::vector<uint8_t> block = BlockOf(sends[0], 0);
    ASSERT_EQ(16u, block.size());
    EXPECT_EQ(16u, U32(block, 0));
    EXPECT_EQ(0x31u, U16(block, 4)) << "the kind, zero-extended";
    EXPECT_EQ(0x42, block[6]);
    EXPECT_EQ(c.wireType, block[7]);
    EXPECT_EQ(TextBytes(L"+4930111222"), BlockOf(sends[0], 1));
    EXPECT_EQ(1u, CallsOf("DXIFAPI_FreeMessage").size()) << "the number block goes back to the library";

    const std::string call = PhoneState(kDxifSerial, ("call." + std::to_string(callId)).c_str());
    EXPECT_NE(std::string::npos, call.find("number=+4930111222")) << call;
    uint32_t released = 0;
    EXPECT_EQ(RC_OK, CCAPI_ReleaseCall(handle_, 0, callId, &released));
  }
}

// Types outside 1 to 4 and a record of the wrong size are refused before anything is sent.
TEST_F(DxifCallControlTest, CreateCallRefusesBadNumbersUnsent) {
  const struct {
    uint32_t size;
    uint8_t type;
  } cases[] = {{24, 0}, {24, 5}, {24, 0xFF}, {23, 1}, {25, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " type " << int(c.type));
    CCAPI_NUMBER_INFO number = Number(L"+4930111222", c.type);
    number.size = c.size;
    uint8_t callId = 0x77;
    uint32_t status = 0x77;
    EXPECT_EQ(RC_INVALID_PARAMETER, CCAPI_CreateCall(handle_, 0, 0, &number, &callId, &status));
    EXPECT_EQ(0x77, callId);
    EXPECT_EQ(0x77u, status);
  }
  EXPECT_EQ(0u, Sim().journal_count());
}

// A rejection writes 0xFF and the cause; any other failure writes nothing. Either way the
// number block is handed back with the free call.
TEST_F(DxifCallControlTest, CreateCallFailuresStillReleaseTheRecord) {
  const struct {
    uint32_t action, code, cause;
    uint8_t callId;
    uint32_t status;
  } cases[] = {
      {SIM_FAULT_CAUSE, RC_REJECTED_BY_DEVICE, 0x0011, 0xFF, 0x11},
      {SIM_FAULT_FAIL, kOtherFailure, 0, 0x77, 0x77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Sim().journal_clear();
    AddFault(DxifFault("DXIFAPI_SendMessage", kCreate, 0, c.action, c.code, c.cause));
    CCAPI_NUMBER_INFO number = Number(L"+4930111222", 1);
    uint8_t callId = 0x77;
    uint32_t status = 0x77;
    EXPECT_EQ(c.code, CCAPI_CreateCall(handle_, 0, 0, &number, &callId, &status));
    EXPECT_EQ(c.callId, callId);
    EXPECT_EQ(c.status, status);
    EXPECT_EQ(1u, CallsOf("DXIFAPI_FreeMessage").size());
  }
  EXPECT_EQ("0", PhoneState(kDxifSerial, "calls"));
}

// A DXIF library without its send: the library never sees the request, so the number
// block and its string are released by the handler, and no free call is made.
// A library without a send answers 0x80100101 (as a library's own send may): the record
// is still handed to the library's free, which releases the number block and its string.
TEST_F(DxifCallControlTest, CreateCallWhoseSendIsMissingStillFreesTheRecord) {
  ASSERT_EQ(RC_OK, CCAPI_CloseHandle(handle_));  // the library is unloaded with the last handle
  handle_ = nullptr;
  SetServicePath("DXIFAPI", SimFolder() + "no_sendmessage\\TDMY_DXIFAPI.dll");
  OpenPhone(kDxifPhone);
  ASSERT_TRUE(AllocationSpy::Instance().Start());
  CCAPI_NUMBER_INFO number = Number(L"+4930111222", 1);
  uint8_t callId = 0x77;
  uint32_t status = 0x77;
  EXPECT_EQ(RC_ENTRY_POINT_MISSING, CCAPI_CreateCall(handle_, 0, 0, &number, &callId, &status));
  EXPECT_EQ(0, AllocationSpy::Instance().Stop()) << "the number's copy is released";
  EXPECT_EQ(0x77, callId);
  EXPECT_EQ(0x77u, status);
  EXPECT_EQ(1u, CallsOf("DXIFAPI_FreeMessage").size());
}

// Answer, release and control: 12 bytes with the call (and the operation), the reply's
// cause in status after success and after a rejection.
TEST_F(DxifCallControlTest, CallRequestsCarryTheCallAndReturnTheCause) {
  PhoneHasCall("id=3 type=0 state=2 number=+4940555");
  struct Case {
    const char* name;
    uint32_t identifier;
    uint8_t operation;
    uint32_t (*call)(PHONEAPI_HANDLE, uint8_t, uint8_t, uint32_t*);
  };
  const Case cases[] = {
      {"answer", kAnswer, 0, [](PHONEAPI_HANDLE h, uint8_t id, uint8_t, uint32_t* s) { return CCAPI_AnswerCall(h, 0, id, s); }},
      {"hold", kControl, 1, [](PHONEAPI_HANDLE h, uint8_t id, uint8_t op, uint32_t* s) { return CCAPI_ControlCall(h, 0, id, op, s); }},
      {"operation 7", kControl, 7, [](PHONEAPI_HANDLE h, uint8_t id, uint8_t op, uint32_t* s) { return CCAPI_ControlCall(h, 0, id, op, s); }},
      {"release", kRelease, 0, [](PHONEAPI_HANDLE h, uint8_t id, uint8_t, uint32_t* s) { return CCAPI_ReleaseCall(h, 0, id, s); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim().journal_clear();
    uint32_t status = 0xEEEE;
    EXPECT_EQ(RC_OK, c.call(handle_, 3, c.operation, &status));
    EXPECT_EQ(0u, status);
    const std::vector<uint32_t> sends = SendsOf(c.identifier);
    ASSERT_EQ(1u, sends.size());
    const std::vector<uint8_t> expected = {12, 0, 0, 0, uint8_t(c.identifier), uint8_t(c.identifier >> 8), 0, 0,
                                           3,  c.operation, 0, 0};
    EXPECT_EQ(expected, RecordOf(sends[0]));
    EXPECT_TRUE(CallsOf("DXIFAPI_FreeMessage").empty()) << "nothing to release";
  }
  EXPECT_EQ("0", PhoneState(kDxifSerial, "calls"));

  // The phone's causes: with success, with a rejection, and no output on another failure.
  const struct {
    uint32_t action, code, cause, result, status;
  } replies[] = {
      {SIM_FAULT_CAUSE, RC_OK, 0x0102, RC_OK, 0x102},
      {SIM_FAULT_CAUSE, RC_REJECTED_BY_DEVICE, 0x0011, RC_REJECTED_BY_DEVICE, 0x11},
      {SIM_FAULT_FAIL, kOtherFailure, 0, kOtherFailure, 0x77},
  };
  for (const auto& r : replies) {
    SCOPED_TRACE(r.code);
    AddFault(DxifFault("DXIFAPI_SendMessage", kAnswer, 0, r.action, r.code, r.cause));
    uint32_t status = 0x77;
    EXPECT_EQ(r.result, CCAPI_AnswerCall(handle_, 0, 9, &status));
    EXPECT_EQ(r.status, status);
  }
}

TEST_F(DxifCallControlTest, ControlOperationSixIsRefusedUnsent) {
  uint32_t status = 0x77;
  EXPECT_EQ(RC_INVALID_PARAMETER, CCAPI_ControlCall(handle_, 0, 3, 6, &status));
  EXPECT_EQ(0x77u, status);
  EXPECT_EQ(0u, Sim().journal_count());
}

// The status request is its envelope only; the reply names its call (byte 0x92: call 2,
// the highest flag 0x80 kept), and the number comes with kind 5 and the phone's own type
// byte.
TEST_F(DxifCallControlTest, StatusReportsTheCallTheReplyNames) {
  PhoneHasCall("id=2 flags=0x90 type=4 state=3 detail=6 attribute=9 numbertype=0x27 number=+4940555");
  CCAPI_CALL_INFO info = {sizeof info};
  info.callId = 7;  // not sent: the phone chooses the call
  uint32_t status = 0xEEEE;
  ASSERT_EQ(RC_OK, CCAPI_GetCallStatus(handle_, 0, &info, &status));
  const std::vector<uint32_t> sends = SendsOf(kStatus);
  ASSERT_EQ(1u, sends.size());
  std::vector<uint8_t> expected(32, 0);
  expected[0] = 32;
  expected[4] = 0x05;
  expected[5] = 0x04;
  EXPECT_EQ(expected, RecordOf(sends[0]));
  EXPECT_EQ(1u, CallsOf("DXIFAPI_FreeMessage").size());

  EXPECT_EQ(0u, status);
  const HeardCall call = CopyCall(info);
  EXPECT_EQ(24u, call.size);
  EXPECT_EQ(2, call.callId);
  EXPECT_EQ(0x80, call.callFlags);
  EXPECT_EQ(4, call.callType);
  EXPECT_EQ(3, call.callState);
  EXPECT_EQ(6, call.callStateDetail);
  ASSERT_EQ(1, call.numberCount);
  ASSERT_EQ(1u, call.numbers.size());
  EXPECT_EQ((HeardNumber{5, 9, 0x27, true, L"+4940555"}), call.numbers[0]);

  EXPECT_EQ(RC_OK, CCAPI_FreeCallInfoStruct(&info));
  EXPECT_EQ(std::vector<uint8_t>(24, 0), std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&info),
                                                              reinterpret_cast<uint8_t*>(&info) + 24));
  EXPECT_EQ(RC_INVALID_PARAMETER, CCAPI_FreeCallInfoStruct(&info)) << "size is 0 now";
}

TEST_F(DxifCallControlTest, StatusWithoutACallOrWithoutANumber) {
  // "No call": every call byte 0xFF, no numbers, status as the client left it.
  ASSERT_EQ(SIM_OK, Sim().phone_set(kDxifSerial, "status.nocall", "3"));
  CCAPI_CALL_INFO info = {sizeof info};
  info.callId = 1;
  uint32_t status = 0x77;
  ASSERT_EQ(RC_OK, CCAPI_GetCallStatus(handle_, 0, &info, &status));
  EXPECT_EQ(0x77u, status);
  for (uint8_t byte : {info.callId, info.callType, info.callState, info.callStateDetail, info.callFlags}) EXPECT_EQ(0xFF, byte);
  EXPECT_EQ(0, info.numberCount);
  EXPECT_EQ(nullptr, info.numbers);

  // A call without number: numberCount and numbers stay as the client passed them.
  PhoneHasCall("id=4 type=1 state=3");
  info = CCAPI_CALL_INFO{sizeof info};
  info.callId = 4;
  ASSERT_EQ(RC_OK, CCAPI_GetCallStatus(handle_, 0, &info, &status));
  EXPECT_EQ(0u, status);
  EXPECT_EQ(4, info.callId);
  EXPECT_EQ(0, info.numberCount);
  EXPECT_EQ(nullptr, info.numbers);

  // A rejection: the cause from offset 24, the record untouched.
  AddFault(DxifFault("DXIFAPI_SendMessage", kStatus, 0, SIM_FAULT_CAUSE, RC_REJECTED_BY_DEVICE, 0x12));
  info = CCAPI_CALL_INFO{sizeof info};
  info.callId = 4;
  EXPECT_EQ(RC_REJECTED_BY_DEVICE, CCAPI_GetCallStatus(handle_, 0, &info, &status));
  EXPECT_EQ(0x12u, status);
  EXPECT_EQ(4, info.callId);
  EXPECT_EQ(0, info.callState);
}

// A status reply whose number cannot be read: no number when the pointer is unreadable, an
// entry without text when the text runs into unreadable memory; the reply is released and
// no string is left behind either way.
TEST_F(DxifCallControlTest, StatusWithAnUnreadableNumber) {
  PhoneHasCall("id=2 type=1 state=3 number=+4940555");
  const struct {
    const char* name;
    uint32_t action;
    uint8_t numberCount;
  } cases[] = {{"pointer into no-access memory", SIM_FAULT_UNREADABLE_POINTER, 0},
               {"text without terminator", SIM_FAULT_UNTERMINATED_TEXT, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sim().journal_clear();
    AddFault(DxifFault("DXIFAPI_SendMessage", kStatus, 0, c.action, 0));
    ASSERT_TRUE(AllocationSpy::Instance().Start());
    CCAPI_CALL_INFO info = {sizeof info};
    info.callId = 2;
    uint32_t status = 0x77;
    EXPECT_EQ(RC_OK, CCAPI_GetCallStatus(handle_, 0, &info, &status));
    EXPECT_EQ(2, info.callId);
    EXPECT_EQ(3, info.callState);
    EXPECT_EQ(c.numberCount, info.numberCount);
    if (c.numberCount) {
      ASSERT_NE(nullptr, info.numbers);
      EXPECT_EQ(nullptr, info.numbers[0].number);
      EXPECT_EQ(5, info.numbers[0].numberKind);
    }
    EXPECT_EQ(RC_OK, CCAPI_FreeCallInfoStruct(&info));
    EXPECT_EQ(0, AllocationSpy::Instance().Stop());
    EXPECT_EQ(1u, CallsOf("DXIFAPI_FreeMessage").size());
  }
}

// The library's records after the argument checks, which the export runs in order.
TEST_F(DxifCallControlTest, ArgumentChecksComeFirstAndSendNothing) {
  uint32_t status = 0;
  uint8_t callId = 0;
  CCAPI_NUMBER_INFO number = Number(L"1", 1);
  CCAPI_CALL_INFO info = {sizeof info};
  const struct {
    const char* name;
    uint32_t result, expected;
  } cases[] = {
      {"answer call 0, status null", CCAPI_AnswerCall(handle_, 0, 0, nullptr), RC_INVALID_PARAMETER},
      {"release reserved 1", CCAPI_ReleaseCall(handle_, 1, 1, &status), RC_INVALID_PARAMETER},
      {"control reserved 1, operation 0", CCAPI_ControlCall(handle_, 1, 1, 0, &status), RC_INVALID_PARAMETER},
      {"control operation 0", CCAPI_ControlCall(handle_, 0, 1, 0, &status), RC_INVALID_PARAMETER},
      {"create callId null", CCAPI_CreateCall(handle_, 0, 0, &number, nullptr, &status), RC_INVALID_POINTER},
      {"status callId 0", CCAPI_GetCallStatus(handle_, 0, &info, &status), RC_INVALID_PARAMETER},
      {"register flag 0x30", CCAPI_RegisterNotifyIF(handle_, 0x30, reinterpret_cast<ICallControlNotify*>(&info)),
       RC_INVALID_PARAMETER},
      {"free null", CCAPI_FreeCallInfoStruct(nullptr), RC_INVALID_POINTER},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.result) << c.name;
  EXPECT_EQ(0, callId);
  EXPECT_EQ(0u, Sim().journal_count());
}

// A numbers array the process heap does not know is left alone; the record is zeroed.
TEST_F(DxifCallControlTest, FreeLeavesAForeignNumbersArrayAlone) {
  CCAPI_NUMBER_INFO mine[1] = {Number(nullptr, 1)};
  CCAPI_CALL_INFO info = {sizeof info};
  info.numberCount = 1;
  info.numbers = mine;
  EXPECT_EQ(RC_OK, CCAPI_FreeCallInfoStruct(&info));
  EXPECT_EQ(nullptr, info.numbers);
  EXPECT_EQ(0u, info.size);
  EXPECT_EQ(24u, mine[0].size) << "the client's array is untouched";
}

}  // namespace
}  // namespace phonetest
