// A notification record that the handler's queue refuses (its storage cannot grow) is
// released by the callback that built it, for every callback that queues one: both
// families that notify through a message library, on both platforms, data messages and
// link notices alike. The worker is held inside the client's first method while the
// library calls the callback again and again with the queue's growth failing, so some
// records are accepted and the rest refused. Every block the library allocated from then
// on is counted until it frees it (the stand-ins of its allocation imports): once the
// handle is closed, none may be left.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "failing_allocations.h"
#include "simulated_phone_test.h"
#include "wait.h"

namespace phonetest {
namespace {

// The queue's storage grows by blocks of 512 bytes (64 records).
constexpr size_t kQueueBlock = 512;
// More callbacks than one block of the queue holds, so that some are refused.
constexpr int kCallbacks = 150;

// Holds the worker inside the method call with the number `holdAt` (1: the first) until
// Release; counts the calls. Allocates nothing, so the heaps see only the library.
class HoldingCounter {
 public:
  HoldingCounter()
      : held_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)), release_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~HoldingCounter() {
    ::CloseHandle(held_);
    ::CloseHandle(release_);
  }
  HoldingCounter(const HoldingCounter&) = delete;
  HoldingCounter& operator=(const HoldingCounter&) = delete;

  void HoldAt(int call) { holdAt_.store(call); }
  // True once the held call is waiting.
  bool WaitHeld() { return ::WaitForSingleObject(held_, 10000) == WAIT_OBJECT_0; }
  void Release() { ::SetEvent(release_); }
  int Calls() const { return calls_.load(); }

  void Called() {
    if (calls_.fetch_add(1) + 1 != holdAt_.load()) return;
    ::SetEvent(held_);
    ::WaitForSingleObject(release_, 10000);
  }

 private:
  HANDLE held_;
  HANDLE release_;
  std::atomic<int> calls_{0};
  std::atomic<int> holdAt_{1};
};

// The client's interface of either family: every method is one call of the counter.
class CountingSink : public ICallControlNotify, public IELogNotify {
 public:
  explicit CountingSink(HoldingCounter& counter) : counter_(counter) {}
  uint32_t OnCallNotify(uint32_t, uint32_t, uint32_t, CCAPI_CALL_INFO*) override { return Called(); }
  uint32_t OnLogNotify(uint32_t, ELOG_CHANGE_INFO*) override { return Called(); }
  uint32_t OnLinkNotify() override { return Called(); }

 private:
  uint32_t Called() {
    counter_.Called();
    return 0;
  }
  HoldingCounter& counter_;
};

// A Z7 call indication with one call block; the library reads it during the callback.
struct KelCallData {
  uint32_t size;
  uint8_t callType, callState, callStateDetail, pad;
};
struct KelBlock {
  uint32_t size;
  uint16_t type;
  uint16_t zero;
  const void* data;
};
struct KelIndication {
  uint32_t size;
  uint8_t callId;
  uint8_t blockCount;
  uint16_t zero;
  const KelBlock* blocks;
};
const KelCallData kIndicatedCall = {8, 1, 3, 0, 0};
const KelBlock kIndicationBlocks[] = {{16, 7, 0, &kIndicatedCall}};
const KelIndication kIndication = {sizeof(KelIndication), 2, 1, 0, kIndicationBlocks};

// Phones of both platforms besides the test world's, for handles that keep a message
// library loaded without hearing the phone the test drives.
constexpr char kKeeperPhones[] =
    "[phone DX200]\nplatform = 0x2000020\nconnection = media=4 text1=\"USB\" value1=1\n"
    "[phone Z7200]\nplatform = 0x1000001\nconnection = media=2 text1=\"Bluetooth\" value1=1\n";

struct Caller {
  const char* name;
  const wchar_t* phone;
  const char* serial;
  const wchar_t* keeperPhone;  // another phone of the same platform
  bool callControl;       // else the event log
  const char* callback;   // the journal's name of the callback that queues
  std::function<void(const char* serial)> raise;
};

class RefusedRecordTest : public SimulatedPhoneTest {
 protected:
  // The callback's answers since the journal was cleared: queued (0) and refused.
  void CountAnswers(const char* callback, int& accepted, int& refused) {
    accepted = refused = 0;
    for (uint32_t i = 0, n = Sim().journal_count(); i < n; ++i) {
      SIM_JOURNAL_ENTRY entry = {sizeof entry};
      if (Sim().journal_get(i, &entry) != SIM_OK || entry.kind != SIM_JOURNAL_DELIVERY) continue;
      if (std::string(entry.entry).find(callback) == std::string::npos) continue;
      if (entry.result == RC_OK) ++accepted;
      else if (entry.result == RC_UNEXPECTED_EXCEPTION) ++refused;
      else ADD_FAILURE() << std::hex << "answered 0x" << entry.result;
    }
  }

  // One caller's round (see the file's comment); with `counted`, every block the library
  // allocated during it must be freed once the handle is closed. A handle of the family on
  // another phone of the platform keeps the message library loaded meanwhile, so that
  // the close releases only what belongs to the handle.
  void RunCaller(const Caller& c, bool counted) {
    SCOPED_TRACE(std::string(c.name) + (counted ? "" : ", not counted"));
    HoldingCounter counter;
    CountingSink sink(counter);
    auto open = c.callControl ? CCAPI_OpenHandle : ELOGAPI_OpenHandle;
    auto close = c.callControl ? CCAPI_CloseHandle : ELOGAPI_CloseHandle;
    uint32_t media = PHONEAPI_MEDIA_ANY;
    PHONEAPI_HANDLE keeper = nullptr, handle = nullptr;
    // On every way out, also a failed assertion: no worker left held, both handles closed.
    struct Cleanup {
      HoldingCounter& counter;
      decltype(close) closeHandle;
      PHONEAPI_HANDLE& handle;
      PHONEAPI_HANDLE& keeper;
      ~Cleanup() {
        counter.HoldAt(0);
        counter.Release();
        if (handle != nullptr) EXPECT_EQ(RC_OK, closeHandle(handle));
        if (keeper != nullptr) EXPECT_EQ(RC_OK, closeHandle(keeper));
      }
    } cleanup{counter, close, handle, keeper};
    ASSERT_EQ(RC_OK, open(c.keeperPhone, &media, 0, &keeper));
    media = PHONEAPI_MEDIA_ANY;
    ASSERT_EQ(RC_OK, open(c.phone, &media, 0, &handle));
    if (c.callControl) {
      ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, static_cast<ICallControlNotify*>(&sink)));
    } else {
      ASSERT_EQ(RC_OK, ELOGAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, static_cast<IELogNotify*>(&sink)));
    }
    // The worker is held inside the first record's delivery: the queue is empty, and every
    // record from now on waits in it.
    c.raise(c.serial);
    ASSERT_TRUE(counter.WaitHeld()) << "the first record was never delivered";
    ASSERT_EQ(SIM_OK, Sim().wait_idle(5000));
    Sim().journal_clear();
    failing_->TrackLiveBlocks();

    failing_->FailEvery(Allocation::kObject, {kQueueBlock});
    for (int i = 0; i < kCallbacks; ++i) c.raise(c.serial);
    ASSERT_EQ(SIM_OK, Sim().wait_idle(10000));
    failing_->Clear();
    int accepted = 0, refused = 0;
    CountAnswers(c.callback, accepted, refused);
    EXPECT_EQ(kCallbacks, accepted + refused);
    EXPECT_GT(refused, 0) << "the queue never needed to grow";

    // One more record after them, held as the first was: once it is delivered, every
    // accepted record before it has been delivered.
    counter.HoldAt(2 + accepted);
    counter.Release();
    c.raise(c.serial);
    ASSERT_TRUE(counter.WaitHeld()) << "the accepted records were not all delivered";
    EXPECT_EQ(2 + accepted, counter.Calls()) << "each accepted record once, no refused one";
    counter.Release();
    ASSERT_EQ(SIM_OK, Sim().wait_idle(5000));
    EXPECT_EQ(RC_OK, close(std::exchange(handle, nullptr)));
    if (counted) {
      EXPECT_TRUE(WaitUntil([&] { return failing_->LiveBlocks() == 0; }))
          << refused << " records refused; blocks of the library left behind: " << failing_->LiveBlocks();
    }
    failing_->StopTracking();
  }

  FailingAllocationsOfTest failing_;
};

TEST_F(RefusedRecordTest, EveryCallbackReleasesTheRecordItsQueueRefuses) {
  const Caller callers[] = {
      {"DXIF call message", kDxifPhone, "DX100", L"DX200", true, "MessageArrived",
       [](const char* s) { Sim().event_dxif_call_message(s, 0x4FD, 2, 0, 0x10); }},
      {"DXIF call link notice", kDxifPhone, "DX100", L"DX200", true, "LinkNotice", [](const char* s) { Sim().event_link_notice(s); }},
      {"Z7 call indication", kZ7Phone, "Z7100", L"Z7200", true, "MessageArrived",
       [](const char* s) { Sim().event_raw(s, SIM_LIB_KEL, 0x10C, &kIndication, sizeof kIndication); }},
      {"Z7 call link notice", kZ7Phone, "Z7100", L"Z7200", true, "LinkNotice", [](const char* s) { Sim().event_link_notice(s); }},
      {"DXIF log change", kDxifPhone, "DX100", L"DX200", false, "MessageArrived",
       [](const char* s) { Sim().event_log_change(s, 31, 1, 0); }},
      {"DXIF log link notice", kDxifPhone, "DX100", L"DX200", false, "LinkNotice", [](const char* s) { Sim().event_link_notice(s); }},
      {"Z7 log change", kZ7Phone, "Z7100", L"Z7200", false, "MessageArrived", [](const char* s) { Sim().event_log_change(s, 41, 1, 1); }},
      {"Z7 log link notice", kZ7Phone, "Z7100", L"Z7200", false, "LinkNotice", [](const char* s) { Sim().event_link_notice(s); }},
  };
  LoadWorld(kKeeperPhones);
  ASSERT_EQ(RC_OK, CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr));
  ASSERT_EQ(RC_OK, ELOGAPI_Initialize(ELOGAPI_INTERFACE_VERSION, nullptr));
  // A first round, not counted: what the simulator and the platform set up once for so
  // many queued events (their own storage) stays allocated.
  RunCaller(callers[0], false);
  for (const Caller& c : callers) RunCaller(c, true);
  EXPECT_EQ(RC_OK, CCAPI_Terminate(nullptr));
  EXPECT_EQ(RC_OK, ELOGAPI_Terminate(nullptr));
}

}  // namespace
}  // namespace phonetest
