// The rights the library asks for on the system-wide request events, watched through its
// own imports (OpenEventA, CreateEventExA and CreateEventA pointed at recorders): a
// watcher asks to wait, to read the access list and to reset, never for all access, and
// creates an event only with the access list (never with the default security that
// CreateEventA gives). Which rights it is granted only Windows decides
// (binding/request_events.h).
#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "import_redirect.h"
#include "simulated_phone_test.h"

namespace phonetest {
namespace {

constexpr DWORD kWatcherRights = SYNCHRONIZE | READ_CONTROL | EVENT_MODIFY_STATE;

// One open or creation of a named event by the library.
struct EventRequest {
  std::string how;   // "OpenEventA", "CreateEventExA", "CreateEventA"
  std::string name;
  DWORD rights;      // asked for; CreateEventA asks for all access
  bool attributes;   // security attributes were given
};

class EventRecorder {
 public:
  static EventRecorder& OfLibrary() {
    static EventRecorder recorder;
    return recorder;
  }
  bool Installed() const { return installed_; }
  // The requests for named events since the last call.
  std::vector<EventRequest> Take() {
    std::lock_guard<std::mutex> guard(lock_);
    return std::move(requests_);
  }

 private:
  EventRecorder() {
    HMODULE library = ::GetModuleHandleW(L"PhoneAPI64.dll");
    installed_ = RedirectImport(library, "KERNEL32.dll", "OpenEventA", &OpenStandIn, openEvent_) &&
                 RedirectImport(library, "KERNEL32.dll", "CreateEventExA", &CreateExStandIn, createEventEx_);
    // Imported for unnamed events too; watched when it is.
    RedirectImport(library, "KERNEL32.dll", "CreateEventA", &CreateStandIn, createEvent_);
  }
  void Record(EventRequest request) {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(std::move(request));
  }
  static HANDLE WINAPI OpenStandIn(DWORD rights, BOOL inherit, LPCSTR name) {
    if (name != nullptr) OfLibrary().Record({"OpenEventA", name, rights, false});
    return openEvent_(rights, inherit, name);
  }
  static HANDLE WINAPI CreateExStandIn(LPSECURITY_ATTRIBUTES attributes, LPCSTR name, DWORD flags, DWORD rights) {
    if (name != nullptr) OfLibrary().Record({"CreateEventExA", name, rights, attributes != nullptr});
    return createEventEx_(attributes, name, flags, rights);
  }
  static HANDLE WINAPI CreateStandIn(LPSECURITY_ATTRIBUTES attributes, BOOL manual, BOOL initial, LPCSTR name) {
    if (name != nullptr) OfLibrary().Record({"CreateEventA", name, EVENT_ALL_ACCESS, attributes != nullptr});
    return createEvent_(attributes, manual, initial, name);
  }

  static inline decltype(&::OpenEventA) openEvent_ = nullptr;
  static inline decltype(&::CreateEventExA) createEventEx_ = nullptr;
  static inline decltype(&::CreateEventA) createEvent_ = nullptr;
  bool installed_ = false;
  std::mutex lock_;
  std::vector<EventRequest> requests_;
};

class RequestEventRightsTest : public SimulatedPhoneTest {};

TEST_F(RequestEventRightsTest, TheWatcherAsksToWaitReadAndResetOnly) {
  EventRecorder& recorder = EventRecorder::OfLibrary();
  ASSERT_TRUE(recorder.Installed());
  recorder.Take();
  ASSERT_EQ(RC_OK, DIAPI_Initialize(DIAPI_INTERFACE_VERSION, nullptr));
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE handle = nullptr;
  ASSERT_EQ(RC_OK, DIAPI_OpenHandle(kDxifPhone, &media, 0, &handle));  // the watcher starts
  ASSERT_EQ(RC_OK, DIAPI_CloseHandle(handle));
  ASSERT_EQ(RC_OK, DIAPI_Terminate(nullptr));

  std::vector<EventRequest> requests = recorder.Take();
  int unload = 0, reload = 0;
  for (const EventRequest& r : requests) {
    SCOPED_TRACE(r.how + " " + r.name);
    if (r.name.find("9D14093C-8B2C-49aa-A328-35C1BDB2BC15") != std::string::npos) ++unload;
    else if (r.name.find("8427ACED-9495-4cb7-A13D-B98012DF6654") != std::string::npos) ++reload;
    else continue;
    EXPECT_EQ(r.rights & ~kWatcherRights, 0u) << std::hex << "asked for 0x" << r.rights;
    EXPECT_NE(r.how, "CreateEventA") << "created with the default security";
    if (r.how == "CreateEventExA") EXPECT_TRUE(r.attributes) << "created without the access list";
  }
  EXPECT_GE(unload, 1);
  EXPECT_GE(reload, 1);
  // The first open of each asks for all the watcher needs, resetting included.
  EXPECT_EQ(requests.front().rights, kWatcherRights) << std::hex << requests.front().rights;
}

}  // namespace
}  // namespace phonetest
