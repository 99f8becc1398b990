// The README's device-information example, built from the README's own text, run as a
// second process against the default simulated world: it prints what the README says.
#include <windows.h>

#include <gtest/gtest.h>

#include "captured_run.h"
#include "sim_fixture.h"

namespace phonetest {
namespace {

TEST(ReadmeExample, DeviceInformationRunsAsWritten) {
  ASSERT_TRUE(Sim()) << Sim().error();
  ASSERT_EQ(SIM_OK, Sim().install_registry(nullptr));
  // The child loads the default world: no world file of a test is named.
  ::SetEnvironmentVariableW(L"SIMPHONE_WORLD", nullptr);
  ChildRun run = RunCaptured(ProgramInBin(L"readme_device_info.exe"), L"");
  EXPECT_EQ(0u, run.exitCode) << run.output;
  EXPECT_EQ("text 1 Quill Q3, address 00:1A:2B:3C:4D:5E\nbattery 82, 1\nresult 0x00000000, media 16\n", run.out);
  EXPECT_EQ("", run.err);
}

}  // namespace
}  // namespace phonetest
