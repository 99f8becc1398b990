#pragma once
// The test bed of the shared phone: the phone service running with a world of two phones
// (a DXIF phone and a Z7 phone, each with a small event log and no scenario), this test
// process one of its programs (it never resets its simulator: that would give it phones
// of its own), phonectl and helper programs the others.
//
// Typical usage:
//   TEST_F(SharedPhoneTest, X) {
//     CallControlHandle phone(kDxif);            // opened and listening
//     ChildRun dial = RunPhonectl(L"dial --serial 990026000000001 +4930555123");
//     auto heard = phone.transcript.Await(1);    // the other program's call, announced
//   }
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "../callcontrol/call_control_client.h"
#include "../phonectl/phonectl_run.h"
#include "phone_service.h"
#include "phoneapi.h"
#include "recorded.h"
#include "sim_fixture.h"
#include "wait.h"

namespace phonetest {

inline constexpr char kDxif[] = "990026000000001";
inline constexpr char kZ7[] = "990026000000002";
inline constexpr wchar_t kDxifW[] = L"990026000000001";
inline constexpr wchar_t kZ7W[] = L"990026000000002";

inline constexpr char kSharedWorld[] =
    "[phone 990026000000001]\n"
    "platform = 0x2000020\n"
    "connection = media=4 value1=1 value2=0 text1=\"USB cable\" text2=COM3\n"
    "di.text1 = Ferrel F2\n"
    "di.address = 02:4F:10:33:8A:C1\n"
    "di.text3 = F2B004 build 77\n"
    "di.text4 = 990026000000001\n"
    "di.platform = 2,0,9\n"
    "battery = 64,0\n"
    "network = 3\n"
    "operator = 901,70,0,Brightwave\n"
    "log.batch = 2\n"
    "log = id=10 category=1 kind=1 value=12 text1=\"+4930111\" text2=Ilse time=2026-11-01T08:00:00\n"
    "log = id=11 category=1 kind=2 value=30 text1=\"+4930222\" text2=Jonas time=2026-11-02T09:00:00\n"
    "log = id=12 category=2 kind=1 value=5 text1=\"+4930333\" text2=Mara time=2026-11-03T10:00:00\n"
    "[phone 990026000000002]\n"
    "platform = 0x1000001\n"
    "connection = media=2 value1=1 value2=0 text1=\"serial cable\" text2=COM1\n"
    "kellog = folder=1 id=1 text1=\"+35840111\" time=2026-10-01T08:00:00 value=7\n"
    "kellog = folder=2 id=2 text1=\"+35840222\" time=2026-10-02T08:00:00 value=8\n";

// The identifier a phonectl run reports in its JSON ("call_id":N), 0 when none.
inline uint32_t JsonNumber(const std::string& json, const std::string& key) {
  std::smatch match;
  if (!std::regex_search(json, match, std::regex("\"" + key + "\":([0-9]+)"))) return 0;
  return static_cast<uint32_t>(std::stoul(match[1]));
}

inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// phonectl with the arguments (ASCII), as a second program.
inline ChildRun Phonectl(const std::string& arguments) { return RunPhonectl(Wide(arguments)); }

// Everything an event-log interface heard.
struct HeardLog {
  bool link = false;
  uint32_t change = 0, entryId = 0;
};
using LogTranscript = Recorded<HeardLog>;
class LogSink : public IELogNotify {
 public:
  explicit LogSink(LogTranscript& transcript) : transcript_(transcript) {}
  uint32_t OnLogNotify(uint32_t, ELOG_CHANGE_INFO* change) override {
    transcript_.Add({false, change ? change->change : 0, change ? change->entryId : 0});
    return 0;
  }
  uint32_t OnLinkNotify() override {
    transcript_.Add({true, 0, 0});
    return 0;
  }

 private:
  LogTranscript& transcript_;
};

// A call-control handle of this program on a phone, listening to its notifications.
class CallControlHandle {
 public:
  explicit CallControlHandle(const wchar_t* serial) {
    initialized = CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr) == RC_OK;
    uint32_t media = PHONEAPI_MEDIA_ANY;
    opened = CCAPI_OpenHandle(serial, &media, 0, &handle);
    if (opened == RC_OK) registered = CCAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, &sink) == RC_OK;
  }
  ~CallControlHandle() {
    if (registered) CCAPI_RegisterNotifyIF(handle, NOTIFY_UNREGISTER, &sink);
    if (opened == RC_OK) CCAPI_CloseHandle(handle);
    if (initialized) CCAPI_Terminate(nullptr);
  }
  CallControlHandle(const CallControlHandle&) = delete;
  CallControlHandle& operator=(const CallControlHandle&) = delete;

  bool ready() const { return registered; }
  // Places a call to `number` (number type 1).
  uint32_t Dial(const wchar_t* number, uint8_t* id, uint32_t* status = nullptr) {
    CCAPI_NUMBER_INFO info = {};
    info.size = sizeof info;
    info.numberKind = 1;
    info.number = const_cast<wchar_t*>(number);
    info.numberType = 1;
    uint32_t ignored = 0;
    return CCAPI_CreateCall(handle, 0, 0, &info, id, status ? status : &ignored);
  }
  // The status of call `id` as this program reads it: its state, or 0xFF when the result
  // is not RC_OK (the result then in *result).
  uint8_t StateOf(uint8_t id, uint32_t* result = nullptr) {
    CCAPI_CALL_INFO info = {};
    info.size = sizeof info;
    info.callId = id;
    uint32_t status = 0;
    const uint32_t rc = CCAPI_GetCallStatus(handle, 0, &info, &status);
    if (result) *result = rc;
    const uint8_t state = rc == RC_OK && info.callId == id ? info.callState : 0xFF;
    CCAPI_FreeCallInfoStruct(&info);
    return state;
  }

  Transcript transcript;
  RecordingSink sink{transcript};
  PHONEAPI_HANDLE handle = nullptr;
  bool initialized = false;
  uint32_t opened = 0;
  bool registered = false;
};

// An event-log handle of this program on a phone, listening to its notices.
class EventLogHandle {
 public:
  explicit EventLogHandle(const wchar_t* serial) {
    initialized = ELOGAPI_Initialize(ELOGAPI_INTERFACE_VERSION, nullptr) == RC_OK;
    uint32_t media = PHONEAPI_MEDIA_ANY;
    opened = ELOGAPI_OpenHandle(serial, &media, 0, &handle);
    if (opened == RC_OK) registered = ELOGAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, &sink) == RC_OK;
  }
  ~EventLogHandle() {
    if (registered) ELOGAPI_RegisterNotifyIF(handle, NOTIFY_UNREGISTER, &sink);
    if (opened == RC_OK) ELOGAPI_CloseHandle(handle);
    if (initialized) ELOGAPI_Terminate(nullptr);
  }
  EventLogHandle(const EventLogHandle&) = delete;
  EventLogHandle& operator=(const EventLogHandle&) = delete;

  bool ready() const { return registered; }
  // The entry identifiers of a whole read, in the order read; *end the code that ended it.
  std::vector<uint32_t> ReadAll(uint32_t* end) {
    std::vector<uint32_t> ids;
    PHONEAPI_HANDLE read = nullptr;
    *end = ELOGAPI_ReadBegin(handle, 0, &read);
    if (*end != RC_OK) return ids;
    for (;;) {
      ELOG_ITEM item = {};
      item.size = sizeof item;
      *end = ELOGAPI_ReadNext(handle, 0, &item);
      if (*end != RC_OK) break;
      ids.push_back(item.entryId);
      ELOGAPI_FreeLogItem(&item);
    }
    ELOGAPI_ReadEnd(handle);
    return ids;
  }

  LogTranscript transcript;
  LogSink sink{transcript};
  PHONEAPI_HANDLE handle = nullptr;
  bool initialized = false;
  uint32_t opened = 0;
  bool registered = false;
};

class SharedPhoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Sim()) << Sim().error();
    ASSERT_EQ(SIM_OK, Sim().install_registry(nullptr));
    service_ = std::make_unique<PhoneServiceForTest>(Sim(), kSharedWorld);
    ASSERT_TRUE(service_->running()) << service_->error();
    ASSERT_EQ(SIM_MODE_SHARED, Sim().mode());
  }
  void TearDown() override { service_.reset(); }

  std::unique_ptr<PhoneServiceForTest> service_;
};

}  // namespace phonetest
