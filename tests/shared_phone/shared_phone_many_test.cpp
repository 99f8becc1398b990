// Sixteen programs at once on the phones of one phone service: on each phone three place
// and end calls, three ring it and answer, two read its whole event log. No program is
// given a call another one holds, every answer of a program's own call works, every read
// gives the same log, and at the end the phones have no call left.
#include "background_run.h"
#include "shared_phone_test.h"

namespace phonetest {
namespace {

TEST_F(SharedPhoneTest, SixteenProgramsAtOnceSeeOneConsistentPhone) {
  struct Work {
    const char* role;
    int rounds;
  };
  const Work work[] = {{"dial", 40}, {"dial", 40}, {"dial", 40}, {"ring", 25},
                       {"ring", 25}, {"ring", 25}, {"log", 8},   {"log", 8}};
  std::vector<std::unique_ptr<BackgroundRun>> programs;
  std::vector<HANDLE> tables;
  int slot = 1;
  for (const char* serial : {kDxif, kZ7}) {
    // One table of claimed call identifiers per phone, shared by its programs.
    const std::string name = std::string("Local\\shared-phone-claims-") + serial + "-" +
                             std::to_string(::GetCurrentProcessId());
    HANDLE table = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, name.c_str());
    ASSERT_NE(nullptr, table);
    tables.push_back(table);
    ::SetEnvironmentVariableA("SHARED_PHONE_CLAIMS", name.c_str());
    for (const Work& w : work) {
      programs.push_back(std::make_unique<BackgroundRun>(
          ProgramInBin(L"shared_phone_client.exe"),
          Wide(std::string(w.role) + " " + serial + " " + std::to_string(w.rounds) + " " + std::to_string(slot++))));
      ASSERT_TRUE(programs.back()->started());
    }
  }
  ::SetEnvironmentVariableA("SHARED_PHONE_CLAIMS", nullptr);
  for (auto& program : programs) {
    const ChildRun run = program->Finish(60000);
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.out.find("problem:")) << run.out;
  }
  SIM_SERVICE_STATUS status{};
  status.size = sizeof status;
  ASSERT_EQ(SIM_OK, Sim().service_status(&status));
  EXPECT_EQ(0u, status.calls);
  for (HANDLE table : tables) ::CloseHandle(table);
}

}  // namespace
}  // namespace phonetest
