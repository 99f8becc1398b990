#pragma once
// A program run as a second process in the background, as a user runs a watch in one
// terminal while typing in another: its stdout and stderr are collected as they come, a
// test waits (bounded) for a line to appear, and Finish waits for the end and hands over
// what it wrote and its exit status.
//
// Typical usage:
//   BackgroundRun watch(ProgramInBin(L"phonectl.exe"), L"watch --serial 990026000000001 --seconds 5");
//   ASSERT_TRUE(watch.WaitForOutput("log notices"));   // registered: what follows is heard
//   ... ring the phone ...
//   ChildRun run = watch.Finish(10000);
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "captured_run.h"

namespace phonetest {

class BackgroundRun {
 public:
  BackgroundRun(const std::wstring& program, const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE writeEnds[2] = {};
    for (int i = 0; i < 2; ++i) {
      streams_[i] = std::make_shared<Stream>();
      streams_[i]->owner = this;
      ::CreatePipe(&streams_[i]->readEnd, &writeEnds[i], &inherit, 0);
      ::SetHandleInformation(streams_[i]->readEnd, HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOW startup = {sizeof startup};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnds[0];
    startup.hStdError = writeEnds[1];
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION process = {};
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
      if (attempt > 0) ::Sleep(100);
      started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &startup, &process);
      if (!started && ::GetLastError() != ERROR_INTERNAL_ERROR) break;
    }
    for (HANDLE writeEnd : writeEnds) ::CloseHandle(writeEnd);
    if (!started) return;
    ::CloseHandle(process.hThread);
    process_ = process.hProcess;
    for (int i = 0; i < 2; ++i) readers_[i] = ::CreateThread(nullptr, 0, &BackgroundRun::Drain, streams_[i].get(), 0, nullptr);
  }
  ~BackgroundRun() {
    if (process_) {
      ::TerminateProcess(process_, 99);
      Finish(5000);
    }
    for (auto& stream : streams_)
      if (stream && stream->readEnd) ::CloseHandle(stream->readEnd);
  }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  bool started() const { return process_ != nullptr; }

  // Waits until stdout holds `text` (at most `limit`); false when it did not come.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return streams_[0]->text.find(text) != std::string::npos; });
  }
  std::string OutputSoFar() {
    std::lock_guard<std::mutex> lock(mutex_);
    return streams_[0]->text + streams_[1]->text;
  }

  // Waits for the program's end (at most limitMs, then ends it) and what it wrote.
  ChildRun Finish(DWORD limitMs) {
    ChildRun run;
    if (!process_) return run;
    if (::WaitForSingleObject(process_, limitMs) != WAIT_OBJECT_0) ::TerminateProcess(process_, 99);
    ::WaitForMultipleObjects(2, readers_, TRUE, 5000);
    ::GetExitCodeProcess(process_, &run.exitCode);
    ::CloseHandle(process_);
    process_ = nullptr;
    for (HANDLE& reader : readers_) {
      ::CloseHandle(reader);
      reader = nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& stream : streams_) stream->text.erase(std::remove(stream->text.begin(), stream->text.end(), '\r'), stream->text.end());
    run.out = streams_[0]->text;
    run.err = streams_[1]->text;
    run.output = run.out + run.err;
    return run;
  }

 private:
  struct Stream {
    BackgroundRun* owner = nullptr;
    HANDLE readEnd = nullptr;
    std::string text;
  };
  static DWORD WINAPI Drain(void* context) {
    auto* stream = static_cast<Stream*>(context);
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(stream->readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      std::lock_guard<std::mutex> lock(stream->owner->mutex_);
      stream->text.append(buffer, got);
      stream->owner->changed_.notify_all();
    }
    return 0;
  }

  std::shared_ptr<Stream> streams_[2];
  HANDLE readers_[2] = {};
  HANDLE process_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace phonetest
