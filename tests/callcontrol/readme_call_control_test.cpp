// The README's call-control example, built from the README's own text, run as a second
// process against the default simulated world: it prints what the README says.
#include <windows.h>

#include <gtest/gtest.h>

#include "captured_run.h"
#include "sim_fixture.h"

namespace phonetest {
namespace {

TEST(ReadmeExample, CallControlRunsAsWritten) {
  ASSERT_TRUE(Sim()) << Sim().error();
  ASSERT_EQ(SIM_OK, Sim().install_registry(nullptr));
  // The child loads the default world: no world file of a test is named.
  ::SetEnvironmentVariableW(L"SIMPHONE_WORLD", nullptr);
  ChildRun run = RunCaptured(ProgramInBin(L"readme_call_control.exe"), L"");
  EXPECT_EQ(0u, run.exitCode) << run.output;
  EXPECT_EQ(
      "dialled call 1, result 0x00000000\n"
      "notification 5, value 0x0, call 2\n"
      "answered call 2, result 0x00000000\n"
      "call 2: state 3, 1 number(s)\n",
      run.out);
  EXPECT_EQ("", run.err);
}

}  // namespace
}  // namespace phonetest
