// The request events' security as Wine can show it: the access list the library creates
// them with; events that a squatter created first (owned by someone else, or by no one,
// or that no one may wait for), which the watcher refuses and says so by not running; and
// events the watcher may only wait for (as a client that is not elevated on Windows), on
// which it takes each signal as one request and waits for the signaller to reset it.
// What only Windows enforces (who may signal) is written in binding/request_events.h.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "binding/entry_points.h"
#include "binding/request_events.h"
#include "binding/request_watcher.h"
#include "binding/service_requests.h"
#include "binding_session.h"

namespace phoneapi::testing {
namespace {

using UniqueLocal = UniqueAny<HLOCAL, HLOCAL, ::LocalFree>;

// Creates the event `name` before any watcher does, with the access list `sddl` (null:
// the default security, which under Wine is none at all), keeping every right.
UniqueHandle CreateFirst(const char* name, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (sddl != nullptr) {
    EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
  }
  UniqueLocal owner(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  UniqueHandle event(::CreateEventExA(&attributes, name, CREATE_EVENT_MANUAL_RESET, EVENT_ALL_ACCESS));
  EXPECT_TRUE(event) << name << ": error " << ::GetLastError();
  EXPECT_NE(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << name << " existed already";
  return event;
}

// The access list of event `name` as SDDL.
std::wstring AccessListOf(const char* name) {
  UniqueHandle event(::OpenEventA(READ_CONTROL, FALSE, name));
  if (!event) return L"<cannot open>";
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(event.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
    return L"<cannot read>";
  }
  UniqueLocal owner(descriptor);
  LPWSTR text = nullptr;
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, nullptr)) {
    return L"<cannot convert>";
  }
  UniqueLocal textOwner(text);
  return text;
}

class RequestEventsTest : public SimSession {};

TEST_F(RequestEventsTest, TheWatcherCreatesTheEventsWithTheirAccessList) {
  ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
  ASSERT_TRUE(DxifBinding().HasWatcher());
  for (const char* name : {kUnloadRequestEventName, kReloadRequestEventName}) {
    // All rights for the system and the administrators; waiting and reading for everyone.
    EXPECT_EQ(AccessListOf(name), L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x120000;;;WD)") << name;
  }
  EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
}

// A squatter's events: the watcher does not run, and the binding says it has none; the
// library works without it, and the squatter's signal unloads nothing.
TEST_F(RequestEventsTest, TheWatcherRefusesEventsASquatterCreatedFirst) {
  LoadWorld("[phone 3501]\nplatform = 0x2000020\nconnection = media=4\n");
  const struct {
    const char* name;
    const wchar_t* sddl;
  } squatters[] = {
      {"owned by another user, anyone may signal", L"O:S-1-5-21-1-2-3-4242D:(A;;GA;;;WD)"},
      {"owned by no one (default security)", nullptr},
      {"another user's, that no one may wait for", L"O:S-1-5-21-1-2-3-4242D:P(A;;0x2;;;WD)"},  // signal only
  };
  for (const auto& squatter : squatters) {
    SCOPED_TRACE(squatter.name);
    UniqueHandle unload = CreateFirst(kUnloadRequestEventName, squatter.sddl);
    UniqueHandle reload = CreateFirst(kReloadRequestEventName, squatter.sddl);
    ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
    EXPECT_FALSE(DxifBinding().HasWatcher());
    EXPECT_FALSE(ProcessRequestWatcher().IsRunning());
    ASSERT_TRUE(::SetEvent(unload.get()));
    DxifMessageHeader record{sizeof(record), 0x0B01};
    // The library is still there: the call reaches it (which refuses the null link).
    EXPECT_NE(dxif::DXIFAPI_SendMessage(nullptr, &record, 0), RC_SERVICE_NOT_LOADED);
    EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
  }
  // With the squatters gone, the watcher runs again.
  ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
  EXPECT_TRUE(DxifBinding().HasWatcher());
  EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
}

// Events whose access list lets the watcher wait but not reset (created first by the test,
// which keeps every right as their creator; their owner is this process's, so trusted).
TEST_F(RequestEventsTest, AWatcherThatMayOnlyWaitTakesEachSignalAsOneRequest) {
  UniqueHandle unload = CreateFirst(kUnloadRequestEventName, L"D:P(A;;0x120000;;;WD)");
  UniqueHandle reload = CreateFirst(kReloadRequestEventName, L"D:P(A;;0x120000;;;WD)");
  ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
  ASSERT_TRUE(DxifBinding().HasWatcher());

  ASSERT_TRUE(::SetEvent(unload.get()));
  ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF] == 1; }));
  EXPECT_EQ(::WaitForSingleObject(unload.get(), 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "the watcher may not reset it";
  // The unload request stays set; a watcher that took the set state for new requests would
  // never get past it to the reload request.
  ASSERT_TRUE(::SetEvent(reload.get()));
  ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).initialize_calls[SIM_LIB_DXIF] == 2; }));
  EXPECT_EQ(ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF], 1u);

  // The signaller resets both and keeps them reset for the gap the watchers look in; the
  // next signal is a new request.
  ASSERT_TRUE(::ResetEvent(unload.get()));
  ASSERT_TRUE(::ResetEvent(reload.get()));
  ::Sleep(kRequestGapMs);
  ASSERT_TRUE(::SetEvent(unload.get()));
  ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF] == 2; }));
  EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
}

}  // namespace
}  // namespace phoneapi::testing
