#pragma once
// Shared ground of the tests that drive the library's internals against the simulated
// phone world: the simulator loaded and reset, the registry pointing at its service
// libraries, and at the end of every test the check that nothing is left outstanding,
// neither in the simulator nor in the library's bindings.
//
// Typical usage:
//   class LookupTest : public SimSession {};
//   TEST_F(LookupTest, X) { LoadWorld("[phone 1]\nplatform = 0x2000020\n"); ... }
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "base/win_handles.h"
#include "binding/configuration_key.h"
#include "binding/service_binding.h"
#include "simphone_loader.h"

namespace phoneapi::testing {

// Writes a value of the configuration key.
inline void SetConfigurationValue(const char* name, DWORD type, const void* data, DWORD size) {
  UniqueRegKey key;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kConfigurationKeyA, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.put(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
}

inline void SetConfigurationString(const char* name, const std::string& value) {
  SetConfigurationValue(name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

inline void SetConfigurationDword(const char* name, DWORD value) {
  SetConfigurationValue(name, REG_DWORD, &value, sizeof(value));
}

// Removes a value of the configuration key; a missing value is fine.
inline void DeleteConfigurationValue(const char* name) {
  UniqueRegKey key;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigurationKeyA, 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) return;
  ::RegDeleteValueA(key.get(), name);
}

// Polls `condition` until it holds or `limit` has passed; true when it held.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Runs a program of the build's bin folder with arguments and returns its exit code
// (or -1 when it could not be started or did not end within five seconds).
inline int RunProgram(const std::string& program, const std::string& arguments) {
  std::string commandLine = "\"" + SimPhone::ProgramFolder() + program + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return -1;
  }
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
  if (::WaitForSingleObject(processHandle.get(), 5000) != WAIT_OBJECT_0) return -1;
  DWORD exitCode = 0;
  ::GetExitCodeProcess(processHandle.get(), &exitCode);
  return static_cast<int>(exitCode);
}

// Asks every process to unload (or reload) the service libraries, from a second process
// as an installer would.
inline void SignalFromSecondProcess(const char* request) {
  ASSERT_EQ(RunProgram("servicesignal.exe", request), 0) << "servicesignal " << request;
}

inline SIM_COUNTERS ReadCounters(SimPhone& sim) {
  SIM_COUNTERS counters;
  sim.ReadCounters(counters);
  return counters;
}

// A readable list of the simulator's outstanding counters, for failure messages.
inline std::string DescribeOutstanding(SimPhone& sim) {
  SIM_COUNTERS c = ReadCounters(sim);
  return "initialized qen/dxif/kel " + std::to_string(c.initialized[SIM_LIB_QEN]) + "/" +
         std::to_string(c.initialized[SIM_LIB_DXIF]) + "/" + std::to_string(c.initialized[SIM_LIB_KEL]) +
         ", managers " + std::to_string(c.open_managers) + ", dxif links " + std::to_string(c.open_dxif_links) +
         ", kel connections " + std::to_string(c.open_kel_connections) + ", interfaces " +
         std::to_string(c.dxif_interfaces + c.kel_interfaces) + ", subscriptions " +
         std::to_string(c.kel_subscriptions) + ", payloads " + std::to_string(c.outstanding_payloads) +
         ", blocks " + std::to_string(c.outstanding_blocks) + ", strings " + std::to_string(c.outstanding_strings) +
         ", bad frees " + std::to_string(c.bad_frees) + ", double frees " + std::to_string(c.double_frees);
}

class SimSession : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = SimPhone::LoadBesideProgram();
    ASSERT_TRUE(sim_) << sim_.error();
    ASSERT_EQ(sim_.reset(), SIM_OK);
    ASSERT_EQ(sim_.install_registry(nullptr), SIM_OK);
    DeleteConfigurationValue("Options");
  }

  void TearDown() override {
    if (!sim_) return;
    EXPECT_EQ(sim_.wait_idle(5000), SIM_OK);
    for (ServiceBinding* binding : {&DeviceManagementBinding(), &DxifBinding(), &KelBinding()}) {
      EXPECT_EQ(binding->ReferenceCount(), 0u);
      EXPECT_FALSE(binding->IsLoaded());
    }
    EXPECT_EQ(sim_.outstanding(), 0u) << DescribeOutstanding(sim_);
    SIM_COUNTERS c = ReadCounters(sim_);
    EXPECT_EQ(c.bad_frees, 0u);
    EXPECT_EQ(c.double_frees, 0u);
    DeleteConfigurationValue("Options");
  }

  void LoadWorld(const char* text) { ASSERT_EQ(sim_.load_world_text(text), SIM_OK) << sim_.last_error(); }

  // Folder of the simulator's service libraries, with a trailing backslash.
  std::string SimFolder() { return SimPhone::ProgramFolder() + "sim\\"; }

  SimPhone sim_;
};

}  // namespace phoneapi::testing
