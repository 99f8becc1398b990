// Loading, reference counting and unloading of a service library binding, against the
// simulated DXIF library (and its test variants).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "binding/entry_points.h"
#include "binding_session.h"

namespace phoneapi::testing {
namespace {

class ServiceBindingTest : public SimSession {};

// A call into the library that faults, caught the way the exported-call frame catches it.
// A call whose library code faults: the wrapper ends it with the catch-all code.
bool CallThatFaults() {
  return DxifBinding().CallEntryPoint("DXIFAPI_GetAPIVersion", dxif::DXIFAPI_GetAPIVersion_slot,
                                      [](EntryInvoker) -> uint32_t {
                                        *static_cast<volatile int*>(nullptr) = 0;
                                        return 0;
                                      }) == RC_UNEXPECTED_EXCEPTION;
}

TEST_F(ServiceBindingTest, TwoAcquisitionsInitializeOnceAndTheLastReleaseUnloads) {
  ServiceBinding& dxif = DxifBinding();
  ASSERT_EQ(dxif.AcquireBinding(10, 0), RC_OK);
  ASSERT_EQ(dxif.AcquireBinding(10, 0), RC_OK);
  EXPECT_EQ(ReadCounters(sim_).initialize_calls[SIM_LIB_DXIF], 1u);
  EXPECT_EQ(dxif.ReferenceCount(), 2u);

  EXPECT_EQ(dxif.ReleaseBinding(0), RC_OK);
  EXPECT_TRUE(dxif.IsLoaded());
  EXPECT_EQ(ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF], 0u);

  EXPECT_EQ(dxif.ReleaseBinding(0), RC_OK);
  EXPECT_FALSE(dxif.IsLoaded());
  EXPECT_FALSE(dxif.HasWatcher());
  SIM_COUNTERS c = ReadCounters(sim_);
  EXPECT_EQ(c.terminate_calls[SIM_LIB_DXIF], 1u);
  EXPECT_EQ(c.initialized[SIM_LIB_DXIF], 0u);
  // The module is gone: wrappers answer "not loaded" and a further release is refused.
  EXPECT_EQ(dxif::DXIFAPI_GetAPIVersion(), RC_SERVICE_NOT_LOADED);
  EXPECT_EQ(dxif.ReleaseBinding(0), RC_SERVICE_NOT_LOADED);
}

TEST_F(ServiceBindingTest, DefaultFileNameStandsInForAMissingOrBrokenRegistration) {
  struct Case {
    const char* name;
    const char* registered;  // null: the value is missing
  } cases[] = {{"value missing", nullptr}, {"value names a missing file", "C:\\nowhere\\TDMY_DXIFAPI.dll"}};
  // The default name is looked for in the application's safe folders only (never the
  // current folder or PATH): the simulator's folder is added to them, as an application
  // that keeps its libraries in a folder of its own adds it.
  const std::string folder = SimFolder();
  DLL_DIRECTORY_COOKIE added = ::AddDllDirectory(std::wstring(folder.begin(), folder.end()).c_str());
  ASSERT_NE(added, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.registered) SetConfigurationString("DXIFAPI", c.registered);
    else DeleteConfigurationValue("DXIFAPI");
    const uint32_t initializedBefore = ReadCounters(sim_).initialize_calls[SIM_LIB_DXIF];
    EXPECT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
    EXPECT_TRUE(DxifBinding().IsLoaded());
    EXPECT_EQ(ReadCounters(sim_).initialize_calls[SIM_LIB_DXIF], initializedBefore + 1);
    EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
  }
  ::RemoveDllDirectory(added);
}

TEST_F(ServiceBindingTest, NeitherFileLoadsGivesLibraryNotFoundAndTheCountStaysBalanced) {
  SetConfigurationString("DXIFAPI", "C:\\nowhere\\TDMY_DXIFAPI.dll");
  EXPECT_EQ(DxifBinding().AcquireBinding(10, 0), RC_LIBRARY_NOT_FOUND);
  EXPECT_EQ(DxifBinding().ReferenceCount(), 1u);  // every caller releases once, whatever it got
  EXPECT_EQ(dxif::DXIFAPI_GetAPIVersion(), RC_SERVICE_NOT_LOADED);
  EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
  EXPECT_EQ(DxifBinding().ReferenceCount(), 0u);
  EXPECT_EQ(ReadCounters(sim_).initialize_calls[SIM_LIB_DXIF], 0u);
}

TEST_F(ServiceBindingTest, BrokenBuildsOfTheLibrary) {
  LoadWorld("[phone 3501]\nplatform = 0x2000020\nconnection = media=4\n");
  struct Case {
    const char* variant;      // subfolder of the simulator's folder
    uint32_t acquired;        // what AcquireBinding answers
    bool loadedAfterAcquire;  // whether the module stays loaded
    uint32_t sendResult;      // a wrapper call afterwards
  } cases[] = {
      {"no_initialize", RC_ENTRY_POINT_MISSING, true, SIM_E_NOT_INITIALIZED},
      {"init_fails", SIM_E_INIT_FAILS, false, RC_SERVICE_NOT_LOADED},
      {"no_sendmessage", RC_OK, true, RC_ENTRY_POINT_MISSING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    SetConfigurationString("DXIFAPI", SimFolder() + c.variant + "\\TDMY_DXIFAPI.dll");
    EXPECT_EQ(DxifBinding().AcquireBinding(10, 0), c.acquired);
    EXPECT_EQ(DxifBinding().IsLoaded(), c.loadedAfterAcquire);
    EXPECT_EQ(DxifBinding().HasWatcher(), c.acquired == RC_OK);
    DxifMessageHeader record{sizeof(record), 0x0B01};
    EXPECT_EQ(dxif::DXIFAPI_SendMessage(nullptr, &record, 0), c.sendResult);
    EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
    EXPECT_FALSE(DxifBinding().IsLoaded());
  }
}

// An entry point's address is kept for as long as the library stays loaded and is looked
// up again after the next load: the library registered in between may be another build,
// at other addresses or without the entry point, and the one unloaded before is gone.
TEST_F(ServiceBindingTest, EntryPointsAreLookedUpAgainInEachLoadOfTheLibrary) {
  LoadWorld("[phone 3501]\nplatform = 0x2000020\nconnection = media=4\n");
  struct Load {
    const char* variant;  // subfolder of the simulator's folder, "" for the library itself
    uint32_t sendResult;  // the same SendMessage twice in this load
  } loads[] = {{"", SIM_E_CLOSED_LINK}, {"no_sendmessage\\", RC_ENTRY_POINT_MISSING}, {"", SIM_E_CLOSED_LINK}};
  for (const Load& load : loads) {
    SCOPED_TRACE(load.variant);
    SetConfigurationString("DXIFAPI", SimFolder() + load.variant + "TDMY_DXIFAPI.dll");
    ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
    DxifMessageHeader record{sizeof(record), 0x0B01};
    EXPECT_EQ(dxif::DXIFAPI_SendMessage(nullptr, &record, 0), load.sendResult);
    EXPECT_EQ(dxif::DXIFAPI_SendMessage(nullptr, &record, 0), load.sendResult);
    EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
  }
}

// The library is published to callers only once its Initialize has returned: a call from
// another thread while Initialize is still running is refused as "not loaded" and never
// reaches a library that is not initialized yet; once Initialize returns, calls go through.
TEST_F(ServiceBindingTest, ACallDuringInitializeIsRefusedUntilInitializeReturns) {
  SIM_FAULT hold = MakeSimFault(SIM_LIB_DXIF, "DXIFAPI_Initialize", SIM_FAULT_BLOCK);
  hold.value = 7;  // the gate
  ASSERT_EQ(sim_.fault_add(&hold), SIM_OK);
  std::atomic<uint32_t> acquired{0xFFFFFFFFu};
  std::thread acquirer([&] { acquired = DxifBinding().AcquireBinding(10, 0); });
  ASSERT_EQ(sim_.gate_wait_arrived(7, 5000), SIM_OK);

  DxifMessageHeader record{sizeof(record), 0x0B01};
  EXPECT_EQ(dxif::DXIFAPI_SendMessage(nullptr, &record, 0), RC_SERVICE_NOT_LOADED);
  EXPECT_FALSE(DxifBinding().IsLoaded());
  EXPECT_EQ(ReadCounters(sim_).initialized[SIM_LIB_DXIF], 0u) << "Initialize is still held";

  ASSERT_EQ(sim_.gate_release(7), SIM_OK);
  acquirer.join();
  EXPECT_EQ(acquired.load(), RC_OK);
  EXPECT_TRUE(DxifBinding().IsLoaded());
  // Now the call reaches the initialized library, which refuses the null link itself.
  EXPECT_NE(dxif::DXIFAPI_SendMessage(nullptr, &record, 0), RC_SERVICE_NOT_LOADED);
  EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
}

TEST_F(ServiceBindingTest, OptionsBitZeroAsDwordAloneSuppressesTheWatcher) {
  struct Case {
    const char* name;
    void (*configure)();
    bool watcher;
  } cases[] = {
      {"no Options value", [] { DeleteConfigurationValue("Options"); }, true},
      {"REG_DWORD 1", [] { SetConfigurationDword("Options", 1); }, false},
      {"REG_DWORD 2 (bit 0 clear)", [] { SetConfigurationDword("Options", 2); }, true},
      {"string \"1\"", [] { SetConfigurationString("Options", "1"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.configure();
    ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
    EXPECT_EQ(DxifBinding().HasWatcher(), c.watcher);
    EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
    EXPECT_FALSE(DxifBinding().HasWatcher());
  }
}

TEST_F(ServiceBindingTest, AFaultInsideACallEndsItWithTheCatchAllAndTheLibraryStillUnloads) {
  ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
  ASSERT_TRUE(CallThatFaults());
  // Had the fault left the call counted as inside, this release would wait for ever.
  std::atomic<bool> released{false};
  std::thread releaser([&] {
    DxifBinding().ReleaseBinding(0);
    released = true;
  });
  EXPECT_TRUE(WaitUntil([&] { return released.load(); }));
  if (released) releaser.join();
  else releaser.detach();
  EXPECT_EQ(ReadCounters(sim_).terminate_calls[SIM_LIB_DXIF], 1u);
}

TEST_F(ServiceBindingTest, ReleaseWithoutAcquisitionIsRefused) {
  EXPECT_EQ(KelBinding().ReleaseBinding(0), RC_SERVICE_NOT_LOADED);
  EXPECT_EQ(KelBinding().ReferenceCount(), 0u);
  EXPECT_EQ(kel::KelCloseConnection(nullptr), RC_SERVICE_NOT_LOADED);
}

}  // namespace
}  // namespace phoneapi::testing
