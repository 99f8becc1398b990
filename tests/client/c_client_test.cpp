// Runs the C client (a .c file compiled as C, linked through the import library).
#include <gtest/gtest.h>

extern "C" int RunCClient(void);

TEST(CClient, IncludesTheHeaderAndCallsExports) { EXPECT_EQ(RunCClient(), 0) << "first failed check at line"; }
