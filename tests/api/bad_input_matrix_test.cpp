// The bad-input matrix run (its rows: bad_input_rows.cpp), and the bad inputs that need a
// scene of their own: interfaces that cannot be called, records that end before one of
// their pointer fields, a number count larger than its array.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bad_input_matrix.h"
#include "wait.h"

namespace phonetest {
namespace matrix {
namespace {

TEST_F(BadInputMatrixTest, EveryExportRefusesEachBadArgumentWithItsCode) {
  RunWholeMatrix();
  // No row left a call counted in progress.
  ExpectEveryTerminateAtOnce();
}

// The same table with no family initialized: every export checks its arguments alike, and
// a Terminate without any Initialize still closes the family's handles.
class BadInputMatrixWithoutInitializeTest : public BadInputMatrixTest {
 protected:
  BadInputMatrixWithoutInitializeTest() : BadInputMatrixTest(false) {}
};

TEST_F(BadInputMatrixWithoutInitializeTest, EveryExportRefusesEachBadArgumentWithItsCode) {
  RunWholeMatrix();
  ExpectEveryTerminateAtOnce();
}

// An interface of both notifying families.
class BothInterfaces : public ICallControlNotify, public IELogNotify {
 public:
  uint32_t OnCallNotify(uint32_t, uint32_t, uint32_t, CCAPI_CALL_INFO*) override { return 0; }
  uint32_t OnLogNotify(uint32_t, ELOG_CHANGE_INFO*) override { return 0; }
};

// Counts the link notices it hears.
class CountingNotify : public BothInterfaces {
 public:
  uint32_t OnLinkNotify() override {
    ::InterlockedIncrement(&heard_);
    return 0;
  }
  LONG Heard() const { return heard_; }

 private:
  volatile LONG heard_ = 0;
};

// Runs a piece of work from inside the link notices it hears (on the handle's worker).
class WorkingNotify : public BothInterfaces {
 public:
  explicit WorkingNotify(std::function<void()> work) : work_(std::move(work)) {}
  uint32_t OnLinkNotify() override {
    if (::InterlockedCompareExchange(&started_, 1, 0) == 0) {
      work_();
      ::InterlockedExchange(&done_, 1);
    }
    return 0;
  }
  bool Done() const { return done_ != 0; }

 private:
  std::function<void()> work_;
  volatile LONG started_ = 0;
  volatile LONG done_ = 0;
};

// A notifying family as the scenes below use it: its interface, its registration and
// close exports, and every operation of a handle after the close, with its export's name.
struct NotifyingFamily {
  Family family;
  void* (*interfaceOf)(BothInterfaces& notify);
  uint32_t (*registration)(PHONEAPI_HANDLE handle, uint32_t flag, void* notify);
  uint32_t (*close)(PHONEAPI_HANDLE handle);
  std::vector<std::pair<const char*, std::function<uint32_t(PHONEAPI_HANDLE)>>> operations;
};

const std::vector<NotifyingFamily>& NotifyingFamilies() {
  static CountingNotify other;  // an interface no handle holds
  static const std::vector<NotifyingFamily> families = {
      {Family::kCallControl,
       [](BothInterfaces& n) -> void* { return static_cast<ICallControlNotify*>(&n); },
       [](PHONEAPI_HANDLE h, uint32_t flag, void* n) {
         return CCAPI_RegisterNotifyIF(h, flag, static_cast<ICallControlNotify*>(n));
       },
       &CCAPI_CloseHandle,
       {{"CCAPI_CreateCall",
         [](PHONEAPI_HANDLE h) {
           CCAPI_NUMBER_INFO number = {sizeof number};
           number.number = const_cast<wchar_t*>(L"+4930555017");
           number.numberType = 1;
           uint8_t callId = 0;
           uint32_t status = 0;
           return CCAPI_CreateCall(h, 0, 0, &number, &callId, &status);
         }},
        {"CCAPI_AnswerCall", [](PHONEAPI_HANDLE h) { uint32_t status = 0; return CCAPI_AnswerCall(h, 0, 1, &status); }},
        {"CCAPI_ReleaseCall",
         [](PHONEAPI_HANDLE h) { uint32_t status = 0; return CCAPI_ReleaseCall(h, 0, 1, &status); }},
        {"CCAPI_ControlCall",
         [](PHONEAPI_HANDLE h) { uint32_t status = 0; return CCAPI_ControlCall(h, 0, 1, 1, &status); }},
        {"CCAPI_GetCallStatus",
         [](PHONEAPI_HANDLE h) {
           CCAPI_CALL_INFO info = {sizeof info};
           info.callId = 1;
           uint32_t status = 0;
           return CCAPI_GetCallStatus(h, 0, &info, &status);
         }},
        {"CCAPI_RegisterNotifyIF",
         [](PHONEAPI_HANDLE h) { return CCAPI_RegisterNotifyIF(h, NOTIFY_UNREGISTER, &other); }},
        {"CCAPI_CloseHandle again", [](PHONEAPI_HANDLE h) { return CCAPI_CloseHandle(h); }}}},
      {Family::kEventLog,
       [](BothInterfaces& n) -> void* { return static_cast<IELogNotify*>(&n); },
       [](PHONEAPI_HANDLE h, uint32_t flag, void* n) {
         return ELOGAPI_RegisterNotifyIF(h, static_cast<int32_t>(flag), static_cast<IELogNotify*>(n));
       },
       &ELOGAPI_CloseHandle,
       {{"ELOGAPI_ReadBegin",
         [](PHONEAPI_HANDLE h) { PHONEAPI_HANDLE read = nullptr; return ELOGAPI_ReadBegin(h, 0, &read); }},
        {"ELOGAPI_ReadNext",
         [](PHONEAPI_HANDLE h) { ELOG_ITEM item = {sizeof item}; return ELOGAPI_ReadNext(h, 0, &item); }},
        {"ELOGAPI_ReadEnd", [](PHONEAPI_HANDLE h) { return ELOGAPI_ReadEnd(h); }},
        {"ELOGAPI_RegisterNotifyIF",
         [](PHONEAPI_HANDLE h) { return ELOGAPI_RegisterNotifyIF(h, NOTIFY_UNREGISTER, &other); }},
        {"ELOGAPI_CloseHandle again", [](PHONEAPI_HANDLE h) { return ELOGAPI_CloseHandle(h); }}}},
  };
  return families;
}

// Clients may call the library from inside its notifications, on its worker thread: every
// row of the table gives the same code there as on the client's thread.
TEST_F(BadInputMatrixTest, EveryRowGivesItsCodeFromInsideANotification) {
  AddAllRows();
  std::vector<uint32_t> results(rows_.size(), 0);
  WorkingNotify notify([&] {
    for (size_t i = 0; i < rows_.size(); ++i) results[i] = rows_[i].call();
  });
  const Target& target = TargetOf(Family::kCallControl, kDxifPhone);
  PHONEAPI_HANDLE handle = target.handle;
  ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, &notify));
  ASSERT_EQ(SIM_OK, Sim().event_link_notice(target.serial));
  const bool done = WaitUntil([&] { return notify.Done(); });
  ASSERT_TRUE(done) << "the rows did not finish inside the notification";
  for (size_t i = 0; i < rows_.size(); ++i) {
    EXPECT_EQ(Hex(rows_[i].expected), Hex(results[i])) << rows_[i].exportName << ", " << rows_[i].caseName;
  }
  EXPECT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle, NOTIFY_UNREGISTER, &notify));
  ExpectEveryTerminateAtOnce();
}

// A handle closed from inside its own notification: its handler lives on until the walk
// that called the client returns, but the handle is no longer one, in both notifying
// families on both platforms.
TEST_F(BadInputMatrixTest, AHandleClosedInsideItsNotificationIsRefusedAtOnce) {
  for (const NotifyingFamily& family : NotifyingFamilies()) {
    for (const Target* target : TargetsOf(family.family)) {
      SCOPED_TRACE(target->Label());
      PHONEAPI_HANDLE handle = target->handle;
      uint32_t closed = 0xFFFFFFFF;
      std::vector<std::pair<const char*, uint32_t>> results;
      WorkingNotify notify([&] {
        closed = family.close(handle);
        for (const auto& operation : family.operations) results.push_back({operation.first, operation.second(handle)});
      });
      ASSERT_EQ(RC_OK, family.registration(handle, NOTIFY_REGISTER, family.interfaceOf(notify)));
      ASSERT_EQ(SIM_OK, Sim().event_link_notice(target->serial));
      ASSERT_TRUE(WaitUntil([&] { return notify.Done(); })) << "the notification did not end";
      EXPECT_EQ(Hex(RC_OK), Hex(closed)) << "the close from inside the notification";
      ASSERT_EQ(family.operations.size(), results.size());
      for (const auto& result : results) EXPECT_EQ(Hex(RC_INVALID_HANDLE), Hex(result.second)) << result.first;
      EXPECT_EQ(Hex(RC_INVALID_HANDLE), Hex(family.close(handle))) << "from the client's thread";
    }
  }
  ExpectEveryTerminateAtOnce();
}

// Interfaces that pass the pointer check but cannot be called: one whose first byte is the
// last readable one (its table pointer lies in the unreadable page) and one whose table
// holds only null slots. Registered beside a sound one on every notifying handle of both
// phones, they are skipped when a link notice is delivered; the sound one hears it once.
TEST_F(BadInputMatrixTest, InterfacesThatCannotBeCalledAreSkippedByTheDelivery) {
  static void* const kNullSlots[8] = {};
  struct {
    void* const* table;
  } nullTable = {kNullSlots};
  void* cannotBeCalled[] = {LastReadableByte(), &nullTable};
  // Every notifying handle, with its family's interface and registration.
  std::vector<std::pair<const Target*, const NotifyingFamily*>> notifying;
  for (const NotifyingFamily& family : NotifyingFamilies()) {
    for (const Target* target : TargetsOf(family.family)) notifying.push_back({target, &family});
  }
  ASSERT_EQ(4u, notifying.size());
  CountingNotify sound[4];
  auto change = [&](int i, void* notify, uint32_t flag) {
    return notifying[i].second->registration(notifying[i].first->handle, flag, notify);
  };
  auto soundOf = [&](int i) { return notifying[i].second->interfaceOf(sound[i]); };
  for (int i = 0; i < 4; ++i) {
    for (void* bad : cannotBeCalled) ASSERT_EQ(RC_OK, change(i, bad, NOTIFY_REGISTER));
    ASSERT_EQ(RC_OK, change(i, soundOf(i), NOTIFY_REGISTER));
  }
  ASSERT_EQ(SIM_OK, Sim().event_link_notice("DX100"));
  ASSERT_EQ(SIM_OK, Sim().event_link_notice("Z7100"));
  EXPECT_TRUE(WaitUntil([&] {
    for (const CountingNotify& n : sound) {
      if (n.Heard() == 0) return false;
    }
    return true;
  })) << "a sound interface did not hear the link notice";
  EXPECT_EQ(SIM_OK, Sim().wait_idle(5000));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(1, sound[i].Heard()) << notifying[i].first->Label();
    for (void* bad : cannotBeCalled) {
      EXPECT_EQ(RC_OK, change(i, bad, NOTIFY_UNREGISTER)) << notifying[i].first->Label();
    }
  }
  ExpectEveryTerminateAtOnce();
}

// Puts entry 7, with two texts, into the logs of both phones.
void ALogEntryWithTwoTextsOnBothPhones() {
  ASSERT_EQ(SIM_OK, Sim().phone_set("DX100", "log",
                                    "id=7 category=1 kind=1 value=60 data1=1 data2=2 text1=\"+4930555017\" "
                                    "text2=\"Mara Lind\" extra=0 time=2026-12-01T08:00:00"));
  ASSERT_EQ(SIM_OK, Sim().phone_set("Z7100", "kellog",
                                    "folder=1 id=7 text1=\"Mara Lind\" text2=\"+4930555017\" "
                                    "time=2026-12-01T08:00:00 value=60"));
}

// Records the phone's answer fills that are writable only up to one of their pointer
// fields (the rest lies in the unreadable page): the answer is read, the record cannot
// take what the library allocated for it, and the library keeps none of it.
TEST_F(BadInputMatrixTest, RecordsEndingBeforeAPointerFieldKeepNothingTheLibraryAllocated) {
  // A call with a number on both phones and a log entry with two texts on both.
  for (const char* phone : {"DX100", "Z7100"}) {
    ASSERT_EQ(SIM_OK, Sim().phone_set(phone, "call", "id=1 type=0 state=3 detail=0 attribute=0 numbertype=1 "
                                                     "number=+4930555017 flags=0 cause=0"));
  }
  ASSERT_NO_FATAL_FAILURE(ALogEntryWithTwoTextsOnBothPhones());
  struct Case {
    std::string name;
    std::function<uint32_t()> call;
  };
  std::vector<Case> cases;
  // Device texts the phone answered before the fault stay in the record's writable part,
  // the client's to release as after any read; the client does so here.
  auto deviceInfo = [&](const char* field, size_t writable) {
    cases.push_back({std::string("DIAPI_GetDeviceInfo up to ") + field, [this, writable] {
                       DIAPI_DEVICE_INFO info = {sizeof info};
                       DIAPI_DEVICE_INFO* cut = edge_.Straddle(info, writable);
                       const uint32_t rc = DIAPI_GetDeviceInfo(HandleOf(Family::kDeviceInfo, kDxifPhone), 0, cut);
                       std::memcpy(&info, cut, writable);
                       DIAPI_FreeDeviceInfo(&info);
                       return rc;
                     }});
  };
  deviceInfo("hardwareAddress", offsetof(DIAPI_DEVICE_INFO, hardwareAddress));
  deviceInfo("text1", offsetof(DIAPI_DEVICE_INFO, text1));
  deviceInfo("text4", offsetof(DIAPI_DEVICE_INFO, text4));
  deviceInfo("text3", offsetof(DIAPI_DEVICE_INFO, text3));
  cases.push_back({"DIAPI_GetOperatorInfo up to text", [this] {
                     DIAPI_OPERATOR_INFO info = {sizeof info};
                     return DIAPI_GetOperatorInfo(HandleOf(Family::kDeviceInfo, kDxifPhone), 0,
                                                  edge_.Straddle(info, offsetof(DIAPI_OPERATOR_INFO, text)));
                   }});
  for (const Target* target : TargetsOf(Family::kCallControl)) {
    cases.push_back({"CCAPI_GetCallStatus up to numbers (" + target->Label() + ")", [this, h = target->handle] {
                       CCAPI_CALL_INFO info = {sizeof info};
                       info.callId = 1;
                       uint32_t status = 0;
                       CCAPI_CALL_INFO* cut = edge_.Straddle(info, offsetof(CCAPI_CALL_INFO, numbers));
                       const uint32_t rc = CCAPI_GetCallStatus(h, 0, cut, &status);
                       std::memcpy(&info, cut, offsetof(CCAPI_CALL_INFO, numbers));
                       info.numberCount = 0;
                       CCAPI_FreeCallInfoStruct(&info);
                       return rc;
                     }});
  }
  // The DXIF phone's answer sets the status, whose first byte alone is readable; the
  // answer is released. (A Z7 phone's status answer carries no cause to write.)
  {
    const Target& target = TargetOf(Family::kCallControl, kDxifPhone);
    cases.push_back({"CCAPI_GetCallStatus, status's first byte readable (" + target.Label() + ")",
                     [this, h = target.handle] {
                       CCAPI_CALL_INFO info = {sizeof info};
                       info.callId = 1;
                       uint32_t status = 0;
                       const uint32_t rc = CCAPI_GetCallStatus(h, 0, &info, edge_.Straddle(status, 1));
                       CCAPI_FreeCallInfoStruct(&info);
                       return rc;
                     }});
  }
  for (const Target* target : TargetsOf(Family::kEventLog)) {
    for (size_t writable : {offsetof(ELOG_ITEM, text1), offsetof(ELOG_ITEM, text2)}) {
      cases.push_back({std::string("ELOGAPI_ReadNext up to ") + (writable == offsetof(ELOG_ITEM, text1) ? "text1" : "text2") +
                           " (" + target->Label() + ")",
                       [this, h = target->handle, writable] {
                         PHONEAPI_HANDLE read = nullptr;
                         uint32_t begun = ELOGAPI_ReadBegin(h, 0, &read);
                         if (begun != RC_OK) return begun;
                         ELOG_ITEM item = {sizeof item};
                         uint32_t rc = ELOGAPI_ReadNext(h, 0, edge_.Straddle(item, writable));
                         ELOGAPI_ReadEnd(h);
                         return rc;
                       }});
    }
  }
  // One round first, so that what the first calls set up once (the platform's cache of
  // freed system strings among it) is not counted.
  for (const Case& c : cases) c.call();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim().wait_idle(5000);
    const uint32_t payloadsBefore = Sim().outstanding();
    // Another thread of the process may allocate meanwhile; a block the call loses is lost
    // on every call, so the count is taken again, up to three calls.
    int grown = 0;
    for (int call = 0; call < 3; ++call) {
      const int blocksBefore = HeapBusyBlocks();
      const uint32_t rc = c.call();
      grown = HeapBusyBlocks() - blocksBefore;
      EXPECT_EQ(Hex(RC_UNEXPECTED_EXCEPTION), Hex(rc));
      if (grown == 0) break;
    }
    EXPECT_EQ(0, grown) << "heap blocks left allocated by each of three calls";
    Sim().wait_idle(5000);
    EXPECT_EQ(payloadsBefore, Sim().outstanding()) << DescribeOutstanding(Sim());
  }
  for (const Target* target : TargetsOf(Family::kCallControl)) {
    uint32_t status = 0;
    ASSERT_EQ(RC_OK, CCAPI_ReleaseCall(target->handle, 0, 1, &status)) << target->Label();
  }
  ExpectEveryTerminateAtOnce();
}

// An item that faults when an entry is copied into it: the read stays where it was, so the
// next sound ReadNext delivers that same entry, on both platforms.
TEST_F(BadInputMatrixTest, AnItemThatCannotBeWrittenLeavesTheReadPositionAsItWas) {
  ASSERT_NO_FATAL_FAILURE(ALogEntryWithTwoTextsOnBothPhones());
  for (const Target* target : TargetsOf(Family::kEventLog)) {
    SCOPED_TRACE(target->Label());
    PHONEAPI_HANDLE h = target->handle;
    PHONEAPI_HANDLE read = nullptr;
    // The first entry of a sound read.
    ELOG_ITEM first = {sizeof first};
    ASSERT_EQ(RC_OK, ELOGAPI_ReadBegin(h, 0, &read));
    ASSERT_EQ(Hex(RC_OK), Hex(ELOGAPI_ReadNext(h, 0, &first)));
    EXPECT_EQ(Hex(RC_OK), Hex(ELOGAPI_FreeLogItem(&first)));
    EXPECT_EQ(Hex(RC_OK), Hex(ELOGAPI_ReadEnd(h)));

    ASSERT_EQ(RC_OK, ELOGAPI_ReadBegin(h, 0, &read));
    for (size_t writable : {kSizeFieldOnly, offsetof(ELOG_ITEM, text1), offsetof(ELOG_ITEM, text2)}) {
      ELOG_ITEM item = {sizeof item};
      EXPECT_EQ(Hex(RC_UNEXPECTED_EXCEPTION), Hex(ELOGAPI_ReadNext(h, 0, edge_.Straddle(item, writable))))
          << writable << " writable bytes";
    }
    ELOG_ITEM item = {sizeof item};
    ASSERT_EQ(Hex(RC_OK), Hex(ELOGAPI_ReadNext(h, 0, &item)));
    EXPECT_EQ(first.entryId, item.entryId);
    EXPECT_EQ(Hex(RC_OK), Hex(ELOGAPI_FreeLogItem(&item)));
    EXPECT_EQ(Hex(RC_OK), Hex(ELOGAPI_ReadEnd(h)));
  }
  ExpectEveryTerminateAtOnce();
}

// A call record whose number count is larger than the array it names (the client changed
// the count, or built the record itself): only the entries inside the heap block are
// released, and the blocks around it are left as they were.
TEST(BadInputMatrix, CallInfoFreeWithACountLargerThanItsArrayStaysInsideTheArray) {
  HANDLE heap = ::GetProcessHeap();
  auto* numbers = static_cast<CCAPI_NUMBER_INFO*>(::HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(CCAPI_NUMBER_INFO)));
  ASSERT_NE(nullptr, numbers);
  numbers->size = sizeof(CCAPI_NUMBER_INFO);
  numbers->number = ::SysAllocString(L"+4930555017");
  constexpr size_t kNeighbourBytes = 64;
  constexpr uint8_t kNeighbourPattern = 0x5A;
  std::vector<uint8_t*> neighbours;
  for (int i = 0; i < 64; ++i) {
    auto* block = static_cast<uint8_t*>(::HeapAlloc(heap, 0, kNeighbourBytes));
    ASSERT_NE(nullptr, block);
    std::memset(block, kNeighbourPattern, kNeighbourBytes);
    neighbours.push_back(block);
  }
  CCAPI_CALL_INFO info = {sizeof info};
  info.callId = 1;
  info.numberCount = 255;
  info.numbers = numbers;

  EXPECT_EQ(Hex(RC_OK), Hex(CCAPI_FreeCallInfoStruct(&info)));
  EXPECT_EQ(nullptr, info.numbers);
  EXPECT_TRUE(::HeapValidate(heap, 0, nullptr)) << "the process heap is damaged";
  for (uint8_t* block : neighbours) {
    for (size_t i = 0; i < kNeighbourBytes; ++i) {
      ASSERT_EQ(kNeighbourPattern, block[i]) << "a neighbouring block was written at byte " << i;
    }
    ::HeapFree(heap, 0, block);
  }
}

}  // namespace
}  // namespace matrix
}  // namespace phonetest
