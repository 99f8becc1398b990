#pragma once
// The phone service (simphonesvc.exe) for a test: started with a world of the test's own
// and tied to the test's process (a test that fails or crashes leaves no service behind
// for the next test of its prefix), stopped when the object goes; killed, suspended and
// resumed as the faults of a service are made.
//
// Typical usage (a test whose process is itself one of the programs):
//   PhoneServiceForTest service(Sim(), "[phone 990026000000001]\nplatform = 0x2000020\n...");
//   ASSERT_TRUE(service.running()) << service.error();
//   ASSERT_EQ(SIM_MODE_SHARED, Sim().mode());   // this process now uses its phones
//   ...
//   service.Kill();                             // a service that dies under its programs
#include <windows.h>

#include <string>

#include "simphone_loader.h"

namespace phonetest {

// A file of the test's temporary folder with `text`, removed with the object.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& name, const std::string& text) {
    char folder[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, folder);
    path_ = std::string(folder) + name + "-" + std::to_string(::GetCurrentProcessId()) + ".txt";
    HANDLE file = ::CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
      ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      ::CloseHandle(file);
    }
  }
  ~TemporaryFile() { ::DeleteFileA(path_.c_str()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Ties every phone service that this process, or a program it starts, starts to this
// process: one that a test leaves running ends with the test program.
inline void TieServicesToThisProcess() {
  ::SetEnvironmentVariableA("SIMPHONE_SERVICE_TIED_TO", std::to_string(::GetCurrentProcessId()).c_str());
}

class PhoneServiceForTest {
 public:
  PhoneServiceForTest(SimPhone& sim, const std::string& worldText) : sim_(sim), world_("service-world", worldText) {
    TieServicesToThisProcess();
    Start();
  }
  ~PhoneServiceForTest() { Stop(); }
  PhoneServiceForTest(const PhoneServiceForTest&) = delete;
  PhoneServiceForTest& operator=(const PhoneServiceForTest&) = delete;

  // Starts it (again); false with error() when it did not start.
  bool Start() {
    pid_ = 0;
    const uint32_t rc = sim_.service_start(world_.path().c_str(), 1, &pid_);
    error_ = rc == SIM_OK ? std::string() : "sim_service_start " + std::to_string(rc) + ": " + sim_.last_error();
    constexpr DWORD kRights =
        SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_SUSPEND_RESUME | PROCESS_QUERY_LIMITED_INFORMATION;
    process_ = rc == SIM_OK ? ::OpenProcess(kRights, FALSE, pid_) : nullptr;
    return rc == SIM_OK;
  }
  // Stops it as a user would, and ends it if it does not end.
  void Stop() { StopAndTellExitStatus(); }
  // Stops it as a user would and returns the exit status of its process (STILL_ACTIVE
  // when it had not ended 10 s later; it is then ended).
  DWORD StopAndTellExitStatus() {
    if (!process_) return STILL_ACTIVE;
    Resume();
    sim_.service_stop(5000);
    DWORD status = STILL_ACTIVE;
    if (::WaitForSingleObject(process_, 10000) != WAIT_OBJECT_0) ::TerminateProcess(process_, 1);
    else ::GetExitCodeProcess(process_, &status);
    ::WaitForSingleObject(process_, 5000);
    ::CloseHandle(process_);
    process_ = nullptr;
    return status;
  }
  // Ends its process at once, as a crash or a task manager would.
  void Kill() {
    if (!process_) return;
    ::TerminateProcess(process_, 9);
    ::WaitForSingleObject(process_, 5000);
    ::CloseHandle(process_);
    process_ = nullptr;
  }
  // Stops every thread of it (a hung service), and lets them go on again.
  bool Suspend() { return SuspendResume("NtSuspendProcess"); }
  bool Resume() { return SuspendResume("NtResumeProcess"); }

  bool running() const { return process_ != nullptr; }
  uint32_t pid() const { return pid_; }
  const std::string& error() const { return error_; }
  const std::string& worldPath() const { return world_.path(); }

 private:
  bool SuspendResume(const char* name) {
    using Call = LONG(NTAPI*)(HANDLE);
    auto call = reinterpret_cast<Call>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), name)));
    return process_ && call && call(process_) == 0;
  }

  SimPhone& sim_;
  TemporaryFile world_;
  uint32_t pid_ = 0;
  HANDLE process_ = nullptr;
  std::string error_;
};

}  // namespace phonetest
