// The order of argument checks of every handle-taking export, one table per family:
// each case names the call, the expected result and the handler operation it must reach
// (none when a check fails first). Every case leaves all counters as they were.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "phoneapi.h"
#include "test_handlers.h"

namespace phoneapi::test {
namespace {

// Each table test builds one live handler of its family and a list of calls. RunCases plays the
// list on that handler, then RunWithBadHandles plays the same list on four handles that must be
// refused. The script makes the handler answer with this code, so the result shows whether a call
// went through or which check stopped it. Order is shown by rows with two wrong arguments at once:
// the code that comes back belongs to the check that ran first. The lambdas capture the test's
// records by reference, so those records must outlive both runs.
constexpr uint32_t kHandlerResult = 0x80100026;  // distinct from every check's code

// A row that stops after `expected` leaves `reaches` null through aggregate initialization, so
// three values describe a refused call and four a forwarded one. The handle is a parameter and not
// a capture, which lets one row run with both live and bad handles.
struct Case {
  const char* name;
  std::function<uint32_t(void* handle)> call;
  uint32_t expected;
  const char* reaches;  // the handler operation that runs, or nullptr
};

// Runs every case against `handle` and checks result, reached operation and counters.
void RunCases(HandlerScript& script, void* handle, const std::vector<Case>& cases) {
  // `script` must be the one the handler behind `handle` was built with; otherwise the operation
  // count would stand still and the forwarded rows would fail.
  script.result = kHandlerResult;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken afresh for each row, so that a leaked reference is reported under the row that caused
    // it and not under a later one.
    CounterSnapshot before = TakeCounters();
    // The count runs on through the whole table, so a row compares with the value just before it.
    // In the call control table four operations have run before "status: forwarded", which must
    // therefore take the count from 4 to 5.
    int runsBefore = script.operationsRun;
    // Cleared so that a name left by an earlier row cannot satisfy the comparison below.
    script.lastOperation = "";
    uint32_t rc = c.call(handle);
    // An EXPECT and not an ASSERT: a wrong code in one row still lets the rest of the table run.
    EXPECT_EQ(rc, c.expected) << std::hex << "got 0x" << rc;
    if (c.reaches) {
      // Exactly one more: this catches a call that returned the right code without reaching the
      // handler as well as one that reached it twice.
      EXPECT_EQ(script.operationsRun, runsBefore + 1);
      EXPECT_STREQ(script.lastOperation, c.reaches);
    } else {
      EXPECT_EQ(script.operationsRun, runsBefore) << "reached " << script.lastOperation.load();
    }
    EXPECT_TRUE(TakeCounters() == before);
  }
}

// Every call of the table with a handle that is not one of the family: null, unreadable,
// a live handler of another family, the address of a destroyed handler. The handle is
// tested first, so the other (possibly wrong) arguments never matter.
void RunWithBadHandles(const std::vector<Case>& cases, void* liveForeignHandle, void* deadHandle) {
  // The cast gives all four list elements the type void*; a bare nullptr beside void* values would
  // leave the list's type undeducible.
  for (void* bad : {static_cast<void*>(nullptr), UnreadableAddress(), liveForeignHandle, deadHandle}) {
    // The row's own `expected` is not used here. "device: reserved before record" expects
    // RC_INVALID_PARAMETER on a live handle but must give RC_INVALID_HANDLE here, and rows that
    // are otherwise forwarded must be refused too.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      CounterSnapshot before = TakeCounters();
      EXPECT_EQ(c.call(bad), RC_INVALID_HANDLE) << "handle " << bad;
      EXPECT_TRUE(TakeCounters() == before);
    }
  }
}

// An address that was a handler of the family and is one no more.
template <class Handler>
void* DestroyedHandle() {
  // Declared before the handler, so it is destroyed after it and the handler's destructor still
  // finds its script.
  HandlerScript script;
  auto handler = std::make_unique<Handler>(script);
  // The return value is computed before the unique_ptr destroys the handler. What the caller gets
  // is a dangling address, good for a lookup that must fail and not for reading.
  return handler->Handle();
}

// One object serves the register rows of three families. Those rows all expect a refusal, so the
// object has to supply a valid interface pointer and its methods are not expected to run.
class IgnoringNotify : public ICallControlNotify, public IELogNotify, public IDINotify {
 public:
  uint32_t OnCallNotify(uint32_t, uint32_t, uint32_t, CCAPI_CALL_INFO*) override { return 0; }
  uint32_t OnLogNotify(uint32_t, ELOG_CHANGE_INFO*) override { return 0; }
  uint32_t OnBatteryInfo(uint32_t, uint32_t, uint32_t) override { return 0; }
  uint32_t OnNetworkLevel(uint32_t, uint32_t) override { return 0; }
  uint32_t OnOperatorInfo(uint32_t, DIAPI_OPERATOR_INFO*) override { return 0; }
  uint32_t OnLinkNotify() override { return 0; }
};

TEST(FrameOrder, DeviceInformation) {
  HandlerScript script, foreignScript;
  TestDeviceInfoHandler handler(script);
  TestCallControlHandler foreign(foreignScript);
  // The first member is the record's size, and the members not given become zero. Each good record
  // has a twin one byte smaller, so that the size is all that is wrong with the twin.
  DIAPI_DEVICE_INFO device{40};
  DIAPI_DEVICE_INFO device39{39};
  DIAPI_PLATFORM_INFO platform{16};
  DIAPI_PLATFORM_INFO platform15{15};
  DIAPI_OPERATOR_INFO op{24};
  DIAPI_OPERATOR_INFO op23{23};
  uint32_t a = 0, b = 0;
  IgnoringNotify notifyObject;
  IDINotify* notify = &notifyObject;
  // The first row passes reserved 1 and a null record; RC_INVALID_PARAMETER shows that reserved is
  // tested before the pointer. In the register rows a null interface wins over the bad kind and
  // flag, because RC_INVALID_POINTER comes back although both of those are wrong as well. The
  // platform row uses -1 for reserved, so the check has to refuse negative values too.
  std::vector<Case> cases = {
      {"device: reserved before record", [&](void* h) { return DIAPI_GetDeviceInfo(h, 1, nullptr); }, RC_INVALID_PARAMETER},
      {"device: null record", [&](void* h) { return DIAPI_GetDeviceInfo(h, 0, nullptr); }, RC_INVALID_POINTER},
      {"device: unreadable record", [&](void* h) { return DIAPI_GetDeviceInfo(h, 0, (DIAPI_DEVICE_INFO*)UnreadableAddress()); }, RC_INVALID_POINTER},
      {"device: size 39", [&](void* h) { return DIAPI_GetDeviceInfo(h, 0, &device39); }, RC_INVALID_PARAMETER},
      {"device: forwarded", [&](void* h) { return DIAPI_GetDeviceInfo(h, 0, &device); }, kHandlerResult, "GetDeviceInfo"},
      {"platform: reserved", [&](void* h) { return DIAPI_GetPlatformInfo(h, -1, &platform); }, RC_INVALID_PARAMETER},
      {"platform: null record", [&](void* h) { return DIAPI_GetPlatformInfo(h, 0, nullptr); }, RC_INVALID_POINTER},
      {"platform: size 15", [&](void* h) { return DIAPI_GetPlatformInfo(h, 0, &platform15); }, RC_INVALID_PARAMETER},
      {"platform: forwarded", [&](void* h) { return DIAPI_GetPlatformInfo(h, 0, &platform); }, kHandlerResult, "GetPlatformInfo"},
      {"battery: reserved", [&](void* h) { return DIAPI_GetBatteryInfo(h, 1, nullptr, nullptr); }, RC_INVALID_PARAMETER},
      {"battery: first null", [&](void* h) { return DIAPI_GetBatteryInfo(h, 0, nullptr, &b); }, RC_INVALID_POINTER},
      {"battery: second null", [&](void* h) { return DIAPI_GetBatteryInfo(h, 0, &a, nullptr); }, RC_INVALID_POINTER},
      {"battery: forwarded", [&](void* h) { return DIAPI_GetBatteryInfo(h, 0, &a, &b); }, kHandlerResult, "GetBatteryInfo"},
      {"level: reserved", [&](void* h) { return DIAPI_GetNetworkLevel(h, 1, &a); }, RC_INVALID_PARAMETER},
      {"level: null", [&](void* h) { return DIAPI_GetNetworkLevel(h, 0, nullptr); }, RC_INVALID_POINTER},
      {"level: forwarded", [&](void* h) { return DIAPI_GetNetworkLevel(h, 0, &a); }, kHandlerResult, "GetNetworkLevel"},
      {"operator: reserved", [&](void* h) { return DIAPI_GetOperatorInfo(h, 1, &op); }, RC_INVALID_PARAMETER},
      {"operator: null", [&](void* h) { return DIAPI_GetOperatorInfo(h, 0, nullptr); }, RC_INVALID_POINTER},
      {"operator: size 23", [&](void* h) { return DIAPI_GetOperatorInfo(h, 0, &op23); }, RC_INVALID_PARAMETER},
      {"operator: forwarded", [&](void* h) { return DIAPI_GetOperatorInfo(h, 0, &op); }, kHandlerResult, "GetOperatorInfo"},
      {"register: interface before kind", [&](void* h) { return DIAPI_RegisterNotifyIF(h, 0x30, 8, nullptr); }, RC_INVALID_POINTER},
      {"register: kind 8 before flag", [&](void* h) { return DIAPI_RegisterNotifyIF(h, 0x30, 8, notify); }, RC_INVALID_PARAMETER},
      {"register: kind 3", [&](void* h) { return DIAPI_RegisterNotifyIF(h, NOTIFY_REGISTER, 3, notify); }, RC_INVALID_PARAMETER},
      {"register: flag 0x30", [&](void* h) { return DIAPI_RegisterNotifyIF(h, 0x30, DI_NTF_BATTERY, notify); }, RC_INVALID_PARAMETER},
  };
  RunCases(script, handler.Handle(), cases);
  // The foreign handler is alive during this run, so its address must be refused for belonging to
  // another family and not for being stale.
  RunWithBadHandles(cases, foreign.Handle(), DestroyedHandle<TestDeviceInfoHandler>());
  // Shows that no call took the foreign handler's address for one of its own family and ran an
  // operation on it.
  EXPECT_EQ(foreignScript.operationsRun, 0);
}

TEST(FrameOrder, CallControl) {
  HandlerScript script, foreignScript;
  TestCallControlHandler handler(script);
  TestEventLogHandler foreign(foreignScript);
  CCAPI_NUMBER_INFO number{24};
  CCAPI_NUMBER_INFO number23{23};
  // `info` is the fully valid record. `info23` has a good call id and a wrong size, while
  // `infoNoId` has a good size and call id 0, so each record fails for one reason of its own.
  CCAPI_CALL_INFO info{24};
  info.callId = 1;
  CCAPI_CALL_INFO info23{23};
  info23.callId = 1;
  CCAPI_CALL_INFO infoNoId{24};
  uint8_t callId = 0;
  uint32_t status = 0;
  IgnoringNotify notifyObject;
  ICallControlNotify* notify = &notifyObject;
  // The exports differ in where the status pointer is tested. CreateCall tests its pointers before
  // the number's size: `number23` with a null status gives RC_INVALID_POINTER. GetCallStatus tests
  // the record's size and call id first: `info23` with a null status gives RC_INVALID_PARAMETER.
  // AnswerCall with call id 0 and ControlCall with operation 0 also report the value before the
  // null status.
  std::vector<Case> cases = {
      {"create: reserved", [&](void* h) { return CCAPI_CreateCall(h, 1, 0, nullptr, nullptr, nullptr); }, RC_INVALID_PARAMETER},
      {"create: null number", [&](void* h) { return CCAPI_CreateCall(h, 0, 0, nullptr, &callId, &status); }, RC_INVALID_POINTER},
      {"create: null call id", [&](void* h) { return CCAPI_CreateCall(h, 0, 0, &number, nullptr, &status); }, RC_INVALID_POINTER},
      {"create: null status before size", [&](void* h) { return CCAPI_CreateCall(h, 0, 0, &number23, &callId, nullptr); }, RC_INVALID_POINTER},
      {"create: size 23", [&](void* h) { return CCAPI_CreateCall(h, 0, 0, &number23, &callId, &status); }, RC_INVALID_PARAMETER},
      {"create: forwarded, call type 0", [&](void* h) { return CCAPI_CreateCall(h, 0, 0, &number, &callId, &status); }, kHandlerResult, "CreateCall"},
      {"answer: call id 0 before status", [&](void* h) { return CCAPI_AnswerCall(h, 0, 0, nullptr); }, RC_INVALID_PARAMETER},
      {"answer: reserved", [&](void* h) { return CCAPI_AnswerCall(h, 1, 1, &status); }, RC_INVALID_PARAMETER},
      {"answer: null status", [&](void* h) { return CCAPI_AnswerCall(h, 0, 1, nullptr); }, RC_INVALID_POINTER},
      {"answer: forwarded", [&](void* h) { return CCAPI_AnswerCall(h, 0, 1, &status); }, kHandlerResult, "AnswerCall"},
      {"release: call id 0", [&](void* h) { return CCAPI_ReleaseCall(h, 0, 0, &status); }, RC_INVALID_PARAMETER},
      {"release: null status", [&](void* h) { return CCAPI_ReleaseCall(h, 0, 2, nullptr); }, RC_INVALID_POINTER},
      {"release: forwarded", [&](void* h) { return CCAPI_ReleaseCall(h, 0, 2, &status); }, kHandlerResult, "ReleaseCall"},
      {"control: reserved and operation 0", [&](void* h) { return CCAPI_ControlCall(h, 1, 1, 0, &status); }, RC_INVALID_PARAMETER},
      {"control: operation 0", [&](void* h) { return CCAPI_ControlCall(h, 0, 1, 0, nullptr); }, RC_INVALID_PARAMETER},
      {"control: call id 0", [&](void* h) { return CCAPI_ControlCall(h, 0, 0, 1, &status); }, RC_INVALID_PARAMETER},
      {"control: null status", [&](void* h) { return CCAPI_ControlCall(h, 0, 1, 1, nullptr); }, RC_INVALID_POINTER},
      {"control: forwarded", [&](void* h) { return CCAPI_ControlCall(h, 0, 1, 6, &status); }, kHandlerResult, "ControlCall"},
      {"status: reserved", [&](void* h) { return CCAPI_GetCallStatus(h, 1, &info, &status); }, RC_INVALID_PARAMETER},
      {"status: null info", [&](void* h) { return CCAPI_GetCallStatus(h, 0, nullptr, &status); }, RC_INVALID_POINTER},
      {"status: size 23", [&](void* h) { return CCAPI_GetCallStatus(h, 0, &info23, nullptr); }, RC_INVALID_PARAMETER},
      {"status: call id 0", [&](void* h) { return CCAPI_GetCallStatus(h, 0, &infoNoId, nullptr); }, RC_INVALID_PARAMETER},
      {"status: null status", [&](void* h) { return CCAPI_GetCallStatus(h, 0, &info, nullptr); }, RC_INVALID_POINTER},
      {"status: forwarded", [&](void* h) { return CCAPI_GetCallStatus(h, 0, &info, &status); }, kHandlerResult, "GetCallStatus"},
      {"register: null interface", [&](void* h) { return CCAPI_RegisterNotifyIF(h, 0x30, nullptr); }, RC_INVALID_POINTER},
      {"register: flag 0x30", [&](void* h) { return CCAPI_RegisterNotifyIF(h, 0x30, notify); }, RC_INVALID_PARAMETER},
  };
  RunCases(script, handler.Handle(), cases);
  // The foreign handler comes from the event log family here; each table test borrows a different
  // family from its own.
  RunWithBadHandles(cases, foreign.Handle(), DestroyedHandle<TestCallControlHandler>());
  EXPECT_EQ(foreignScript.operationsRun, 0);
}

TEST(FrameOrder, EventLog) {
  HandlerScript script, foreignScript;
  TestEventLogHandler handler(script);
  TestDeviceControlHandler foreign(foreignScript);
  // The good size is 80. Both 0 and 88 must be refused, so a record larger than expected is no
  // more acceptable than one that is too small.
  ELOG_ITEM item{80};
  ELOG_ITEM item0{0};
  ELOG_ITEM item88{88};
  // Starts null so that a write can be noticed: the "begin: forwarded" row passes a valid pointer,
  // but the handler answers with a failure code, and the variable must still be null after the
  // table.
  void* readHandle = nullptr;
  IgnoringNotify notifyObject;
  IELogNotify* notify = &notifyObject;
  // ReadEnd takes nothing but the handle, so it has a single row here and its one refusal is
  // tested by the bad handles.
  std::vector<Case> cases = {
      {"begin: reserved", [&](void* h) { return ELOGAPI_ReadBegin(h, 1, &readHandle); }, RC_INVALID_PARAMETER},
      {"begin: null read handle", [&](void* h) { return ELOGAPI_ReadBegin(h, 0, nullptr); }, RC_INVALID_POINTER},
      {"begin: forwarded", [&](void* h) { return ELOGAPI_ReadBegin(h, 0, &readHandle); }, kHandlerResult, "ReadBegin"},
      {"next: reserved", [&](void* h) { return ELOGAPI_ReadNext(h, 1, nullptr); }, RC_INVALID_PARAMETER},
      {"next: null item", [&](void* h) { return ELOGAPI_ReadNext(h, 0, nullptr); }, RC_INVALID_POINTER},
      {"next: size 0", [&](void* h) { return ELOGAPI_ReadNext(h, 0, &item0); }, RC_INVALID_PARAMETER},
      {"next: size 88", [&](void* h) { return ELOGAPI_ReadNext(h, 0, &item88); }, RC_INVALID_PARAMETER},
      {"next: forwarded", [&](void* h) { return ELOGAPI_ReadNext(h, 0, &item); }, kHandlerResult, "ReadNext"},
      {"end: forwarded", [&](void* h) { return ELOGAPI_ReadEnd(h); }, kHandlerResult, "ReadEnd"},
      {"register: null interface before flags", [&](void* h) { return ELOGAPI_RegisterNotifyIF(h, 0x30, nullptr); }, RC_INVALID_POINTER},
      {"register: flags 0x30", [&](void* h) { return ELOGAPI_RegisterNotifyIF(h, 0x30, notify); }, RC_INVALID_PARAMETER},
  };
  RunCases(script, handler.Handle(), cases);
  EXPECT_EQ(readHandle, nullptr) << "a failed ReadBegin wrote the read handle";
  RunWithBadHandles(cases, foreign.Handle(), DestroyedHandle<TestEventLogHandler>());
  EXPECT_EQ(foreignScript.operationsRun, 0);
}

// The success side of "begin: forwarded": the script keeps its default result, so ReadBegin
// succeeds and writes the variable.
TEST(FrameOrder, ReadBeginHandsOutTheHandleItself) {
  HandlerScript script;
  TestEventLogHandler handler(script);
  void* readHandle = nullptr;
  EXPECT_EQ(ELOGAPI_ReadBegin(handler.Handle(), 0, &readHandle), RC_OK);
  // Since both values are equal, a client may pass either one to ReadNext and ReadEnd, which look
  // their argument up as a handle of the family.
  EXPECT_EQ(readHandle, handler.Handle());
}

TEST(FrameOrder, DeviceControl) {
  HandlerScript script, foreignScript;
  TestDeviceControlHandler handler(script);
  TestDeviceInfoHandler foreign(foreignScript);
  // The tone rows mark the edges of the kind range. Kinds 0 and 5 give RC_INVALID_PARAMETER
  // although the path is null as well, while kind 4 with a null path gives RC_INVALID_POINTER: 4
  // passes the kind check, and the kind is tested before the path. An empty path is a valid
  // pointer to a bad value, so it gets the parameter code.
  std::vector<Case> cases = {
      {"wallpaper: reserved before path", [&](void* h) { return DCAPI_SetWallpaper(h, 1, nullptr); }, RC_INVALID_PARAMETER},
      {"wallpaper: null path", [&](void* h) { return DCAPI_SetWallpaper(h, 0, nullptr); }, RC_INVALID_POINTER},
      {"wallpaper: empty path", [&](void* h) { return DCAPI_SetWallpaper(h, 0, L""); }, RC_INVALID_PARAMETER},
      {"wallpaper: forwarded", [&](void* h) { return DCAPI_SetWallpaper(h, 0, L"a.jpg"); }, kHandlerResult, "SetWallpaper"},
      {"tone: reserved", [&](void* h) { return DCAPI_SetRingingtone(h, 1, 1, L"t.mp3"); }, RC_INVALID_PARAMETER},
      {"tone: kind 0 before path", [&](void* h) { return DCAPI_SetRingingtone(h, 0, 0, nullptr); }, RC_INVALID_PARAMETER},
      {"tone: kind 5 before path", [&](void* h) { return DCAPI_SetRingingtone(h, 0, 5, nullptr); }, RC_INVALID_PARAMETER},
      {"tone: null path", [&](void* h) { return DCAPI_SetRingingtone(h, 0, 4, nullptr); }, RC_INVALID_POINTER},
      {"tone: empty path", [&](void* h) { return DCAPI_SetRingingtone(h, 0, 1, L""); }, RC_INVALID_PARAMETER},
      {"tone: forwarded", [&](void* h) { return DCAPI_SetRingingtone(h, 0, 3, L"t.mp3"); }, kHandlerResult, "SetRingingtone"},
  };
  RunCases(script, handler.Handle(), cases);
  RunWithBadHandles(cases, foreign.Handle(), DestroyedHandle<TestDeviceControlHandler>());
  EXPECT_EQ(foreignScript.operationsRun, 0);
}

}  // namespace
}  // namespace phoneapi::test
