// The main of every GoogleTest program: the tests run under the crash guard, so that a
// crash on any thread or a corrupt heap fails the program (crash_guard.h says why the
// standard main is not enough under Wine).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "crash_guard.h"

int main(int argc, char** argv) {
  phonetest::InstallCrashGuard();
  ::testing::InitGoogleMock(&argc, argv);
  phonetest::EndTestProgram(RUN_ALL_TESTS());
}
