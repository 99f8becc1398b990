#pragma once
// The fixture of the tests that drive the library's internals (bindings, device lookup,
// handle opening) against the simulated phone world: the shared simulator fixture with
// the registry pointing at its service libraries and no "Options" value, and at the end
// of every test the check that the library's bindings are released and unloaded, besides
// the simulator's own clean end.
//
// Typical usage:
//   class LookupTest : public SimSession {};
//   TEST_F(LookupTest, X) { LoadWorld("[phone 1]\nplatform = 0x2000020\n"); ... }
#include <gtest/gtest.h>

#include <string>

#include "binding/service_binding.h"
#include "child_process.h"
#include "configuration.h"
#include "sim_fixture.h"
#include "wait.h"

namespace phoneapi::testing {

using phonetest::DeleteConfigurationValue;
using phonetest::DescribeOutstanding;
using phonetest::ReadCounters;
using phonetest::RunProgram;
using phonetest::SetConfigurationDword;
using phonetest::SetConfigurationString;
using phonetest::SetConfigurationValue;
using phonetest::WaitUntil;

// Asks every process to unload (or reload) the service libraries, from a second process
// as an installer would.
inline void SignalFromSecondProcess(const char* request) {
  ASSERT_EQ(RunProgram("servicesignal.exe", request), 0) << "servicesignal " << request;
}

class SimSession : public phonetest::SimPhoneFixture {
 protected:
  SimSession() : SimPhoneFixture({nullptr, phonetest::kPointRegistryAtSimulator, true, false}) {}

  void SetUp() override {
    SimPhoneFixture::SetUp();
    DeleteConfigurationValue("Options");
  }

  void TearDown() override {
    EXPECT_EQ(sim_.wait_idle(5000), SIM_OK);
    for (ServiceBinding* binding : {&DeviceManagementBinding(), &DxifBinding(), &KelBinding()}) {
      EXPECT_EQ(binding->ReferenceCount(), 0u);
      EXPECT_FALSE(binding->IsLoaded());
    }
    SimPhoneFixture::TearDown();
    DeleteConfigurationValue("Options");
  }

  // Folder of the simulator's service libraries, with a trailing backslash.
  static std::string SimFolder() { return phonetest::SimFolder(); }

  SimPhone& sim_ = phonetest::Sim();
};

}  // namespace phoneapi::testing
