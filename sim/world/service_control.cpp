// The phone service's group of the control interface (simphone.h): which phones this
// process uses, and starting, stopping and asking the service over connections of their
// own (the calling process's own connection and mode are not touched, but by sim_mode and
// sim_service_ping).
#include <optional>
#include <string>
#include <vector>

#include "../transport/exchange.h"
#include "../transport/session_pipe.h"
#include "module_folder.h"
#include "phone_choice.h"
#include "world.h"

using namespace simphone;

namespace {

constexpr DWORD kStartTimeoutMs = 10000;
constexpr size_t kMaxWorldPath = 32767;

// The exit statuses of simphonesvc.exe (its main.cpp).
constexpr DWORD kServiceBadWorld = 2, kServiceRunsAlready = 3, kServiceNoPipe = 4;

std::optional<std::wstring> Environment(const wchar_t* name) {
  DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return value;
}

// A short connection of its own to the running service (greeted), or what went wrong.
struct Probe {
  std::unique_ptr<PipeChannel> channel;
  DWORD pid = 0;  // the pipe's server, as the system says
  ConnectOutcome outcome = ConnectOutcome::kFailed;
  std::string why;
};
Probe Connect(DWORD timeoutMs) {
  Probe probe;
  UniqueHandle pipe;
  probe.outcome = ConnectToService(timeoutMs, &pipe, &probe.why);
  if (probe.outcome != ConnectOutcome::kConnected) return probe;
  probe.pid = ServerProcessOf(pipe.get());
  probe.channel = std::make_unique<PipeChannel>(std::move(pipe));
  Greeting greeting;
  probe.why = Hello(*probe.channel, kRoleCalls, 0, 0, kReplyTimeoutMs, &greeting);
  if (!probe.why.empty()) probe.channel.reset();
  return probe;
}

// The service's state over a connection of its own.
uint32_t QueryStatus(DWORD connectTimeoutMs, SIM_SERVICE_STATUS* status, std::string* why) {
  Probe probe = Connect(connectTimeoutMs);
  *why = probe.why;
  if (!probe.channel) return SIM_E_NO_SERVICE;
  std::vector<uint8_t> message;
  ReceivedFrame reply;
  *why = Exchange(*probe.channel, kStatus, 1, {}, kReplyTimeoutMs, &message, &reply);
  if (!why->empty()) return SIM_E_NO_SERVICE;
  WireReader in(reply.body, reply.bodySize);
  std::wstring world;
  SIM_SERVICE_STATUS s{};
  s.size = sizeof s;
  if (!in.U32(&s.process_id) || !in.U32(&s.protocol_version) || !in.U32(&s.programs) || !in.U32(&s.links) ||
      !in.U32(&s.phones) || !in.U32(&s.calls) || !in.U32(&s.unplugged) || !in.U64(&s.uptime_ms) ||
      !in.Text(&world, kMaxWorldPath) || !in.AtEnd()) {
    *why = "the phone service sent a malformed status";
    return SIM_E_NO_SERVICE;
  }
  const std::string utf8 = Narrow(world);
  snprintf(s.world, sizeof s.world, "%s", utf8.c_str());
  *status = s;
  return SIM_OK;
}

std::wstring FullPath(const std::wstring& path) {
  DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  DWORD n = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (n == 0 || n >= size) return path;
  full.resize(n);
  return full;
}

// The world the service is to load: the file named, else SIMPHONE_WORLD, else the
// default world beside this module; empty for none ("none"). Checked here first, so that
// a world that cannot be loaded is refused with its reason before anything starts.
uint32_t ChooseWorld(const char* worldFile, std::wstring* path, std::string* why) {
  if (worldFile) {
    *path = FullPath(Widen(worldFile));
  } else if (std::optional<std::wstring> named = Environment(L"SIMPHONE_WORLD")) {
    if (*named == L"none") {
      path->clear();
      return SIM_OK;
    }
    *path = FullPath(*named);
  } else {
    *path = ModuleFolderW() + L"default_world.txt";
  }
  // The path goes into the service's command line in quotes, which it cannot hold.
  if (path->find(L'"') != std::wstring::npos) {
    *why = "world file " + Narrow(*path) + ": a path with a quote cannot be handed to the phone service";
    return SIM_E_WORLD_FILE;
  }
  World trial;
  auto guard = trial.lock.Acquire();
  if (LoadWorldFile(trial, *path) != SIM_OK) {
    *why = trial.lastError;
    return SIM_E_WORLD_FILE;
  }
  return SIM_OK;
}

uint32_t StartService(const char* worldFile, bool tied, uint32_t* pid, std::string* why) {
  {
    const Probe probe = Connect(kConnectTimeoutMs);
    if (probe.channel) {
      *why = "a phone service runs already (process " + std::to_string(probe.pid) + ")";
      return SIM_E_SERVICE_RUNNING;
    }
    if (probe.outcome != ConnectOutcome::kNoService) {
      // Something holds the name: a service that does not answer, or a stranger's pipe.
      *why = "the phone service cannot be started: " + probe.why;
      return SIM_E_SERVICE_RUNNING;
    }
  }
  SIM_SERVICE_STATUS status{};
  status.size = sizeof status;
  std::string probeWhy;
  std::wstring world;
  if (uint32_t rc = ChooseWorld(worldFile, &world, why)) return rc;
  const std::wstring program = ModuleFolderW() + L"simphonesvc.exe";
  std::wstring commandLine = L"\"" + program + L"\"" + (world.empty() ? L" --no-world" : L" --world \"" + world + L"\"");
  // A test harness ties every service started under it to itself, so that a test that
  // ends without stopping one leaves none behind for the next.
  DWORD owner = tied ? ::GetCurrentProcessId() : 0;
  if (!owner) {
    if (std::optional<std::wstring> harness = Environment(L"SIMPHONE_SERVICE_TIED_TO")) {
      wchar_t* end = nullptr;
      const unsigned long pid = std::wcstoul(harness->c_str(), &end, 10);
      if (end && !*end) owner = pid;
    }
  }
  if (owner) commandLine += L" --tied " + std::to_wstring(owner);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // Detached and inheriting nothing: the service outlives the program that starts it and
  // holds none of its handles (a caller reading that program's output would wait for it).
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(100);
    started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                               DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, ModuleFolderW().c_str(), &startup,
                               &process);
    // Wine under heavy load now and then refuses a start with ERROR_INTERNAL_ERROR for a moment.
    if (!started && ::GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  if (!started) {
    *why = "simphonesvc.exe cannot be started from " + Narrow(ModuleFolderW()) + " (error " +
           std::to_string(::GetLastError()) + ")";
    return SIM_E_NO_SERVICE;
  }
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
  const ULONGLONG deadline = ::GetTickCount64() + kStartTimeoutMs;
  for (;;) {
    if (::WaitForSingleObject(processHandle.get(), 20) == WAIT_OBJECT_0) {
      DWORD code = 0;
      ::GetExitCodeProcess(processHandle.get(), &code);
      if (code == kServiceRunsAlready) {
        *why = "a phone service runs already";
        return SIM_E_SERVICE_RUNNING;
      }
      *why = code == kServiceBadWorld ? "the phone service could not load " + Narrow(world)
             : code == kServiceNoPipe  ? "the phone service could not create its pipe"
                                       : "the phone service ended at once (exit status " + std::to_string(code) + ")";
      return code == kServiceBadWorld ? SIM_E_WORLD_FILE : SIM_E_NO_SERVICE;
    }
    if (QueryStatus(200, &status, &probeWhy) == SIM_OK) {
      if (status.process_id != process.dwProcessId) {
        *why = "a phone service runs already (process " + std::to_string(status.process_id) + ")";
        return SIM_E_SERVICE_RUNNING;
      }
      if (pid) *pid = process.dwProcessId;
      return SIM_OK;
    }
    if (::GetTickCount64() >= deadline) {
      ::TerminateProcess(processHandle.get(), 1);
      *why = "the phone service did not answer within " + std::to_string(kStartTimeoutMs / 1000) +
             " s of its start; it was ended";
      return SIM_E_NO_SERVICE;
    }
  }
}

uint32_t StopService(uint32_t timeoutMs, std::string* why) {
  Probe probe = Connect(kConnectTimeoutMs);
  if (probe.outcome != ConnectOutcome::kConnected) {
    *why = probe.why;
    return SIM_E_NO_SERVICE;
  }
  UniqueHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, probe.pid));
  bool asked = false;
  if (probe.channel) {
    std::vector<uint8_t> message;
    ReceivedFrame reply;
    asked = Exchange(*probe.channel, kStop, 1, {}, kReplyTimeoutMs, &message, &reply).empty();
  }
  if (!process) return asked ? SIM_OK : (*why = "the phone service did not answer", SIM_E_NO_SERVICE);
  if (asked && ::WaitForSingleObject(process.get(), timeoutMs) == WAIT_OBJECT_0) return SIM_OK;
  // A service that hangs, or takes too long to end, is ended.
  ::TerminateProcess(process.get(), 1);
  ::WaitForSingleObject(process.get(), 5000);
  *why = "the phone service (process " + std::to_string(probe.pid) + ") " +
         (asked ? "did not end within " + std::to_string(timeoutMs) + " ms" : "did not answer") + "; it was ended";
  return SIM_E_TIMEOUT;
}

void Note(const std::string& why) {
  World& w = World::Instance();
  auto guard = w.lock.Acquire();
  w.lastError = why;
}

}  // namespace

extern "C" {

SIMPHONE_API uint32_t sim_mode(void) {
  World& w = World::Instance();
  auto guard = w.lock.Acquire();
  DecideWhereThePhonesLive(w);
  return w.mode == WorldMode::kShared ? SIM_MODE_SHARED : SIM_MODE_PROCESS;
}

SIMPHONE_API uint32_t sim_service_start(const char* world_file, uint32_t tied, uint32_t* pid) {
  if (tied > 1) return SIM_E_BAD_ARGUMENT;
  std::string why;
  const uint32_t rc = StartService(world_file, tied != 0, pid, &why);
  if (rc != SIM_OK) Note(why);
  return rc;
}

SIMPHONE_API uint32_t sim_service_stop(uint32_t timeout_ms) {
  std::string why;
  const uint32_t rc = StopService(timeout_ms, &why);
  if (rc != SIM_OK) Note(why);
  return rc;
}

SIMPHONE_API uint32_t sim_service_status(SIM_SERVICE_STATUS* status) {
  if (!status || status->size != sizeof(SIM_SERVICE_STATUS)) return SIM_E_BAD_ARGUMENT;
  std::string why;
  const uint32_t rc = QueryStatus(kConnectTimeoutMs, status, &why);
  if (rc != SIM_OK) Note(why);
  return rc;
}

SIMPHONE_API uint32_t sim_service_ping(uint32_t bytes) {
  World& w = World::Instance();
  auto guard = w.lock.Acquire();
  DecideWhereThePhonesLive(w);
  if (w.mode != WorldMode::kShared) return SIM_E_NO_SERVICE;
  if (bytes > kPreferredBody) return SIM_E_BAD_ARGUMENT;
  WireWriter body;
  body.U32(bytes);
  body.Bytes(std::string(bytes, '\0'));
  std::vector<uint8_t> reply;
  if (uint32_t rc = ServiceOf(w).Transact(kPing, body, &reply)) {
    w.lastError = ServiceOf(w).LastFailure();
    return rc;
  }
  return reply.size() == bytes ? SIM_OK : SIM_E_NO_SERVICE;
}

}  // extern "C"
