// Delivery of each family's notification record to client interfaces registered through
// the family's export, and closing a handle from inside a notification through the real
// close export. The handlers are minimal stand-ins for the platform classes: they push
// records as those do; everything else is the library's own code.
#include <windows.h>
#include <oleauto.h>

#include <chrono>
#include <string>
#include <vector>

#include "handles/handle_base.h"
#include "callcontrol/call_control_handler.h"
#include "deviceinfo/device_info_handler.h"
#include "eventlog/event_log_handler.h"
#include "notify_test_support.h"
#include "recorded.h"

namespace notify_test {
namespace {

using namespace phoneapi;

// Only Open and Close do real work here, by starting and stopping the worker thread. The other
// overrides report success and leave their output parameters untouched, so a test must not read
// results from them. Records reach the worker through Push.
class StubCallControl : public CCallControlHandler {
 public:
  uint32_t Open(const wchar_t*, uint32_t*) override { return StartWorker(); }
  uint32_t Close() override { return StopWorker(); }
  uint32_t CreateCall(uint8_t, CCAPI_NUMBER_INFO*, uint8_t*, uint32_t*) override { return RC_OK; }
  uint32_t AnswerCall(uint8_t, uint32_t*) override { return RC_OK; }
  uint32_t ReleaseCall(uint8_t, uint32_t*) override { return RC_OK; }
  uint32_t ControlCall(uint8_t, uint8_t, uint32_t*) override { return RC_OK; }
  uint32_t GetCallStatus(uint8_t, CCAPI_CALL_INFO*, uint32_t*) override { return RC_OK; }
};

// ReadNext reports the end at once, so a loop that reads entries through this stub finds an empty
// log.
class StubEventLog : public CEventLogHandler {
 public:
  uint32_t Open(const wchar_t*, uint32_t*) override { return StartWorker(); }
  uint32_t Close() override { return StopWorker(); }
  uint32_t ReadBegin() override { return RC_OK; }
  uint32_t ReadNext(ELOG_ITEM*) override { return RC_NO_MORE_ITEMS; }
  uint32_t ReadEnd() override { return RC_OK; }
};

// The getters return RC_OK without filling their outputs; the tests use this stub only for
// registration and for records pushed by hand.
class StubDeviceInfo : public CDeviceInfoHandler {
 public:
  uint32_t Open(const wchar_t*, uint32_t*) override { return StartWorker(); }
  uint32_t Close() override { return StopWorker(); }
  uint32_t GetDeviceInfo(DIAPI_DEVICE_INFO*) override { return RC_OK; }
  uint32_t GetPlatformInfo(DIAPI_PLATFORM_INFO*) override { return RC_OK; }
  uint32_t GetBatteryInfo(uint32_t*, uint32_t*) override { return RC_OK; }
  uint32_t GetNetworkLevel(uint32_t*) override { return RC_OK; }
  uint32_t GetOperatorInfo(DIAPI_OPERATOR_INFO*) override { return RC_OK; }
};

// Opens a stand-in handler as OpenHandle would and gives its handle.
template <class Stub>
PHONEAPI_HANDLE OpenStub(Stub*& stub) {
  // The tests never delete the stub: closing its handle ends its life, as ObservedCallControl
  // shows below. The pointer handed back is for Push and queries, and must not be used once the
  // handle is closed.
  stub = new Stub;
  // Both arguments may be null because every stub's Open ignores them. The call cannot be left
  // out, since it starts the worker that delivers the records.
  stub->Open(nullptr, nullptr);
  return HandleOf(stub);
}

// What every sink heard, in order, as text; written on the worker, read by the test.
using Transcript = phonetest::Recorded<std::string>;

// Two sinks named "low" and "high" (they lie in that address order), writing into
// `transcript`, registered on `handle` through the family's `registration` export, the
// higher one first.
template <class Sink, class Registration>
void RegisterLowAndHigh(Sink (&sinks)[2], Transcript& transcript, PHONEAPI_HANDLE handle, Registration registration) {
  // Array elements lie at rising addresses, so sinks[0] is the lower one. Registering sinks[1]
  // first makes the two orders differ: delivery in order of registration would put "high" before
  // "low" and fail the callers' expectations.
  sinks[0].name = "low";
  sinks[1].name = "high";
  for (int i = 1; i >= 0; --i) {
    sinks[i].transcript = &transcript;
    // A failed ASSERT leaves only this function, not the test that called it. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(registration(handle, NOTIFY_REGISTER, &sinks[i]), RC_OK);
  }
}

// Each wide character is cut down to one char, which suits the plain ASCII texts used here and
// would garble others. A null pointer becomes the word "null" instead of being read.
std::string Narrow(const wchar_t* text) { return text == nullptr ? "null" : std::string(text, text + wcslen(text)); }

// What every sink of these tests has: its name, and the transcript its lines go to.
struct NamedSink {
  std::string name;
  // Must be set before the sink is registered, because Heard uses it without a check.
  Transcript* transcript = nullptr;
  void Heard(const std::string& what) { transcript->Add(name + ":" + what); }
};

class CallSink : public ICallControlNotify, public NamedSink {
 public:
  // The line is composed before react runs, so info is not read after react has closed the handle
  // or changed the registrations. Kind 5, value 9, call id 2 and two numbers give "call 0 5 9 id2
  // 0123 4567".
  uint32_t OnCallNotify(uint32_t reserved, uint32_t kind, uint32_t value, CCAPI_CALL_INFO* info) override {
    std::string line = "call " + std::to_string(reserved) + " " + std::to_string(kind) + " " + std::to_string(value);
    if (info == nullptr) {
      line += " null";
    } else {
      line += " id" + std::to_string(info->callId);
      for (uint32_t i = 0; i < info->numberCount; ++i) line += " " + Narrow(info->numbers[i].number);
    }
    // react comes before Heard on purpose: once a test has awaited this sink's line, everything
    // react wrote, such as the results of its export calls, is complete.
    if (react) react();
    Heard(line);
    return 0;
  }
  uint32_t OnLinkNotify() override {
    Heard("link");
    return 0;
  }
  // Runs on the worker thread in the middle of a delivery, and only for call notifications, not
  // for link notices. Left empty, the sink merely records.
  std::function<void()> react;
};

// A call record as the platform classes build it: heap blocks and system strings.
_CALL_CONTROL_NTF* NewCallRecord(uint32_t kind, uint32_t value, uint8_t callId, std::vector<const wchar_t*> numbers) {
  // The record comes from new, the information and number blocks from the process heap, and the
  // strings from SysAllocString. After Push the tests neither touch nor free any of them, so
  // whoever releases a record has to match each of these allocators.
  auto* record = new _CALL_CONTROL_NTF{24, kind, value, nullptr};
  // Call id 0 stands for a record without call information: info stays null and the numbers are
  // ignored.
  if (callId == 0) return record;
  HANDLE heap = ::GetProcessHeap();
  // The block is zeroed, so with an empty list numbers stays null and numberCount 0; the sink then
  // writes only the id, as in "call 0 1 31 id1".
  auto* info = static_cast<CCAPI_CALL_INFO*>(::HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(CCAPI_CALL_INFO)));
  info->size = 24;
  info->callId = callId;
  info->numberCount = static_cast<uint8_t>(numbers.size());
  if (!numbers.empty()) {
    info->numbers = static_cast<CCAPI_NUMBER_INFO*>(::HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(CCAPI_NUMBER_INFO) * numbers.size()));
    for (size_t i = 0; i < numbers.size(); ++i) {
      info->numbers[i].size = 24;
      info->numbers[i].number = ::SysAllocString(numbers[i]);
    }
  }
  record->info = info;
  return record;
}

TEST(FamilyDelivery, CallControlRecordsReachEveryInterfaceInAddressOrder) {
  struct Case {
    const char* name;
    uint32_t kind, value;
    uint8_t callId;
    std::vector<const wchar_t*> numbers;
    std::string heard;  // what each sink hears, after its name
  };
  // The second case carries call information on a link notice and still expects plain "link": the
  // kind alone chooses the method. In the last case the value 0x1F is heard in decimal, as 31.
  const Case cases[] = {
      {"link notice", CC_NTF_LINK, 0, 0, {}, "link"},
      {"link notice carrying call information", CC_NTF_LINK, 0, 3, {L"111"}, "link"},
      {"call event without information", CC_NTF_CALL_EVENT, 0, 0, {}, "call 0 3 0 null"},
      {"call status with numbers", CC_NTF_CALL_STATUS, 9, 2, {L"0123", L"4567"}, "call 0 5 9 id2 0123 4567"},
      {"call cause", CC_NTF_CALL_CAUSE, 0x1F, 1, {}, "call 0 1 31 id1"},
  };
  Transcript transcript;
  CallSink sinks[2];
  StubCallControl* stub = nullptr;
  PHONEAPI_HANDLE handle = OpenStub(stub);
  ASSERT_NO_FATAL_FAILURE(RegisterLowAndHigh(sinks, transcript, handle, &CCAPI_RegisterNotifyIF));
  // The transcript keeps growing over all cases, so this is a running total, two lines for each
  // record. In the second case it is 4, and the lines to compare are numbers 2 and 3.
  size_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stub->Push(NewCallRecord(c.kind, c.value, c.callId, c.numbers));
    expected += 2;
    const auto lines = transcript.Await(expected);
    // Has to be an ASSERT: with fewer lines than expected, the two index expressions below would
    // read past the end.
    ASSERT_EQ(lines.size(), expected);
    EXPECT_EQ(lines[expected - 2], "low:" + c.heard);
    EXPECT_EQ(lines[expected - 1], "high:" + c.heard);
  }
  EXPECT_EQ(CCAPI_CloseHandle(handle), RC_OK);
}

class LogSink : public IELogNotify, public NamedSink {
 public:
  uint32_t OnLogNotify(uint32_t reserved, ELOG_CHANGE_INFO* change) override {
    // Stored before Heard, so that a test which has awaited the line finds the pointer already in
    // place.
    seen.push_back(change);
    Heard("log " + std::to_string(reserved) + " " + std::to_string(change->change) + " " +
          std::to_string(change->entryId));
    return 0;
  }
  uint32_t OnLinkNotify() override {
    Heard("link");
    return 0;
  }
  // Kept only to compare addresses. The records may have been released by the time the test looks,
  // so these pointers must not be followed.
  std::vector<ELOG_CHANGE_INFO*> seen;
};

TEST(FamilyDelivery, EventLogChangeReachesBothInterfacesWithTheSameRecord) {
  Transcript transcript;
  LogSink sinks[2];
  StubEventLog* stub = nullptr;
  PHONEAPI_HANDLE handle = OpenStub(stub);
  ASSERT_NO_FATAL_FAILURE(RegisterLowAndHigh(sinks, transcript, handle, &ELOGAPI_RegisterNotifyIF));
  // The records as the family's callbacks make them.
  stub->Push(NewChangeNotice(2, 77));
  stub->Push(NewLinkNotice());
  EXPECT_EQ(transcript.Await(4), (std::vector<std::string>{"low:log 0 2 77", "high:log 0 2 77", "low:link", "high:link"}));
  // Equal pointers show that both sinks were handed the very same record, not a copy each.
  EXPECT_EQ(sinks[0].seen, sinks[1].seen);
  EXPECT_EQ(ELOGAPI_CloseHandle(handle), RC_OK);
}

class DeviceSink : public IDINotify {
 public:
  uint32_t OnBatteryInfo(uint32_t reserved, uint32_t first, uint32_t second) override {
    transcript->Add("battery " + std::to_string(reserved) + " " + std::to_string(first) + " " + std::to_string(second));
    return 0;
  }
  uint32_t OnNetworkLevel(uint32_t reserved, uint32_t level) override {
    transcript->Add("level " + std::to_string(reserved) + " " + std::to_string(level));
    return 0;
  }
  // Reads info without a check, so it relies on the handler to hold back an operator record that
  // has none; the test below pushes such a record.
  uint32_t OnOperatorInfo(uint32_t reserved, DIAPI_OPERATOR_INFO* info) override {
    transcript->Add("operator " + std::to_string(reserved) + " " + std::to_string(info->number1) + " " + Narrow(info->text));
    return 0;
  }
  uint32_t OnLinkNotify() override {
    transcript->Add("link");
    return 0;
  }
  Transcript* transcript = nullptr;
};

TEST(FamilyDelivery, DeviceInfoRegistrationChecksKindAndFlagAndDeliversEveryKind) {
  Transcript transcript;
  DeviceSink sink;
  sink.transcript = &transcript;
  StubDeviceInfo* stub = nullptr;
  PHONEAPI_HANDLE handle = OpenStub(stub);
  struct Refused {
    uint32_t flag, kind, expected;
  };
  // The first three rows pair a valid flag with a bad kind, the last two a valid kind with a bad
  // flag, so each check is exercised by itself.
  for (const Refused& r : {Refused{NOTIFY_REGISTER, 3, RC_INVALID_PARAMETER}, Refused{NOTIFY_REGISTER, 8, RC_INVALID_PARAMETER},
                           Refused{NOTIFY_REGISTER, 0, RC_INVALID_PARAMETER}, Refused{0x30, DI_NTF_BATTERY, RC_INVALID_PARAMETER},
                           Refused{0, DI_NTF_BATTERY, RC_INVALID_PARAMETER}}) {
    EXPECT_EQ(DIAPI_RegisterNotifyIF(handle, r.flag, r.kind, &sink), r.expected) << "flag " << r.flag << " kind " << r.kind;
    EXPECT_FALSE(stub->IsRegistered(static_cast<IDINotify*>(&sink)));
  }
  // One interface under two kinds is stored once; one unregistration under any kind removes it.
  EXPECT_EQ(DIAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, DI_NTF_BATTERY, &sink), RC_OK);
  EXPECT_EQ(DIAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, DI_NTF_OPERATOR, &sink), RC_OK);
  EXPECT_EQ(DIAPI_RegisterNotifyIF(handle, NOTIFY_UNREGISTER, DI_NTF_NETWORK_LEVEL, &sink), RC_OK);
  EXPECT_FALSE(stub->IsRegistered(static_cast<IDINotify*>(&sink)));
  EXPECT_EQ(DIAPI_RegisterNotifyIF(handle, NOTIFY_UNREGISTER, DI_NTF_BATTERY, &sink), RC_OK) << "never registered";

  // Registered for kind 1 only, it hears every kind.
  ASSERT_EQ(DIAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, DI_NTF_BATTERY, &sink), RC_OK);
  auto* operatorInfo =
      static_cast<DIAPI_OPERATOR_INFO*>(::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(DIAPI_OPERATOR_INFO)));
  *operatorInfo = {24, 262, 1, 2, ::SysAllocString(L"Operator")};
  // The fourth and fifth values are the battery's pair, the sixth is the network level and the
  // last the operator block. This record is therefore heard as "battery 0 80 3", the next as
  // "level 0 4".
  stub->Push(new _DIAPI_NOTIFY_DATA{32, 0, DI_NTF_BATTERY, 80, 3, 0, nullptr});
  stub->Push(new _DIAPI_NOTIFY_DATA{32, 0, DI_NTF_NETWORK_LEVEL, 0, 0, 4, nullptr});
  stub->Push(new _DIAPI_NOTIFY_DATA{32, 0, DI_NTF_OPERATOR, 0, 0, 0, operatorInfo});
  stub->Push(new _DIAPI_NOTIFY_DATA{32, 0, DI_NTF_OPERATOR, 0, 0, 0, nullptr});  // nothing to deliver
  stub->Push(new _DIAPI_NOTIFY_DATA{32, 0, 3, 0, 0, 0, nullptr});                // unknown kind
  // The kind says battery, yet "link" is expected: the notice in the second field takes precedence
  // over the kind.
  stub->Push(new _DIAPI_NOTIFY_DATA{32, kDeviceInfoLinkNotice, DI_NTF_BATTERY, 0, 0, 0, nullptr});
  // Six records give four lines. The two that deliver nothing were pushed before the link notice,
  // so "link" in fourth place shows that they were passed over and did not stop the worker.
  EXPECT_EQ(transcript.Await(4), (std::vector<std::string>{"battery 0 80 3", "level 0 4", "operator 0 262 Operator", "link"}));
  EXPECT_EQ(DIAPI_CloseHandle(handle), RC_OK);
}

TEST(FamilyDelivery, RegistrationExportsRefuseABadHandleBeforeAnyOtherCheck) {
  StubCallControl* stub = nullptr;
  PHONEAPI_HANDLE closed = OpenStub(stub);
  ASSERT_EQ(CCAPI_CloseHandle(closed), RC_OK);
  int notAnInterface = 0;
  // Three sorts of bad handle: null, one that was valid until closed, and an address that never
  // was a handle. The other arguments are invalid too, so RC_INVALID_HANDLE shows that the handle
  // is checked first.
  for (PHONEAPI_HANDLE bad : {PHONEAPI_HANDLE{nullptr}, closed, static_cast<PHONEAPI_HANDLE>(&notAnInterface)}) {
    EXPECT_EQ(CCAPI_RegisterNotifyIF(bad, 0x30, nullptr), RC_INVALID_HANDLE);
    EXPECT_EQ(ELOGAPI_RegisterNotifyIF(bad, 0x30, nullptr), RC_INVALID_HANDLE);
    EXPECT_EQ(DIAPI_RegisterNotifyIF(bad, 0x30, 3, nullptr), RC_INVALID_HANDLE);
  }
  StubEventLog* otherFamily = nullptr;
  PHONEAPI_HANDLE eventLog = OpenStub(otherFamily);
  CallSink sink;
  // This handle is open, but it belongs to the event log family, so the call-control export must
  // refuse it as well.
  EXPECT_EQ(CCAPI_RegisterNotifyIF(eventLog, NOTIFY_REGISTER, &sink), RC_INVALID_HANDLE);
  EXPECT_EQ(ELOGAPI_RegisterNotifyIF(eventLog, NOTIFY_REGISTER, nullptr), RC_INVALID_POINTER);
  EXPECT_EQ(ELOGAPI_CloseHandle(eventLog), RC_OK);
}

TEST(FamilyDelivery, UnregisteringThroughTheExportFromInsideACall) {
  Transcript transcript;
  CallSink sinks[3];
  StubCallControl* stub = nullptr;
  PHONEAPI_HANDLE handle = OpenStub(stub);
  uint32_t results[2] = {0xFFFFFFFF, 0xFFFFFFFF};
  // Runs while the worker is walking the interfaces. The first sink removes itself and the second,
  // whose turn has not come yet, so the second must miss even the current record.
  sinks[0].react = [&] {
    results[0] = CCAPI_RegisterNotifyIF(handle, NOTIFY_UNREGISTER, &sinks[0]);
    results[1] = CCAPI_RegisterNotifyIF(handle, NOTIFY_UNREGISTER, &sinks[1]);
  };
  const char* names[] = {"first", "second", "third"};
  for (int i = 0; i < 3; ++i) {
    sinks[i].name = names[i];
    sinks[i].transcript = &transcript;
    ASSERT_EQ(CCAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, &sinks[i]), RC_OK);
  }
  stub->Push(NewCallRecord(CC_NTF_CALL_EVENT, 0, 0, {}));
  stub->Push(NewCallRecord(CC_NTF_LINK, 0, 0, {}));
  // The call event reaches "first", skips the removed "second" and goes on to "third"; the link
  // notice then finds only "third".
  EXPECT_EQ(transcript.Await(3), (std::vector<std::string>{"first:call 0 3 0 null", "third:call 0 3 0 null", "third:link"}));
  EXPECT_EQ(results[0], RC_OK);
  EXPECT_EQ(results[1], RC_OK);
  EXPECT_EQ(CCAPI_CloseHandle(handle), RC_OK);
}

// Observes where and when the handler is destroyed.
class ObservedCallControl : public StubCallControl {
 public:
  ~ObservedCallControl() override {
    // The thread id is stored before the event is set, so a test woken by the event reads the
    // final value.
    destroyedOn = ::GetCurrentThreadId();
    ::SetEvent(destroyed);
  }
  // Static because the test reads them when the object is gone. The event belongs to the test,
  // which must set it here before the handler can be destroyed; only one observed handler may be
  // in use at a time.
  static inline HANDLE destroyed = nullptr;
  static inline std::atomic<uint32_t> destroyedOn{0};
};

TEST(FamilyDelivery, ClosingTheHandleFromInsideANotificationThroughTheExport) {
  // Repeated because the outcome depends on how the test's thread and the worker interleave.
  for (int round = 0; round < 200; ++round) {
    UniqueHandle destroyed(NewEvent());
    ObservedCallControl::destroyed = destroyed.get();
    Transcript transcript;
    CallSink sinks[2];
    ObservedCallControl* stub = nullptr;
    PHONEAPI_HANDLE handle = OpenStub(stub);
    const uint32_t worker = stub->WorkerThreadId();
    // Opened while the worker is certainly alive. The id and this handle are taken now because
    // stub may no longer be used after the close, and an id alone cannot be waited on.
    UniqueHandle workerThread = OpenWorker(worker);
    uint32_t closeResult = 0xFFFFFFFF, afterClose = 0;
    // The test pushes as a message library does, and a library has stopped calling the
    // handler before its close returns: the close waits until both records are queued.
    UniqueHandle pushed(NewEvent());
    sinks[0].name = "closer";
    sinks[0].react = [&] {
      EXPECT_TRUE(Signalled(pushed.get()));
      // This close runs on the handler's own worker, which cannot wait for itself to end. The
      // handle becomes invalid at once, while the handler is destroyed later on the same thread.
      closeResult = CCAPI_CloseHandle(handle);
      afterClose = CCAPI_RegisterNotifyIF(handle, NOTIFY_UNREGISTER, &sinks[1]);
    };
    sinks[1].name = "next";
    for (auto& sink : sinks) {
      sink.transcript = &transcript;
      ASSERT_EQ(CCAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, &sink), RC_OK);
    }
    stub->Push(NewCallRecord(CC_NTF_CALL_STATUS, 0, 1, {L"1"}));
    stub->Push(NewCallRecord(CC_NTF_CALL_STATUS, 0, 2, {L"2"}));  // released undelivered
    ::SetEvent(pushed.get());

    ASSERT_TRUE(Signalled(destroyed.get())) << "round " << round;
    // Waiting for the thread's end makes it sound to read closeResult and afterClose, and keeps
    // this round's sinks and transcript alive until the worker can no longer use them.
    ASSERT_TRUE(Signalled(workerThread.get()));
    EXPECT_EQ(closeResult, RC_OK);
    EXPECT_EQ(afterClose, RC_INVALID_HANDLE) << "the handle stops being valid at once";
    EXPECT_EQ(ObservedCallControl::destroyedOn, worker);
    // Once the close has returned the client may free its interfaces: the rest of the
    // walk is skipped, so "next" (which the closer could not even unregister) hears nothing.
    EXPECT_EQ(transcript.Await(1), (std::vector<std::string>{"closer:call 0 5 0 id1 1"}));
    EXPECT_EQ(CCAPI_CloseHandle(handle), RC_INVALID_HANDLE);
  }
}

}  // namespace
}  // namespace notify_test

namespace notify_test {
namespace {

// The family's last Terminate from inside a notification closes every handle of the
// family: the other handler at once, the delivering one on its worker once it returns.
TEST(FamilyDelivery, TerminatingTheFamilyFromInsideANotification) {
  ASSERT_EQ(CCAPI_Initialize(10, nullptr), RC_OK);
  UniqueHandle destroyed(NewEvent());
  ObservedCallControl::destroyed = destroyed.get();
  // A plain stub, not an observed one: its destruction must not set the event or overwrite the
  // thread id meant for the delivering handler.
  StubCallControl* other = nullptr;
  PHONEAPI_HANDLE otherHandle = OpenStub(other);
  ObservedCallControl* delivering = nullptr;
  PHONEAPI_HANDLE handle = OpenStub(delivering);
  const uint32_t worker = delivering->WorkerThreadId();
  UniqueHandle workerThread = OpenWorker(worker);
  Transcript transcript;
  CallSink sink;
  sink.name = "terminator";
  sink.transcript = &transcript;
  uint32_t terminateResult = 0xFFFFFFFF;
  sink.react = [&] { terminateResult = CCAPI_Terminate(nullptr); };
  ASSERT_EQ(CCAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, &sink), RC_OK);
  delivering->Push(NewCallRecord(CC_NTF_CALL_EVENT, 0, 0, {}));

  ASSERT_TRUE(Signalled(destroyed.get()));
  ASSERT_TRUE(Signalled(workerThread.get()));
  EXPECT_EQ(terminateResult, RC_OK);
  EXPECT_EQ(ObservedCallControl::destroyedOn, worker);
  // The sink writes its line only after react returns, so the one line also shows that Terminate
  // came back to the notification it was called from.
  EXPECT_EQ(transcript.Await(1).size(), 1u);
  // The test closes neither handle itself; both refusals show that Terminate already did.
  EXPECT_EQ(CCAPI_CloseHandle(handle), RC_INVALID_HANDLE);
  EXPECT_EQ(CCAPI_CloseHandle(otherHandle), RC_INVALID_HANDLE);
}

}  // namespace
}  // namespace notify_test
