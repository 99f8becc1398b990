// The DXIF call-control converters on their own, fed records the test builds: each
// incoming message into the record it is delivered as, and the status reply into the
// client's call record. The end-to-end tests (dxif_incoming_test.cpp) drive the same
// through the simulated library.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "callcontrol/dxif_call_replies.h"

namespace phonetest {
namespace {

using namespace phoneapi;

// A zero-filled block of the process heap, as the DXIF library allocates its arrays.
template <class T>
T* HeapArray(size_t count) {
  return static_cast<T*>(::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, count * sizeof(T)));
}

// Converts `message`; the record, released after the check by the test's owner.
struct Converted {
  uint32_t result = 0xFFFFFFFF;
  _CALL_CONTROL_NTF* record = nullptr;
  explicit Converted(const DxifMessageHeader* message) { result = ConvertCallMessage(message, record); }
  ~Converted() {
    if (record != nullptr) ReleaseNotificationRecord(record);
  }
};

DxifCallMessage CallMessage(uint32_t identifier) {
  DxifCallMessage m = {};
  m.header = {sizeof m, identifier};
  m.callId = 0x92;  // call 2 with flag bits 0x80 and 0x10
  m.operation = 0x55;
  m.cause = 0x1234;
  return m;
}

TEST(DxifCallReplies, EachShortMessageBecomesItsKindWithTheCallAndTheCause) {
  const struct {
    uint32_t identifier, kind;
    uint8_t flags;  // the record's callFlags
  } cases[] = {{kMsgCallLinkEvent, CC_NTF_LINK, 0}, {kMsgCallCause, CC_NTF_CALL_CAUSE, 0},
               {kMsgCallFlags, CC_NTF_CALL_FLAGS, 0x55}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.identifier));
    const DxifCallMessage message = CallMessage(c.identifier);
    Converted converted(&message.header);
    ASSERT_EQ(converted.result, RC_OK);
    ASSERT_NE(converted.record, nullptr);
    EXPECT_EQ(converted.record->kind, c.kind);
    EXPECT_EQ(converted.record->value, 0x1234u);
    ASSERT_NE(converted.record->info, nullptr);
    EXPECT_EQ(converted.record->info->callId, 2) << "flag bits stripped";
    EXPECT_EQ(converted.record->info->callFlags, c.flags) << "the message's own flag byte";
  }
  DxifMessageHeader event = {kCallEventMinSize, kMsgCallEvent};
  Converted converted(&event);
  ASSERT_EQ(converted.result, RC_OK);
  EXPECT_EQ(converted.record->kind, CC_NTF_CALL_EVENT);
  EXPECT_EQ(converted.record->info, nullptr);
}

TEST(DxifCallReplies, ACallMessageCarriesTheCallAndACopyOfEachNumber) {
  for (uint32_t identifier : {kMsgCallChanged, kMsgCallIncoming}) {
    DxifCallNumber* numbers = HeapArray<DxifCallNumber>(2);
    numbers[0] = {sizeof(DxifCallNumber), 0x105, 3, 0x11, const_cast<wchar_t*>(L"+4930111")};
    numbers[1] = {sizeof(DxifCallNumber), 1, 0, 2, nullptr};
    DxifCallInfoMessage message = {};
    message.header = {40, identifier};
    message.callId = 0x23;
    message.callType = 1;
    message.callState = 2;
    message.callStateDetail = 7;
    message.numberCount = 2;
    message.numbers = numbers;
    message.cause = 0x42;
    Converted converted(&message.header);
    ASSERT_EQ(converted.result, RC_OK);
    const CCAPI_CALL_INFO& info = *converted.record->info;
    EXPECT_EQ(converted.record->kind, CC_NTF_CALL_STATUS);
    EXPECT_EQ(converted.record->value, 0x42u);
    EXPECT_EQ(info.callId, 3);
    EXPECT_EQ(info.callState, 2);
    EXPECT_EQ(info.callStateDetail, 7);
    ASSERT_EQ(info.numberCount, 2);
    EXPECT_EQ(info.numbers[0].numberKind, 5) << "the low byte of the kind";
    EXPECT_EQ(info.numbers[0].numberAttribute, 3);
    EXPECT_EQ(info.numbers[0].numberType, 0x11);
    EXPECT_EQ(std::wstring(info.numbers[0].number), L"+4930111");
    EXPECT_NE(info.numbers[0].number, numbers[0].number) << "a copy, not the library's text";
    EXPECT_EQ(info.numbers[1].number, nullptr);
    ::HeapFree(::GetProcessHeap(), 0, numbers);
  }
}

// What the library's fault costs: no record, the code to answer, nothing left allocated.
TEST(DxifCallReplies, AMalformedMessageMakesNoRecord) {
  DxifCallNumber* one = HeapArray<DxifCallNumber>(1);
  one[0] = {sizeof(DxifCallNumber), 1, 0, 1, const_cast<wchar_t*>(L"+49")};
  DxifCallInfoMessage overCounted = {};
  overCounted.header = {40, kMsgCallIncoming};
  overCounted.numberCount = 2;  // one more than its heap block holds
  overCounted.numbers = one;
  DxifCallInfoMessage noArray = overCounted;
  noArray.numbers = nullptr;
  DxifCallMessage cutShort = CallMessage(kMsgCallCause);
  cutShort.header.size = kCallMessageMinSize - 1;
  const struct {
    const char* name;
    const DxifMessageHeader* message;
  } cases[] = {{"numbers past their block", &overCounted.header},
               {"numbers missing", &noArray.header},
               {"shorter than its fields", &cutShort.header}};
  for (const auto& c : cases) {
    Converted converted(c.message);
    EXPECT_EQ(converted.result, RC_UNEXPECTED_EXCEPTION) << c.name;
    EXPECT_EQ(converted.record, nullptr) << c.name;
  }
  ::HeapFree(::GetProcessHeap(), 0, one);
}

TEST(DxifCallReplies, AMessageOfAnotherServiceOrNoMessageIsIgnored) {
  DxifMessageHeader other = {16, 0x10FF};
  const DxifMessageHeader* const messages[] = {&other, nullptr};
  for (const DxifMessageHeader* message : messages) {
    Converted converted(message);
    EXPECT_EQ(converted.result, RC_OK);
    EXPECT_EQ(converted.record, nullptr);
  }
}

TEST(DxifCallReplies, AStatusReplyFillsTheClientsRecordOrSaysThereIsNoCall) {
  DxifCallStatusMessage reply = {};
  reply.callId = 0x44;  // call 4 with flag 0x40
  reply.callType = 1;
  reply.callState = 3;
  reply.callStateDetail = 9;
  reply.numberAttribute = 2;
  reply.numberType = 1;
  reply.number = const_cast<wchar_t*>(L"+4940123");
  CCAPI_CALL_INFO info = {sizeof info};
  uint32_t status = 0xAAAA;
  ASSERT_EQ(FillCallStatus(reply, &info, &status), RC_OK);
  EXPECT_EQ(info.callId, 4);
  EXPECT_EQ(info.callFlags, 0x40);
  EXPECT_EQ(info.callState, 3);
  EXPECT_EQ(info.callStateDetail, 9);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(info.numberCount, 1);
  EXPECT_EQ(info.numbers[0].numberKind, 5);
  EXPECT_EQ(std::wstring(info.numbers[0].number), L"+4940123");
  ::SysFreeString(info.numbers[0].number);
  ::HeapFree(::GetProcessHeap(), 0, info.numbers);

  DxifCallStatusMessage none = {};
  none.noCall = 1;
  CCAPI_CALL_INFO empty = {sizeof empty};
  status = 0xAAAA;
  ASSERT_EQ(FillCallStatus(none, &empty, &status), RC_OK);
  EXPECT_EQ(empty.callId, 0xFF);
  EXPECT_EQ(empty.callFlags, 0xFF);
  EXPECT_EQ(empty.numberCount, 0);
  EXPECT_EQ(empty.numbers, nullptr);
  EXPECT_EQ(status, 0xAAAAu) << "no call: the status is not written";
}

}  // namespace
}  // namespace phonetest
