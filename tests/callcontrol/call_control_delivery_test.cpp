// How call notifications reach clients, on both platforms: on the handle's worker thread,
// to every registered interface in ascending address order, past clients that throw or
// fault, and to a client that closes its handle from inside a notification. Also the order
// in which a handle sets its link up and takes it down.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "call_control_client.h"
#include "wait.h"

namespace phonetest {
namespace {

struct PhoneCase {
  const char* name;
  const wchar_t* serial;
  const char* serialText;
};
void PrintTo(const PhoneCase& phone, std::ostream* out) { *out << phone.name; }
const PhoneCase kPhones[] = {{"DXIF", kDxifPhone, kDxifSerial}, {"Z7", kZ7Phone, kZ7Serial}};

class CallDeliveryTest : public CallControlClientTest, public testing::WithParamInterface<PhoneCase> {};

// Two interfaces registered highest first still hear each notification lowest first; a
// link notice reaches both through OnLinkNotify only.
TEST_P(CallDeliveryTest, EveryInterfaceHearsEachNotificationInAddressOrderOnTheWorker) {
  OpenPhone(GetParam().serial);
  RecordingSink sinks[2] = {RecordingSink(transcript_, "low"), RecordingSink(transcript_, "high")};
  Register(sinks[1]);
  Register(sinks[0]);
  Register(sinks[0]);  // once is enough: it still hears each notification once
  uint32_t callId = 0;
  ASSERT_EQ(SIM_OK, Sim().event_incoming_call(GetParam().serialText, "+4917099", 1, &callId));
  ASSERT_EQ(SIM_OK, Sim().event_link_notice(GetParam().serialText));
  const std::vector<Heard> heard = transcript_.Await(4);
  ASSERT_EQ(4u, heard.size());
  const char* order[] = {"low", "high", "low", "high"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(order[i], heard[i].sink) << i;
  EXPECT_FALSE(heard[0].link);
  EXPECT_EQ(5u, heard[0].kind);
  EXPECT_EQ(callId, heard[1].info.callId);
  EXPECT_TRUE(heard[2].link);
  EXPECT_TRUE(heard[3].link);
  // One worker for the handle, neither the client's thread nor the message library's.
  SIM_COUNTERS c;
  Sim().ReadCounters(c);
  for (const Heard& h : heard) {
    EXPECT_EQ(heard[0].thread, h.thread);
    EXPECT_NE(::GetCurrentThreadId(), h.thread);
    EXPECT_NE(c.delivery_thread_id, h.thread);
  }
  uint32_t status = 0;
  EXPECT_EQ(RC_OK, CCAPI_ReleaseCall(handle_, 0, static_cast<uint8_t>(callId), &status));
}

// A client that throws a C++ exception or faults does not stop delivery to the next
// interface, nor later notifications.
TEST_P(CallDeliveryTest, AClientThatThrowsOrFaultsDoesNotStopTheOthers) {
  OpenPhone(GetParam().serial);
  RecordingSink sinks[3] = {RecordingSink(transcript_, "throws"), RecordingSink(transcript_, "faults"),
                            RecordingSink(transcript_, "hears")};
  sinks[0].then = [] { throw std::runtime_error("client failure"); };
  sinks[1].then = [] { *static_cast<volatile int*>(nullptr) = 1; };
  for (RecordingSink& sink : sinks) Register(sink);
  for (int round = 0; round < 2; ++round) ASSERT_EQ(SIM_OK, Sim().event_link_notice(GetParam().serialText));
  const std::vector<Heard> heard = transcript_.Await(6);
  ASSERT_EQ(6u, heard.size());
  EXPECT_EQ("hears", heard[2].sink);
  EXPECT_EQ("hears", heard[5].sink);
}

// Closing the handle from inside a notification: the close succeeds at once, the handle
// is invalid afterwards, and the link is taken down once the worker has left the walk.
TEST_P(CallDeliveryTest, AClientMayCloseItsHandleInsideANotification) {
  OpenPhone(GetParam().serial);
  RecordingSink sink(transcript_);
  std::atomic<uint32_t> closed{0xDEAD};
  PHONEAPI_HANDLE handle = handle_;
  sink.then = [&] {
    if (closed == 0xDEAD) closed = CCAPI_CloseHandle(handle);
  };
  Register(sink);
  registered_.clear();
  handle_ = nullptr;  // closed by the client's notification
  ASSERT_EQ(SIM_OK, Sim().event_link_notice(GetParam().serialText));
  ASSERT_EQ(1u, transcript_.Await(1).size());
  // The notification is recorded before the client's close: wait for both, at most 5 s.
  WaitUntil([&] { return closed != 0xDEAD && Sim().outstanding() == 0; });
  EXPECT_EQ(RC_OK, closed.load());
  EXPECT_EQ(0u, Sim().outstanding());
  uint32_t status = 0;
  EXPECT_EQ(RC_INVALID_HANDLE, CCAPI_AnswerCall(handle, 0, 1, &status));
}

INSTANTIATE_TEST_SUITE_P(BothPlatforms, CallDeliveryTest, testing::ValuesIn(kPhones),
                         [](const testing::TestParamInfo<PhoneCase>& info) { return std::string(info.param.name); });

// The names of the link calls in the journal, with their kind argument.
std::vector<std::string> LinkCalls() {
  std::vector<std::string> calls;
  for (uint32_t i = 0, n = Sim().journal_count(); i < n; ++i) {
    SIM_JOURNAL_ENTRY e = JournalEntry(i);
    if (e.kind != SIM_JOURNAL_CALL) continue;
    std::string name = e.entry;
    if (name.find("Register") != std::string::npos) {
      char detail[64];
      std::snprintf(detail, sizeof detail, " 0x%llx", static_cast<unsigned long long>(e.args[1]));
      name += detail;
      if (name.find("IF") == std::string::npos) {
        std::snprintf(detail, sizeof detail, " 0x%llx", static_cast<unsigned long long>(e.args[2]));
        name += detail;
      }
    }
    if (name.rfind("QENA", 0) == 0) continue;  // the device lookup
    if (name.find("Open") != std::string::npos || name.find("Close") != std::string::npos ||
        name.find("Register") != std::string::npos) {
      calls.push_back(name);
    }
  }
  return calls;
}

// A Z7 handle subscribes to 0x10C only after its interface is registered, and
// unsubscribes before it unregisters the interface; a DXIF handle registers and
// unregisters its interface around the link.
TEST_F(CallControlClientTest, LinksAreSetUpAndTakenDownInOrder) {
  Sim().journal_clear();
  uint32_t media = PHONEAPI_MEDIA_ANY;
  ASSERT_EQ(RC_OK, CCAPI_OpenHandle(kZ7Phone, &media, 0, &handle_));
  EXPECT_EQ(2u, media);
  ASSERT_EQ(RC_OK, CCAPI_CloseHandle(handle_));
  handle_ = nullptr;
  const std::vector<std::string> kel = {
      "KelOpenConnectionUsingSN",       "KelRegisterNotificationIF 0x10", "KelRegisterNotification 0x10 0x10c",
      "KelRegisterNotification 0x20 0x10c", "KelRegisterNotificationIF 0x20", "KelCloseConnection"};
  EXPECT_EQ(kel, LinkCalls());

  Sim().journal_clear();
  media = PHONEAPI_MEDIA_ANY;
  ASSERT_EQ(RC_OK, CCAPI_OpenHandle(kDxifPhone, &media, 0, &handle_));
  ASSERT_EQ(RC_OK, CCAPI_CloseHandle(handle_));
  handle_ = nullptr;
  const std::vector<std::string> dxif = {"DXIFAPI_OpenHandle", "DXIFAPI_RegisterNotificationIF 0x10",
                                         "DXIFAPI_RegisterNotificationIF 0x20", "DXIFAPI_CloseHandle"};
  EXPECT_EQ(dxif, LinkCalls());
}

// The last Terminate closes what the client left open, on both platforms: the links are
// taken down, interfaces unregistered, subscriptions ended, the libraries unloaded.
TEST_F(CallControlClientTest, TheLastTerminateClosesHandlesLeftOpen) {
  PHONEAPI_HANDLE handles[2] = {};
  RecordingSink sink(transcript_);
  const wchar_t* serials[2] = {kDxifPhone, kZ7Phone};
  for (int i = 0; i < 2; ++i) {
    uint32_t media = PHONEAPI_MEDIA_ANY;
    ASSERT_EQ(RC_OK, CCAPI_OpenHandle(serials[i], &media, 0, &handles[i]));
    ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handles[i], NOTIFY_REGISTER, &sink));
  }
  EXPECT_NE(0u, Sim().outstanding());
  EXPECT_EQ(RC_OK, CCAPI_Terminate(nullptr));
  Terminated();
  EXPECT_EQ(0u, Sim().outstanding());
  uint32_t status = 0;
  for (PHONEAPI_HANDLE handle : handles) EXPECT_EQ(RC_INVALID_HANDLE, CCAPI_AnswerCall(handle, 0, 1, &status));
}

// A subscription that fails leaves OpenHandle with its result and nothing open.
TEST_F(CallControlClientTest, AFailedSubscriptionFailsTheOpenAndLeavesNothingOpen) {
  SIM_FAULT fault = MakeSimFault(SIM_LIB_KEL, "KelRegisterNotification", SIM_FAULT_FAIL);
  fault.code = 0x8011ABCD;
  ASSERT_EQ(SIM_OK, Sim().fault_add(&fault));
  uint32_t media = PHONEAPI_MEDIA_ANY;
  EXPECT_EQ(0x8011ABCDu, CCAPI_OpenHandle(kZ7Phone, &media, 0, &handle_));
  EXPECT_EQ(nullptr, handle_);
  EXPECT_EQ(0u, Sim().outstanding());
  // The close that follows a failed open unsubscribes whatever the open reached, which the
  // library counts as a request about nothing; that is all it may count.
  SIM_COUNTERS c;
  Sim().ReadCounters(c);
  EXPECT_EQ(1u, c.bad_requests);
  EXPECT_EQ(0u, c.bad_frees + c.double_frees + c.closed_link_calls);
  Sim().reset();
}

}  // namespace
}  // namespace phonetest
