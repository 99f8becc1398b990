#pragma once
// The crash guard of every test program: a program that crashes on any thread, or leaves
// a heap corrupt, ends with a non-zero exit status, so that its test fails.
//
// Why a guard of our own: under Wine, an exception that nothing handles starts the
// debugger (winedbg), which prints a report and ends the process with a non-zero status.
// When the debugger cannot attach (it crashes itself, "winedbg: Internal crash", as it
// does on a process whose heap is corrupt, or the process is already ending), the process
// ends with exit status 0: a heap corrupted by a test crashed a thread and the program was
// reported as passed, whatever its tests had printed. A corrupt heap may also never fault
// at all. The guard's handler runs inside the process, before any debugger is started.
//
// Typical usage (a test program's main):
//   InstallCrashGuard();
//   const int status = RUN_ALL_TESTS();
//   EndTestProgram(status);
#include <windows.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>

namespace phonetest {

// The exit status of a program that crashed or left a heap corrupt.
inline constexpr int kCrashStatus = 3;

namespace crash_guard_detail {

// Writes `text` to stderr without the C runtime or the heap (either may be what broke).
inline void WriteRaw(const char* text) {
  DWORD written = 0;
  DWORD length = 0;
  while (text[length] != '\0') ++length;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, length, &written, nullptr);
}

// `value` as 16 hexadecimal digits into `out` (17 bytes).
inline void Hex(unsigned long long value, char* out) {
  for (int i = 15; i >= 0; --i) {
    out[i] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  }
  out[16] = '\0';
}

// The last-chance handler: names the exception and its thread, then ends the process at
// once with kCrashStatus, before any debugger is started.
inline LONG WINAPI Crashed(EXCEPTION_POINTERS* exception) {
  char code[17], address[17], thread[17];
  Hex(exception->ExceptionRecord->ExceptionCode, code);
  Hex(reinterpret_cast<unsigned long long>(exception->ExceptionRecord->ExceptionAddress), address);
  Hex(::GetCurrentThreadId(), thread);
  WriteRaw("\nCRASH: unhandled exception 0x");
  WriteRaw(code + 8);
  WriteRaw(" at 0x");
  WriteRaw(address);
  WriteRaw(" on thread 0x");
  WriteRaw(thread + 8);
  WriteRaw("; the test program fails\n");
  ::TerminateProcess(::GetCurrentProcess(), kCrashStatus);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace crash_guard_detail

// From now on, an exception that no code of the process handles, on any thread, ends the
// program with kCrashStatus.
inline void InstallCrashGuard() { ::SetUnhandledExceptionFilter(&crash_guard_detail::Crashed); }

// Ends the program with `status`, or with kCrashStatus when the process heap or the C
// runtime's heap is found corrupt. The process ends at once (TerminateProcess), so no
// thread still running (a worker abandoned inside a test's method, a library's thread)
// can fault in the window of an ordinary exit, where nothing would report it.
[[noreturn]] inline void EndTestProgram(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (!::HeapValidate(::GetProcessHeap(), 0, nullptr) || _heapchk() != _HEAPOK) {
    crash_guard_detail::WriteRaw("\nCRASH: a heap is corrupt at the end of the program; the test program fails\n");
    status = kCrashStatus;
  }
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);
}

}  // namespace phonetest
