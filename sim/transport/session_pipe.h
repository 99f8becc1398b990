#pragma once
// Where the phone service of this user's session listens, and who may talk to it.
//
// One service per Windows user session (under Wine: per prefix, whose processes share one
// server): its pipe and its instance mutex are named after the session and the user's
// SID, the pipe refuses clients of other machines, and both carry a security descriptor
// that grants the user alone (and the system) access. A client also checks that the
// process serving the pipe runs as the same user, so that a pipe planted under the name
// by someone else is refused rather than trusted.
#include <windows.h>

#include <string>

#include "handle_owner.h"

namespace simphone {

// "\\.\pipe\simphone-<SID>-<session>".
std::wstring ServicePipeName();
// "Local\simphone-service-<SID>": held by the running service, so that a second one knows.
std::wstring ServiceMutexName();

// A security descriptor that grants the current user and the system full access and
// nobody else any: for the pipe's instances and the mutex.
class UserOnlySecurity {
 public:
  UserOnlySecurity();
  bool valid() const { return static_cast<bool>(descriptor_); }
  SECURITY_ATTRIBUTES* attributes() { return valid() ? &attributes_ : nullptr; }

 private:
  UniqueLocal descriptor_;
  SECURITY_ATTRIBUTES attributes_{};
};

// Creates one more instance of the service's pipe (message mode, overlapped, remote
// clients refused); `first` asks for the first instance, which fails when the name is
// taken already.
UniqueHandle CreateServicePipeInstance(UserOnlySecurity& security, bool first);

enum class ConnectOutcome { kConnected, kNoService, kBusy, kForeignServer, kFailed };
// Opens the client end of the service's pipe, waiting at most timeoutMs for a free
// instance; checks that the server runs as this user. `why` says in plain words what
// failed.
ConnectOutcome ConnectToService(DWORD timeoutMs, UniqueHandle* pipe, std::string* why);

// The process id of the server of a connected client end, 0 when it cannot be known.
DWORD ServerProcessOf(HANDLE pipe);

}  // namespace simphone
