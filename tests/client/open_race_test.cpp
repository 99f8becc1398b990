// Opens whose handle variable can be read but not written, racing the family's last
// Terminate on another thread: the store of the handle faults, so the open fails, and the
// handler it built is closed once and destroyed once, whatever the close-all does
// meanwhile; no link is used after it was closed and nothing stays open.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "page_edge.h"
#include "simulated_phone_test.h"

namespace phonetest {
namespace {

struct OpenRaceCase {
  const char* name;
  const wchar_t* phone;
};
void PrintTo(const OpenRaceCase& c, std::ostream* out) { *out << c.name; }
const OpenRaceCase kPhones[] = {{"DXIF", kDxifPhone}, {"Z7", kZ7Phone}};

class OpenRaceTest : public SimulatedPhoneTest, public ::testing::WithParamInterface<OpenRaceCase> {};

TEST_P(OpenRaceTest, AnUnwritableHandleVariableFailsTheOpenWhileTheLastTerminateRuns) {
  ReadOnlyPage page;
  ASSERT_TRUE(page);
  PHONEAPI_HANDLE* unwritable = page.Hold<PHONEAPI_HANDLE>(nullptr);
  ASSERT_NE(nullptr, unwritable);

  constexpr int kOpeners = 2;
  constexpr int kOpensEach = 40;
  std::atomic<int> openersLeft{kOpeners};
  std::atomic<int> unexpected{0};
  std::vector<std::thread> openers;
  for (int t = 0; t < kOpeners; ++t) {
    openers.emplace_back([&] {
      for (int i = 0; i < kOpensEach; ++i) {
        uint32_t media = PHONEAPI_MEDIA_ANY;
        const uint32_t rc = CCAPI_OpenHandle(GetParam().phone, &media, 0, unwritable);
        if (rc != RC_UNEXPECTED_EXCEPTION) ++unexpected;
      }
      --openersLeft;
    });
  }
  // The close-all runs over and over while the opens go on.
  int terminates = 0;
  while (openersLeft.load() != 0) {
    EXPECT_EQ(RC_OK, CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr));
    EXPECT_EQ(RC_OK, CCAPI_Terminate(nullptr));
    ++terminates;
  }
  for (std::thread& opener : openers) opener.join();
  EXPECT_EQ(0, unexpected.load());
  EXPECT_GT(terminates, 0);
  EXPECT_EQ(nullptr, *page.Held<PHONEAPI_HANDLE>());
  ASSERT_EQ(SIM_OK, Sim().wait_idle(5000));
  const SIM_COUNTERS c = Counters();
  EXPECT_EQ(0u, c.closed_link_calls) << DescribeOutstanding(Sim());
  EXPECT_EQ(0u, c.open_dxif_links + c.open_kel_connections + c.dxif_interfaces + c.kel_interfaces) << DescribeOutstanding(Sim());
}

INSTANTIATE_TEST_SUITE_P(BothPlatforms, OpenRaceTest, ::testing::ValuesIn(kPhones),
                         [](const ::testing::TestParamInfo<OpenRaceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace phonetest
