#pragma once
// A program run as a second process the way a user's shell runs it: its exit status and
// what it wrote to stdout and to stderr, captured apart (text-mode line ends as "\n").
//
// Typical usage:
//   ChildRun run = RunCaptured(ProgramInBin(L"phonectl.exe"), L"info --serial DX100");
//   EXPECT_EQ(0u, run.exitCode) << run.output;
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "child_process.h"
#include "simphone_loader.h"

namespace phonetest {

struct ChildRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string out;     // what it wrote to stdout
  std::string err;     // what it wrote to stderr
  std::string output;  // both, stdout first
};

// Collects what the child writes to one pipe until it closes its end.
struct PipeDrain {
  HANDLE readEnd = nullptr;
  std::string text;
};
inline DWORD WINAPI DrainPipe(void* context) {
  auto* drain = static_cast<PipeDrain*>(context);
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(drain->readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) drain->text.append(buffer, got);
  return 0;
}

// Runs program with `arguments` (in `folder`, or the current one), its stdout and stderr
// captured apart; a child that has not ended within kChildRunBoundMs is terminated and
// the run fails.
inline ChildRun RunCaptured(const std::wstring& program, const std::wstring& arguments,
                            const wchar_t* folder = nullptr) {
  ChildRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  PipeDrain drains[2];
  HANDLE writeEnds[2] = {};
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(::CreatePipe(&drains[i].readEnd, &writeEnds[i], &inherit, 0));
    ::SetHandleInformation(drains[i].readEnd, HANDLE_FLAG_INHERIT, 0);
  }
  STARTUPINFOW startup = {sizeof startup};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnds[0];
  startup.hStdError = writeEnds[1];
  startup.hStdInput = nullptr;
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  PROCESS_INFORMATION process = {};
  // Under heavy load Wine now and then refuses a process start with ERROR_INTERNAL_ERROR
  // (1359) and accepts the same start a moment later: a few bounded retries keep that from
  // failing a test that is about the program, not about process creation.
  BOOL started = FALSE;
  DWORD startError = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(100);
    started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder,
                               &startup, &process);
    startError = started ? 0 : ::GetLastError();
    if (!started && startError != ERROR_INTERNAL_ERROR) break;
  }
  for (HANDLE writeEnd : writeEnds) ::CloseHandle(writeEnd);
  EXPECT_TRUE(started) << "cannot start the program (error " << startError << ")";
  if (!started) {
    for (PipeDrain& drain : drains) ::CloseHandle(drain.readEnd);
    return run;
  }
  HANDLE readers[2];
  for (int i = 0; i < 2; ++i) readers[i] = ::CreateThread(nullptr, 0, DrainPipe, &drains[i], 0, nullptr);
  if (::WaitForSingleObject(process.hProcess, kChildRunBoundMs) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the program did not end within " << kChildRunBoundMs / 1000 << " s";
    ::TerminateProcess(process.hProcess, 99);
  }
  ::WaitForMultipleObjects(2, readers, TRUE, 5000);
  ::GetExitCodeProcess(process.hProcess, &run.exitCode);
  for (int i = 0; i < 2; ++i) {
    ::CloseHandle(readers[i]);
    ::CloseHandle(drains[i].readEnd);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // Text-mode output ends its lines with CR LF; the tests compare lines.
  for (PipeDrain& drain : drains) drain.text.erase(std::remove(drain.text.begin(), drain.text.end(), '\r'), drain.text.end());
  run.out = drains[0].text;
  run.err = drains[1].text;
  run.output = run.out + run.err;
  return run;
}

// The full path of a program in the build's bin folder (or, with a subfolder, below it).
inline std::wstring ProgramInBin(const std::wstring& name) {
  const std::string folder = SimPhone::ProgramFolder();
  return std::wstring(folder.begin(), folder.end()) + name;
}

}  // namespace phonetest
