#include "session_pipe.h"

#include <sddl.h>

#include <vector>

namespace simphone {

namespace {

// The pipe's buffers: a request or an event fits many times over; a log batch streams.
constexpr DWORD kPipeBuffer = 64 * 1024;

// The SID of the user the given token belongs to, as a heap block of its own.
std::vector<uint8_t> TokenUser(HANDLE token) {
  DWORD size = 0;
  ::GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
  std::vector<uint8_t> user(size);
  if (size == 0 || !::GetTokenInformation(token, ::TokenUser, user.data(), size, &size)) return {};
  return user;
}

std::vector<uint8_t> ProcessUser(HANDLE process) {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &raw)) return {};
  UniqueHandle token(raw);
  return TokenUser(token.get());
}

PSID SidOf(std::vector<uint8_t>& user) {
  return user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

// The current user's SID as text ("S-1-5-21-..."), empty when it cannot be read.
std::wstring CurrentUserSid() {
  std::vector<uint8_t> user = ProcessUser(::GetCurrentProcess());
  PSID sid = SidOf(user);
  LPWSTR text = nullptr;
  if (!sid || !::ConvertSidToStringSidW(sid, &text)) return std::wstring();
  UniqueLocal owner(text);
  return std::wstring(text);
}

std::wstring SessionPart() {
  DWORD session = 0;
  ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
  return std::to_wstring(session);
}

}  // namespace

std::wstring ServicePipeName() { return L"\\\\.\\pipe\\simphone-" + CurrentUserSid() + L"-" + SessionPart(); }

std::wstring ServiceMutexName() { return L"Local\\simphone-service-" + CurrentUserSid(); }

UserOnlySecurity::UserOnlySecurity() {
  const std::wstring sid = CurrentUserSid();
  if (sid.empty()) return;
  // A protected DACL: the user and the system, nothing inherited, nobody else.
  const std::wstring sddl = L"D:P(A;;GA;;;" + sid + L")(A;;GA;;;SY)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return;
  descriptor_.reset(descriptor);
  attributes_ = SECURITY_ATTRIBUTES{sizeof attributes_, descriptor, FALSE};
}

UniqueHandle CreateServicePipeInstance(UserOnlySecurity& security, bool first) {
  if (!security.valid()) return UniqueHandle();
  const DWORD open = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  const DWORD mode = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
  return UniqueHandle(::CreateNamedPipeW(ServicePipeName().c_str(), open, mode, PIPE_UNLIMITED_INSTANCES, kPipeBuffer,
                                         kPipeBuffer, 0, security.attributes()));
}

DWORD ServerProcessOf(HANDLE pipe) {
  ULONG pid = 0;
  return ::GetNamedPipeServerProcessId(pipe, &pid) ? pid : 0;
}

ConnectOutcome ConnectToService(DWORD timeoutMs, UniqueHandle* pipe, std::string* why) {
  const std::wstring name = ServicePipeName();
  const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
  for (;;) {
    // Identification only: the service may learn who calls, never act as this user.
    UniqueHandle client(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (client) {
      DWORD mode = PIPE_READMODE_MESSAGE;
      if (!::SetNamedPipeHandleState(client.get(), &mode, nullptr, nullptr)) {
        *why = "the phone service's pipe does not take messages (error " + std::to_string(::GetLastError()) + ")";
        return ConnectOutcome::kFailed;
      }
      std::vector<uint8_t> mine = ProcessUser(::GetCurrentProcess());
      UniqueHandle server(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ServerProcessOf(client.get())));
      std::vector<uint8_t> theirs = server ? ProcessUser(server.get()) : std::vector<uint8_t>();
      if (!SidOf(mine) || !SidOf(theirs) || !::EqualSid(SidOf(mine), SidOf(theirs))) {
        *why = "the pipe " + std::string(name.begin(), name.end()) +
               " is served by a process that does not run as this user; it is not used";
        return ConnectOutcome::kForeignServer;
      }
      *pipe = std::move(client);
      return ConnectOutcome::kConnected;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      *why = "the phone service is not running";
      return ConnectOutcome::kNoService;
    }
    if (error != ERROR_PIPE_BUSY) {
      *why = "the phone service's pipe cannot be opened (error " + std::to_string(error) + ")";
      return ConnectOutcome::kFailed;
    }
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) {
      *why = "the phone service does not accept connections (every instance of its pipe busy)";
      return ConnectOutcome::kBusy;
    }
    ::WaitNamedPipeW(name.c_str(), static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 250)));
  }
}

}  // namespace simphone
