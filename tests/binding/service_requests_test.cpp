// The system-wide unload and reload requests, signalled from a second process while the
// DXIF library is in use. These tests reach every process of the Wine server, so they
// run alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "binding/dxif_link.h"
#include "binding/entry_points.h"
#include "binding/request_watcher.h"
#include "binding/service_requests.h"
#include "phoneapi.h"
#include "binding_session.h"

namespace phoneapi::testing {
namespace {

constexpr char kDxifPhone[] = "[phone 3501]\nplatform = 0x2000020\nconnection = media=4\n";

class ServiceRequestsTest : public SimSession {
 protected:
  // Waits until this process's watchers are in their loop: a watcher resets both request
  // events once when it starts, which would swallow a request signalled just before.
  // A reload request while the library is loaded changes nothing, and its reset shows
  // that the watcher got past its start.
  static void WaitForWatcherReady() {
    UniqueHandle reload;
    ASSERT_TRUE(WaitUntil([&] {
      reload.reset(::OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, kReloadRequestEventName));
      return static_cast<bool>(reload);
    }));
    ASSERT_TRUE(::SetEvent(reload.get()));
    ASSERT_TRUE(WaitUntil([&] { return ::WaitForSingleObject(reload.get(), 0) == WAIT_TIMEOUT; }));
  }

  // How many calls of `entry` the journal holds from `from` on.
  uint32_t JournalCalls(const char* entry, uint32_t from = 0) {
    uint32_t calls = 0;
    for (uint32_t i = from; i < sim_.journal_count(); ++i) {
      SIM_JOURNAL_ENTRY e{};
      e.size = sizeof(e);
      if (sim_.journal_get(i, &e) == SIM_OK && e.kind == SIM_JOURNAL_CALL && std::strcmp(e.entry, entry) == 0) ++calls;
    }
    return calls;
  }
  // The first argument of the last call of `entry`.
  uint64_t LastFirstArgument(const char* entry) {
    uint64_t argument = ~0ull;
    for (uint32_t i = 0; i < sim_.journal_count(); ++i) {
      SIM_JOURNAL_ENTRY e{};
      e.size = sizeof(e);
      if (sim_.journal_get(i, &e) == SIM_OK && std::strcmp(e.entry, entry) == 0) argument = e.args[0];
    }
    return argument;
  }
};

TEST_F(ServiceRequestsTest, UnloadWhileALinkIsOpenThenReloadWithTheStoredVersion) {
  LoadWorld(kDxifPhone);
  ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
  ASSERT_TRUE(DxifBinding().HasWatcher());
  DxifLink link;
  uint32_t media = 4;
  ASSERT_EQ(link.Open(L"3501", &media), RC_OK);
  WaitForWatcherReady();

  SignalFromSecondProcess("unload");
  ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF] == 1; }));
  EXPECT_FALSE(DxifBinding().IsLoaded());
  EXPECT_EQ(DxifBinding().ReferenceCount(), 1u);  // the handler's acquisition still counts
  DxifMessageHeader record{sizeof(record), 0x0B01};
  EXPECT_EQ(link.Send(&record), RC_SERVICE_NOT_LOADED);

  const uint32_t journalAtReload = sim_.journal_count();
  SignalFromSecondProcess("reload");
  ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).initialize_calls[SIM_LIB_DXIF] == 2; }));
  EXPECT_TRUE(DxifBinding().IsLoaded());
  EXPECT_EQ(LastFirstArgument("DXIFAPI_Initialize"), 10u);
  // The library is back, but links opened before the unload are not reopened.
  EXPECT_EQ(JournalCalls("DXIFAPI_OpenHandle", journalAtReload), 0u);

  link.Close();
  EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
  EXPECT_EQ(ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF], 2u);
}

TEST_F(ServiceRequestsTest, UnloadWaitsForACallInsideTheLibraryAndRefusesNewCalls) {
  LoadWorld(kDxifPhone);
  ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
  DxifLink link;
  uint32_t media = 4;
  ASSERT_EQ(link.Open(L"3501", &media), RC_OK);
  // The link's close will be held inside the library until the test lets it go.
  SIM_FAULT block = MakeSimFault(SIM_LIB_DXIF, "DXIFAPI_CloseHandle", SIM_FAULT_BLOCK);
  block.value = 1;  // the gate
  ASSERT_EQ(sim_.fault_add(&block), SIM_OK);

  std::atomic<uint32_t> heldResult{0xFFFFFFFFu};
  std::thread closer([&] { heldResult = link.Close(); });
  ASSERT_EQ(sim_.gate_wait_arrived(1, 5000), SIM_OK);
  WaitForWatcherReady();

  SignalFromSecondProcess("unload");
  // The unload has begun once the module is cleared: a call starting now is refused at
  // once, while the library is neither terminated nor freed under the held call.
  ASSERT_TRUE(WaitUntil([&] { return !DxifBinding().IsLoaded(); }));
  DxifMessageHeader record{sizeof(record), 0x0B01};
  EXPECT_EQ(dxif::DXIFAPI_SendMessage(link.handle(), &record, 0), RC_SERVICE_NOT_LOADED);
  EXPECT_EQ(ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF], 0u);

  ASSERT_EQ(sim_.gate_release(1), SIM_OK);
  closer.join();
  EXPECT_EQ(heldResult.load(), RC_OK);  // the held call finished inside the library
  ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF] == 1; }));
  EXPECT_EQ(ReadCounters(sim_).open_dxif_links, 0u);

  EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
  EXPECT_EQ(ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF], 1u);  // already unloaded: no second Terminate
}

TEST_F(ServiceRequestsTest, AClientsHandleAnswersNotLoadedAfterAnUnloadAndItsOldLinkStaysGoneAfterAReload) {
  LoadWorld("[phone 3501]\nplatform = 0x2000020\nconnection = media=4\nbattery = 82,1\n");
  uint32_t media = 1;
  PHONEAPI_HANDLE handle = nullptr;
  ASSERT_EQ(DIAPI_OpenHandle(L"3501", &media, 0, &handle), RC_OK);
  uint32_t first = 0, second = 0;
  ASSERT_EQ(DIAPI_GetBatteryInfo(handle, 0, &first, &second), RC_OK);
  WaitForWatcherReady();

  SignalFromSecondProcess("unload");
  ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF] == 1; }));
  EXPECT_EQ(DIAPI_GetBatteryInfo(handle, 0, &first, &second), RC_SERVICE_NOT_LOADED);

  SignalFromSecondProcess("reload");
  ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).initialize_calls[SIM_LIB_DXIF] == 2; }));
  // The library is back, but the link it dropped on Terminate is not reopened: the
  // handle's calls reach the library and get its closed-link answer, and CloseHandle
  // reports that while the handle is gone all the same.
  EXPECT_EQ(JournalCalls("DXIFAPI_OpenHandle"), 1u);
  EXPECT_EQ(DIAPI_GetBatteryInfo(handle, 0, &first, &second), SIM_E_CLOSED_LINK);
  EXPECT_EQ(DIAPI_CloseHandle(handle), SIM_E_CLOSED_LINK);
  EXPECT_EQ(DIAPI_CloseHandle(handle), RC_INVALID_HANDLE);
  EXPECT_EQ(ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF], 2u);
}

TEST_F(ServiceRequestsTest, AnAcquisitionAfterAnUnloadLoadsAgainAndTheWatcherStillAnswers) {
  ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
  WaitForWatcherReady();
  SignalFromSecondProcess("unload");
  ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF] == 1; }));
  EXPECT_TRUE(DxifBinding().HasWatcher());  // the watcher stays for the reload request

  ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
  EXPECT_TRUE(DxifBinding().IsLoaded());
  EXPECT_TRUE(DxifBinding().HasWatcher());
  EXPECT_EQ(ReadCounters(sim_).initialize_calls[SIM_LIB_DXIF], 2u);
  EXPECT_EQ(DxifBinding().ReferenceCount(), 2u);
  // The watcher answers requests as before.
  WaitForWatcherReady();
  SignalFromSecondProcess("unload");
  ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF] == 2; }));

  EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
  EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
  EXPECT_FALSE(DxifBinding().HasWatcher());
  EXPECT_EQ(ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF], 2u);
}

// Signals a request event in this process; every watcher of the Wine server sees it.
void SignalHere(const char* eventName) {
  UniqueHandle event(::OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName));
  ASSERT_TRUE(event) << eventName;
  ASSERT_TRUE(::SetEvent(event.get()));
}

TEST_F(ServiceRequestsTest, CallsRacingRepeatedUnloadsAndReloadsNeverReachAFreedLibrary) {
  ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
  WaitForWatcherReady();
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> unexpected{0};
  // Stops and joins the callers on every way out of the test, a failed assertion too.
  struct Callers {
    std::atomic<bool>& stop;
    std::vector<std::thread> threads;
    ~Callers() {
      stop = true;
      for (std::thread& t : threads) t.join();
    }
  } callers{stop, {}};
  for (int i = 0; i < 4; ++i) {
    callers.threads.emplace_back([&] {
      while (!stop) {
        const uint32_t rc = dxif::DXIFAPI_GetAPIVersion();
        // The simulated library answers its version, 10; a refused call answers "not loaded".
        if (rc != RC_SERVICE_NOT_LOADED && rc != 10) ++unexpected;
      }
    });
  }
  constexpr uint32_t kRounds = 20;
  for (uint32_t round = 1; round <= kRounds; ++round) {
    SignalHere(kUnloadRequestEventName);
    ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF] == round; })) << round;
    SignalHere(kReloadRequestEventName);
    ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).initialize_calls[SIM_LIB_DXIF] == round + 1; })) << round;
  }
  stop = true;
  for (std::thread& caller : callers.threads) caller.join();
  callers.threads.clear();
  EXPECT_EQ(unexpected.load(), 0u);
  EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
  SIM_COUNTERS c = ReadCounters(sim_);
  EXPECT_EQ(c.initialize_calls[SIM_LIB_DXIF], kRounds + 1);
  EXPECT_EQ(c.terminate_calls[SIM_LIB_DXIF], kRounds + 1);
}


// A reload request whose Initialize fails (here: the library registered now is a build whose
// Initialize fails) leaves the library unloaded, as a failed first acquisition does: calls
// answer "not loaded" instead of reaching a library that was never initialized. The next
// reload, with a library that initializes, loads it again.
TEST_F(ServiceRequestsTest, AReloadWhoseInitializeFailsLeavesTheLibraryUnloaded) {
  ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
  WaitForWatcherReady();
  SignalHere(kUnloadRequestEventName);
  ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF] == 1; }));
  SetConfigurationString("DXIFAPI", SimFolder() + "init_fails\\TDMY_DXIFAPI.dll");
  SignalHere(kReloadRequestEventName);
  // Carried out once the watcher has reset the request (the failing build does not count
  // its Initialize with the simulator).
  ASSERT_TRUE(WaitUntil([&] {
    UniqueHandle reload(::OpenEventA(SYNCHRONIZE, FALSE, kReloadRequestEventName));
    return reload && ::WaitForSingleObject(reload.get(), 0) == WAIT_TIMEOUT;
  })) << "the reload request was never carried out";
  EXPECT_FALSE(DxifBinding().IsLoaded());
  EXPECT_EQ(dxif::DXIFAPI_GetAPIVersion(), RC_SERVICE_NOT_LOADED);

  SetConfigurationString("DXIFAPI", SimFolder() + "TDMY_DXIFAPI.dll");
  SignalHere(kReloadRequestEventName);
  ASSERT_TRUE(WaitUntil([&] { return DxifBinding().IsLoaded(); }));
  EXPECT_EQ(dxif::DXIFAPI_GetAPIVersion(), 10u);
  EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
  EXPECT_EQ(ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF], 2u);
}

// A platform of the call-control family over its message library.
struct MessageLibraryCase {
  const char* name;
  const wchar_t* serial;
  uint32_t library;          // SIM_LIB_*
  const char* sendEntry;     // the entry point a status request sends through
  ServiceBinding& (*binding)();
};

const MessageLibraryCase kMessageLibraries[] = {
    {"DXIF", L"3501", SIM_LIB_DXIF, "DXIFAPI_SendMessage", &DxifBinding},
    {"Z7", L"7701", SIM_LIB_KEL, "KelSendMessage", &KelBinding},
};

constexpr char kTwoPhones[] =
    "[phone 3501]\nplatform = 0x2000020\nconnection = media=4\n"
    "[phone 7701]\nplatform = 0x1000001\nconnection = media=2\n";

// What the message library holds for the handles: links, callback interfaces and
// subscriptions.
uint32_t HeldByTheLibraries(const SIM_COUNTERS& c) {
  return c.open_dxif_links + c.open_kel_connections + c.dxif_interfaces + c.kel_interfaces + c.kel_subscriptions;
}

// An unload request that waits for a request held inside the library on one handle: the
// close of another handle meanwhile reaches the library (its callback is unregistered, its
// link closed) and returns at once, and an open of a third handle is not held by the wait
// either (it finds the library being unloaded). The unload completes once the held request
// returns.
TEST_F(ServiceRequestsTest, ACloseDuringAnUnloadReachesTheLibraryAndNothingWaitsForTheDrain) {
  for (const MessageLibraryCase& c : kMessageLibraries) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(sim_.reset(), SIM_OK);
    LoadWorld(kTwoPhones);
    ServiceBinding& binding = c.binding();
    PHONEAPI_HANDLE held = nullptr, closing = nullptr;
    uint32_t media = PHONEAPI_MEDIA_ANY;
    ASSERT_EQ(CCAPI_OpenHandle(c.serial, &media, 0, &held), RC_OK);
    media = PHONEAPI_MEDIA_ANY;
    ASSERT_EQ(CCAPI_OpenHandle(c.serial, &media, 0, &closing), RC_OK);
    WaitForWatcherReady();
    constexpr uint32_t kGate = 7;
    SIM_FAULT block = MakeSimFault(c.library, c.sendEntry, SIM_FAULT_BLOCK);
    block.value = kGate;
    block.count = 1;
    ASSERT_EQ(sim_.fault_add(&block), SIM_OK);
    std::thread request([&] {
      CCAPI_CALL_INFO info = {sizeof info};
      info.callId = 1;
      uint32_t status = 0;
      if (CCAPI_GetCallStatus(held, 0, &info, &status) == RC_OK) CCAPI_FreeCallInfoStruct(&info);
    });
    ASSERT_EQ(sim_.gate_wait_arrived(kGate, 5000), SIM_OK);

    SignalHere(kUnloadRequestEventName);
    // The unload has begun once the library answers calls no more.
    ASSERT_TRUE(WaitUntil([&] { return !binding.IsLoaded(); }));
    const uint32_t heldBefore = HeldByTheLibraries(ReadCounters(sim_));
    EXPECT_EQ(CCAPI_CloseHandle(closing), RC_OK);
    EXPECT_FALSE(binding.IsLoaded()) << "the close waited for the unload";
    const uint32_t heldAfter = HeldByTheLibraries(ReadCounters(sim_));
    EXPECT_EQ(heldBefore - heldAfter, c.library == SIM_LIB_DXIF ? 2u : 3u)
        << "the close did not reach the library: " << DescribeOutstanding(sim_);
    PHONEAPI_HANDLE opened = nullptr;
    media = PHONEAPI_MEDIA_ANY;
    EXPECT_EQ(CCAPI_OpenHandle(c.serial, &media, 0, &opened), RC_SERVICE_NOT_LOADED);
    EXPECT_FALSE(binding.IsLoaded()) << "the open waited for the unload";
    EXPECT_EQ(ReadCounters(sim_).terminate_calls[c.library], 0u);

    ASSERT_EQ(sim_.gate_release(kGate), SIM_OK);
    request.join();
    ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).terminate_calls[c.library] == 1; }));
    // Unloaded: the held handle's close finds no library, which holds nothing of it any more.
    EXPECT_EQ(CCAPI_CloseHandle(held), RC_SERVICE_NOT_LOADED);
    EXPECT_EQ(binding.ReferenceCount(), 0u);
    EXPECT_EQ(HeldByTheLibraries(ReadCounters(sim_)), 0u) << DescribeOutstanding(sim_);
  }
}

// A close whose library refuses both to unregister the handler's callback and to close its
// link: the library may still call the handler, so the handler outlives the handle; a
// notice the library delivers afterwards reaches live memory. The handler then holds its
// library's binding for the rest of the process.
TEST_F(ServiceRequestsTest, AHandlerWhoseLibraryKeepsItsCallbackIsNeverDestroyed) {
  LoadWorld(kTwoPhones);
  for (const MessageLibraryCase& c : kMessageLibraries) {
    SCOPED_TRACE(c.name);
    PHONEAPI_HANDLE handle = nullptr;
    uint32_t media = PHONEAPI_MEDIA_ANY;
    ASSERT_EQ(CCAPI_OpenHandle(c.serial, &media, 0, &handle), RC_OK);
    const bool dxif = c.library == SIM_LIB_DXIF;
    constexpr uint32_t kRefused = 0x80110099;
    for (const char* entry : {dxif ? "DXIFAPI_RegisterNotificationIF" : "KelRegisterNotificationIF",
                              dxif ? "DXIFAPI_CloseHandle" : "KelCloseConnection"}) {
      SIM_FAULT refuse = MakeSimFault(c.library, entry, SIM_FAULT_FAIL);
      refuse.code = kRefused;
      refuse.count = 1;
      ASSERT_EQ(sim_.fault_add(&refuse), SIM_OK);
    }
    EXPECT_EQ(CCAPI_CloseHandle(handle), kRefused);
    EXPECT_EQ(CCAPI_CloseHandle(handle), RC_INVALID_HANDLE) << "the handle outlived its close";
    const uint32_t before = sim_.journal_count();
    ASSERT_EQ(sim_.event_link_notice(dxif ? "3501" : "7701"), SIM_OK);
    ASSERT_EQ(sim_.wait_idle(5000), SIM_OK);
    uint32_t deliveries = 0;
    for (uint32_t i = before; i < sim_.journal_count(); ++i) {
      SIM_JOURNAL_ENTRY e{};
      e.size = sizeof(e);
      if (sim_.journal_get(i, &e) != SIM_OK || e.kind != SIM_JOURNAL_DELIVERY) continue;
      ++deliveries;
      EXPECT_EQ(e.result, RC_OK) << "the notice reached a destroyed handler";
    }
    EXPECT_EQ(deliveries, 1u);
    EXPECT_EQ(c.binding().ReferenceCount(), 1u) << "the handler kept for its library still holds it";
  }
  // The kept handlers are never destroyed, so their holds are never released: released
  // here in their place, so that the libraries are terminated (which drops the links and
  // interfaces they kept) and the session ends as every test does.
  for (const MessageLibraryCase& c : kMessageLibraries) EXPECT_EQ(c.binding().ReleaseBinding(0), RC_OK);
}

// One watcher thread serves every binding of the process: both message libraries held, a
// single request unloads both, and the thread runs until the last of them is released.
TEST_F(ServiceRequestsTest, OneWatcherServesEveryBindingAndStopsWithTheLastRelease) {
  ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
  ASSERT_EQ(KelBinding().AcquireBinding(10, 0), RC_OK);
  EXPECT_TRUE(DxifBinding().HasWatcher());
  EXPECT_TRUE(KelBinding().HasWatcher());
  EXPECT_TRUE(ProcessRequestWatcher().IsRunning());
  WaitForWatcherReady();

  SignalFromSecondProcess("unload");
  ASSERT_TRUE(WaitUntil([&] {
    SIM_COUNTERS c = ReadCounters(sim_);
    return c.terminate_calls[SIM_LIB_DXIF] == 1 && c.terminate_calls[SIM_LIB_KEL] == 1;
  }));
  EXPECT_FALSE(DxifBinding().IsLoaded());
  EXPECT_FALSE(KelBinding().IsLoaded());

  // The DXIF binding's last release leaves the watcher to the Kel binding.
  EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
  EXPECT_FALSE(DxifBinding().HasWatcher());
  EXPECT_TRUE(ProcessRequestWatcher().IsRunning());
  SignalFromSecondProcess("reload");
  ASSERT_TRUE(WaitUntil([&] { return ReadCounters(sim_).initialize_calls[SIM_LIB_KEL] == 2; }));
  EXPECT_TRUE(KelBinding().IsLoaded());
  EXPECT_FALSE(DxifBinding().IsLoaded());  // released: nothing reloads it
  EXPECT_EQ(ReadCounters(sim_).initialize_calls[SIM_LIB_DXIF], 1u);

  EXPECT_EQ(KelBinding().ReleaseBinding(0), RC_OK);
  EXPECT_FALSE(ProcessRequestWatcher().IsRunning());
}

// The device lookup holds the device-management library for a few milliseconds: with no
// handle open it starts no watcher thread; with one open it joins the running watcher,
// which then answers requests for it too.
TEST_F(ServiceRequestsTest, TheDeviceManagementBindingOnlyJoinsAWatcherThatRuns) {
  ASSERT_EQ(DeviceManagementBinding().AcquireBinding(30, 0), RC_OK);
  EXPECT_FALSE(DeviceManagementBinding().HasWatcher());
  EXPECT_FALSE(ProcessRequestWatcher().IsRunning());
  EXPECT_EQ(DeviceManagementBinding().ReleaseBinding(0), RC_OK);

  ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
  ASSERT_EQ(DeviceManagementBinding().AcquireBinding(30, 0), RC_OK);
  EXPECT_TRUE(DeviceManagementBinding().HasWatcher());
  WaitForWatcherReady();
  SignalFromSecondProcess("unload");
  ASSERT_TRUE(WaitUntil([&] {
    SIM_COUNTERS c = ReadCounters(sim_);
    return c.terminate_calls[SIM_LIB_QEN] == 2 && c.terminate_calls[SIM_LIB_DXIF] == 1;
  }));
  EXPECT_EQ(DeviceManagementBinding().ReleaseBinding(0), RC_OK);
  EXPECT_TRUE(ProcessRequestWatcher().IsRunning());  // still serving the DXIF binding
  EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
  EXPECT_FALSE(ProcessRequestWatcher().IsRunning());
  EXPECT_EQ(ReadCounters(sim_).terminate_calls[SIM_LIB_QEN], 2u);  // unloaded once per load
}

}  // namespace
}  // namespace phoneapi::testing
