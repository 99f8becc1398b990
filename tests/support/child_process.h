#pragma once
// Programs of the build's bin folder run as a second process, as an installer or another
// client would run them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "simphone_loader.h"

namespace phonetest {

// Runs a program of the build's bin folder with arguments and returns its exit code
// (or -1 when it could not be started or did not end within five seconds).
inline int RunProgram(const std::string& program, const std::string& arguments) {
  std::string commandLine = "\"" + SimPhone::ProgramFolder() + program + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // Wine under heavy load now and then refuses a start with ERROR_INTERNAL_ERROR (1359)
  // and accepts it a moment later; a few bounded retries.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(100);
    started = ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process);
    if (!started && ::GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  if (!started) return -1;
  ::CloseHandle(process.hThread);
  int result = -1;
  if (::WaitForSingleObject(process.hProcess, 5000) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    result = static_cast<int>(exitCode);
  }
  ::CloseHandle(process.hProcess);
  return result;
}

// Asks every process to unload (or reload) the service libraries, from a second process
// as an installer would.
inline void SignalFromSecondProcess(const char* request) {
  ASSERT_EQ(RunProgram("servicesignal.exe", request), 0) << "servicesignal " << request;
}

}  // namespace phonetest
