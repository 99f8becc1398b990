#pragma once
// Programs of the build's bin folder run as a second process, as an installer or another
// client would run them. Needs no test framework, so the storm programs use it too.
#include <windows.h>

#include <string>

#include "simphone_loader.h"

namespace phonetest {

// How long a child program may run before it counts as hung: far above any program's
// run, since a Wine process start alone can take seconds on a machine whose every CPU is
// busy.
constexpr DWORD kChildRunBoundMs = 30000;

// Where a child's output goes: to this program's own stdout and stderr, or nowhere (a
// program printing a table of its own keeps the child's lines out of it).
enum class ChildOutput { Inherited, Discarded };

// Runs a program of the build's bin folder with arguments and returns its exit code
// (or -1 when it could not be started or did not end within kChildRunBoundMs).
inline int RunProgram(const std::string& program, const std::string& arguments,
                      ChildOutput output = ChildOutput::Inherited) {
  std::string commandLine = "\"" + SimPhone::ProgramFolder() + program + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  HANDLE nul = INVALID_HANDLE_VALUE;
  if (output == ChildOutput::Discarded) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    nul = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                        nullptr);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
  }
  PROCESS_INFORMATION process{};
  // Wine under heavy load now and then refuses a start with ERROR_INTERNAL_ERROR (1359)
  // and accepts it a moment later; a few bounded retries.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(100);
    started = ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, output == ChildOutput::Discarded, 0,
                               nullptr, nullptr, &startup, &process);
    if (!started && ::GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
  if (!started) return -1;
  ::CloseHandle(process.hThread);
  int result = -1;
  if (::WaitForSingleObject(process.hProcess, kChildRunBoundMs) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    result = static_cast<int>(exitCode);
  }
  ::CloseHandle(process.hProcess);
  return result;
}

}  // namespace phonetest
