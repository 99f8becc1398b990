// Every allocation the call-control handlers make, failed on purpose, as a client and the
// message library meet it: the code each one answers, what still reaches the phone and
// what the client is told, and nothing left behind (the fixture's clean end).
#include <windows.h>
#include <oleauto.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "call_control_client.h"
#include "failing_allocations.h"
#include "wait.h"

namespace phonetest {
namespace {

constexpr uint32_t kDxifCreate = 0x401, kKelCreate = 0x101, kKelStatus = 0x104;
constexpr char kDxifCallWithNumber[] = "id=2 type=1 state=3 number=+4940555";
constexpr char kKelCallWithNumber[] = "id=2 type=3 state=3 number=+35850123";

class CallControlAllocationTest : public CallControlClientTest {
 protected:
  // Opens `phone` with `sink_` registered, the journal cleared.
  void OpenWithSink(const wchar_t* phone) {
    OpenPhone(phone);
    Register(sink_);
  }
  const char* Serial() const { return serial_; }

  // Raises one incoming call on the open phone and waits until it was handled; the
  // library's answer to the message.
  uint32_t IncomingCall() {
    uint32_t callId = 0;
    EXPECT_EQ(SIM_OK, Sim().event_incoming_call(serial_, "+4917011223", 1, &callId));
    EXPECT_EQ(SIM_OK, Sim().wait_idle(5000));
    return LastResultOf("MessageArrived");
  }
  uint32_t LinkNotice() {
    EXPECT_EQ(SIM_OK, Sim().event_link_notice(serial_));
    EXPECT_EQ(SIM_OK, Sim().wait_idle(5000));
    return LastResultOf("LinkNotice");
  }
  static uint32_t LastResultOf(const char* method) {
    const auto deliveries = DeliveriesTo(method);
    return deliveries.empty() ? 0xDEADu : deliveries.back().result;
  }

  // From now on, what the client hears is counted by HeardBeforeANotice.
  void MarkTranscript() { mark_ = transcript_.Now().size(); }
  // What the client heard since the mark up to a link notice raised now (the notice itself
  // proves that everything before it was handled), without the notice.
  std::vector<Heard> HeardBeforeANotice() {
    const size_t before = mark_;
    EXPECT_EQ(SIM_OK, Sim().event_link_notice(serial_));
    std::vector<Heard> all;
    for (size_t n = before + 1;; ++n) {
      all = transcript_.Await(n);
      if (all.size() < n) {
        ADD_FAILURE() << "the link notice never arrived";
        return {};
      }
      if (all.back().link) break;
    }
    return std::vector<Heard>(all.begin() + before, all.end() - 1);
  }

  FailingAllocationsOfTest failing_;
  RecordingSink sink_{transcript_};
  const char* serial_ = nullptr;
  size_t mark_ = 0;
};

class CallControlAllocationTable : public CallControlAllocationTest {
 protected:
  void RunSite(const AllocationSite& site) {
    SCOPED_TRACE(site.name);
    serial_ = site.phone == kDxifPhone ? kDxifSerial : kZ7Serial;
    OpenWithSink(site.phone);
    MarkTranscript();
    ExpectSiteAnswers(*failing_, site);
    for (ICallControlNotify* sink : registered_) CCAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, sink);
    registered_.clear();
    EXPECT_EQ(RC_OK, CCAPI_CloseHandle(handle_));
    handle_ = nullptr;
    ExpectCleanEnd();
  }

  uint32_t CreateCall() {
    CCAPI_NUMBER_INFO number = {};
    number.size = sizeof number;
    number.numberKind = 1;
    number.numberType = 1;
    number.number = const_cast<wchar_t*>(L"+4930555");
    callId_ = 0xA5;
    status_ = 0xA5A5A5A5;
    return CCAPI_CreateCall(handle_, 0, 1, &number, &callId_, &status_);
  }
  uint32_t GetCallStatus(const char* call) {
    EXPECT_EQ(SIM_OK, Sim().phone_set(serial_, "call", call));
    info_ = CCAPI_CALL_INFO{sizeof info_};
    info_.callId = 2;
    return CCAPI_GetCallStatus(handle_, 0, &info_, &status_);
  }
  void ExpectOutputsUntouched() {
    EXPECT_EQ(0xA5, callId_);
    EXPECT_EQ(0xA5A5A5A5u, status_);
  }
  void ExpectNothingHeard() { EXPECT_TRUE(HeardBeforeANotice().empty()); }

  uint8_t callId_ = 0;
  uint32_t status_ = 0;
  CCAPI_CALL_INFO info_ = {};
  RecordingSink late_{transcript_, "late"};
};

TEST_F(CallControlAllocationTable, EachSiteAnswersWithItsCode) {
  const AllocationSite sites[] = {
      {"DXIF CreateCall: the number block", kDxifPhone, Allocation::kHeapBlock, {16, kThisThread}, 1,
       [this] { return CreateCall(); }, RC_UNEXPECTED_EXCEPTION,
       [this] {
         EXPECT_TRUE(SendsOf(kDxifCreate).empty()) << "nothing is sent";
         ExpectOutputsUntouched();
       }},
      {"DXIF GetCallStatus: the number entry", kDxifPhone, Allocation::kHeapBlock, {24, kThisThread}, 1,
       [this] { return GetCallStatus(kDxifCallWithNumber); }, RC_UNEXPECTED_EXCEPTION,
       [this] {
         EXPECT_EQ(nullptr, info_.numbers);
         EXPECT_EQ(0, info_.numberCount);
         EXPECT_EQ(1u, CallsOf("DXIFAPI_FreeMessage").size()) << "the reply is released";
       }},
      {"DXIF incoming call: the notification record", kDxifPhone, Allocation::kObject, {24}, 1,
       [this] { return IncomingCall(); }, RC_NO_MEMORY, [this] { ExpectNothingHeard(); }},
      {"DXIF incoming call: its call information", kDxifPhone, Allocation::kHeapBlock, {24}, 1,
       [this] { return IncomingCall(); }, RC_OK,
       [this] {
         const std::vector<Heard> heard = HeardBeforeANotice();
         ASSERT_EQ(1u, heard.size()) << "delivered without call information";
         EXPECT_EQ(uint32_t{CC_NTF_CALL_STATUS}, heard[0].kind);
         EXPECT_FALSE(heard[0].hasInfo);
       }},
      {"DXIF incoming call: its numbers", kDxifPhone, Allocation::kHeapBlock, {24}, 2,
       [this] { return IncomingCall(); }, RC_UNEXPECTED_EXCEPTION, [this] { ExpectNothingHeard(); }},
      {"DXIF link notice: the record", kDxifPhone, Allocation::kObject, {24}, 1, [this] { return LinkNotice(); },
       RC_OK, [this] { ExpectNothingHeard(); }},
      {"Kel CreateCall: the block descriptors", kZ7Phone, Allocation::kHeapBlock, {32, kThisThread}, 1,
       [this] { return CreateCall(); }, RC_UNEXPECTED_EXCEPTION,
       [this] {
         EXPECT_TRUE(CallsOf("KelSendMessage", kKelCreate).empty()) << "nothing is sent";
         ExpectOutputsUntouched();
       }},
      {"Kel GetCallStatus: the numbers array", kZ7Phone, Allocation::kHeapBlock, {24, kThisThread}, 1,
       [this] { return GetCallStatus(kKelCallWithNumber); }, RC_OK,
       [this] {
         EXPECT_EQ(nullptr, info_.numbers);
         EXPECT_EQ(1, info_.numberCount) << "the count of the numbers that found no room stays";
         // The phone answers the first request (selector 2) without numbers, so the second
         // (selector 1) is asked as always; its numbers find no room, and no third follows.
         EXPECT_EQ(2u, CallsOf("KelSendMessage", kKelStatus).size());
         EXPECT_EQ(RC_OK, CCAPI_FreeCallInfoStruct(&info_));
       }},
      {"Kel incoming call: the notification record", kZ7Phone, Allocation::kObject, {24}, 1,
       [this] { return IncomingCall(); }, RC_UNEXPECTED_EXCEPTION, [this] { ExpectNothingHeard(); }},
      {"Kel incoming call: its call information", kZ7Phone, Allocation::kHeapBlock, {24}, 1,
       [this] { return IncomingCall(); }, RC_UNEXPECTED_EXCEPTION, [this] { ExpectNothingHeard(); }},
      {"Kel incoming call: its numbers", kZ7Phone, Allocation::kHeapBlock, {24}, 2,
       [this] { return IncomingCall(); }, RC_OK,
       [this] {
         const std::vector<Heard> heard = HeardBeforeANotice();
         ASSERT_EQ(1u, heard.size());
         ASSERT_TRUE(heard[0].hasInfo);
         EXPECT_FALSE(heard[0].info.numbersPresent);
         EXPECT_EQ(1, heard[0].info.numberCount);
       }},
      {"Kel link notice: the record", kZ7Phone, Allocation::kObject, {24}, 1, [this] { return LinkNotice(); }, RC_OK,
       [this] { ExpectNothingHeard(); }},
      {"registration: the interface set's entry", kDxifPhone, Allocation::kObject, {0, kThisThread}, 1,
       [this] { return CCAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &late_); }, RC_UNEXPECTED_EXCEPTION,
       [this] {
         HeardBeforeANotice();
         for (const Heard& h : transcript_.Now()) EXPECT_NE("late", h.sink) << "an interface that is not registered";
       }},
  };
  for (const AllocationSite& site : sites) RunSite(site);
}

// A block of a Kel call creation whose data cannot be allocated goes out without data, and
// the phone judges it (the simulated one refuses such a record, and counts it as a bad
// request, which is why this fixture does not count misuse); everything is released.
class KelCreateWithoutBlockData : public SimPhoneFixture {
 protected:
  KelCreateWithoutBlockData() : SimPhoneFixture({kTestWorld, kPointRegistryAtSimulator, true, false}) {}
};

TEST_F(KelCreateWithoutBlockData, TheRequestGoesOutAndThePhoneJudgesIt) {
  FailingAllocations& failing = FailingAllocations::OfLibrary();
  ASSERT_TRUE(failing.Installed());
  ASSERT_EQ(RC_OK, CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr));
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE handle = nullptr;
  ASSERT_EQ(RC_OK, CCAPI_OpenHandle(kZ7Phone, &media, 0, &handle));
  const struct {
    const char* name;
    size_t bytes;
  } blocks[] = {{"the call block's data", 8}, {"the number block's data", 16}};
  for (const auto& block : blocks) {
    SCOPED_TRACE(block.name);
    Sim().journal_clear();
    CCAPI_NUMBER_INFO number = {};
    number.size = sizeof number;
    number.numberKind = 1;
    number.numberType = 1;
    number.number = const_cast<wchar_t*>(L"+4930555");
    uint8_t callId = 0xA5;
    uint32_t status = 0xA5A5A5A5;
    failing.FailNth(Allocation::kHeapBlock, 1, {block.bytes, kThisThread});
    EXPECT_EQ(SIM_E_BAD_RECORD, CCAPI_CreateCall(handle, 0, 1, &number, &callId, &status));
    EXPECT_EQ(1, failing.Failed());
    failing.Clear();
    EXPECT_EQ(1u, CallsOf("KelSendMessage", kKelCreate).size()) << "sent without the block's data";
    EXPECT_EQ(1u, CallsOf("KelFreeMessage", kKelCreate).size()) << "and released";
    EXPECT_EQ(0xA5, callId);
  }
  EXPECT_EQ(RC_OK, CCAPI_CloseHandle(handle));
  EXPECT_EQ(RC_OK, CCAPI_Terminate(nullptr));
}

// A queue that cannot grow refuses the record with 0x80100010 (the library's callback hears
// it); every record the callback answered 0 for is delivered once, no other.
TEST_F(CallControlAllocationTest, ARecordTheQueueCannotTakeIsRefusedAndNoOtherIsLost) {
  serial_ = kDxifSerial;
  OpenWithSink(kDxifPhone);
  // The worker is held inside the first notice, so the queue fills up behind it.
  HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> first{true};
  sink_.then = [&] {
    if (first.exchange(false)) ::WaitForSingleObject(release, 10000);
  };
  // The queue's storage grows in blocks of 512 bytes (64 records).
  failing_->FailEvery(Allocation::kObject, {512});
  constexpr int kNotices = 200;
  for (int i = 0; i < kNotices; ++i) ASSERT_EQ(SIM_OK, Sim().event_link_notice(kDxifSerial));
  ASSERT_EQ(SIM_OK, Sim().wait_idle(5000));
  failing_->Clear();
  ::SetEvent(release);
  int accepted = 0, refused = 0;
  for (const SIM_JOURNAL_ENTRY& delivery : DeliveriesTo("LinkNotice")) {
    if (delivery.result == RC_OK) ++accepted;
    else if (delivery.result == RC_UNEXPECTED_EXCEPTION) ++refused;
    else ADD_FAILURE() << std::hex << "answered 0x" << delivery.result;
  }
  EXPECT_EQ(kNotices, accepted + refused);
  EXPECT_GT(refused, 0) << "the queue never needed to grow";
  // A call after the notices: once it is heard, every notice queued before it has been.
  uint32_t callId = 0;
  ASSERT_EQ(SIM_OK, Sim().event_incoming_call(kDxifSerial, "+4917011223", 1, &callId));
  std::vector<Heard> heard;
  for (size_t n = 1; n <= static_cast<size_t>(kNotices) + 1; ++n) {
    heard = transcript_.Await(n);
    if (heard.size() < n || !heard.back().link) break;
  }
  sink_.then = nullptr;
  ASSERT_FALSE(heard.empty());
  EXPECT_FALSE(heard.back().link) << "the call was never heard";
  EXPECT_EQ(static_cast<size_t>(accepted) + 1, heard.size()) << "every accepted notice heard once, then the call";
  ::CloseHandle(release);
}

// A delivery notes each call it makes as in progress (an unregistration waits for such a
// call); when the first note cannot be made, that record reaches no interface and is
// released, and the next one reaches every interface.
TEST_F(CallControlAllocationTest, ADeliveryThatCannotNoteItsCallReachesNone) {
  serial_ = kDxifSerial;
  OpenPhone(kDxifPhone);
  std::vector<std::unique_ptr<RecordingSink>> sinks;
  for (int i = 0; i < 2; ++i) {
    sinks.push_back(std::make_unique<RecordingSink>(transcript_, "sink " + std::to_string(i)));
    Register(*sinks.back());
  }
  // The note of a call: an interface's address and a thread's identifier.
  failing_->FailNth(Allocation::kObject, 1, {2 * sizeof(void*)});
  EXPECT_EQ(RC_OK, LinkNotice());
  EXPECT_TRUE(WaitUntil([&] { return failing_->Failed() == 1; })) << "the delivery never noted its call";
  failing_->Clear();
  EXPECT_EQ(RC_OK, LinkNotice());
  const std::vector<Heard> heard = transcript_.Await(2);
  EXPECT_EQ(2u, heard.size()) << "only the second notice, by each interface once";
  for (auto& sink : sinks) CCAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, sink.get());
  registered_.clear();
}

}  // namespace
}  // namespace phonetest
