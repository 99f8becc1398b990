// Control Flow Guard where it applies: cfg_probe.exe, built as the shipped modules are,
// checks its own and the library's indirect calls as Windows does (cfg_checker.h). Every
// call of a session passes; a call through a pointer corrupted to point one byte into a
// function ends the process before the target runs, whether the program or the library
// makes it. Under Wine the loader leaves the checks out, which the probe reports.
#include <gtest/gtest.h>

#include <string>

#include "captured_run.h"

namespace phonetest {
namespace {

ChildRun Probe(const wchar_t* mode) { return RunCaptured(ProgramInBin(L"cfg_probe.exe"), mode); }

TEST(ControlFlowGuard, EveryIndirectCallOfASessionIsAValidTarget) {
  ChildRun run = Probe(L"legit");
  ASSERT_EQ(0u, run.exitCode) << run.output;
  EXPECT_NE(std::string::npos, run.out.find("none refused; outstanding in the simulator: 0")) << run.output;
  EXPECT_NE(std::string::npos, run.out.find("reached")) << "the notification did not arrive:\n" << run.output;
  // The library's calls were checked, not only the probe's own few.
  EXPECT_EQ(std::string::npos, run.out.find("checked 0 ")) << run.output;
  // Under Wine the loader does not install Windows' checks: the library keeps its own
  // pass-through until the probe installs its own.
  EXPECT_NE(std::string::npos, run.out.find("the loader left the library's own dispatch: yes")) << run.output;
}

TEST(ControlFlowGuard, ACallThroughACorruptedPointerEndsTheProcessBeforeItsTarget) {
  for (const wchar_t* mode : {L"corrupted-here", L"corrupted-by-library"}) {
    SCOPED_TRACE(std::string(mode, mode + wcslen(mode)));
    ChildRun run = Probe(mode);
    EXPECT_EQ(static_cast<DWORD>(STATUS_STACK_BUFFER_OVERRUN), run.exitCode) << std::hex << run.exitCode << "\n"
                                                                              << run.output;
    EXPECT_NE(std::string::npos, run.err.find("was refused")) << run.output;
    EXPECT_EQ(std::string::npos, run.out.find("reached")) << run.output;
  }
}

}  // namespace
}  // namespace phonetest
