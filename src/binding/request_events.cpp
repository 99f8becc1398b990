// The request events' access list, the watcher's open with its check of the owner, the
// wait that takes a signal it cannot reset as one request, and the signaller's side
// (request_events.h).
#include "binding/request_events.h"

#include <aclapi.h>
#include <sddl.h>

#include "base/deadline.h"
#include "binding/service_requests.h"

namespace phoneapi {

namespace {

using UniqueLocal = UniqueAny<HLOCAL, HLOCAL, ::LocalFree>;

constexpr size_t kUnload = 0;
constexpr size_t kReload = 1;

// Room for a SID as the token gives it.
struct SidBuffer {
  alignas(void*) BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
};

// Whether `owner` is one this process trusts with the request events: the system, the
// administrators, or this process's user or its default owner (who created the events
// for the process's other clients).
bool IsTrustedOwner(PSID owner) {
  if (owner == nullptr || !::IsValidSid(owner)) return false;
  if (::IsWellKnownSid(owner, WinLocalSystemSid) || ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid)) return true;
  UniqueHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
  SidBuffer user;
  SidBuffer defaultOwner;
  DWORD length = 0;
  if (::GetTokenInformation(token.get(), TokenUser, user.bytes, sizeof user.bytes, &length) &&
      ::EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.bytes)->User.Sid)) {
    return true;
  }
  return ::GetTokenInformation(token.get(), TokenOwner, defaultOwner.bytes, sizeof defaultOwner.bytes, &length) &&
         ::EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(defaultOwner.bytes)->Owner);
}

bool HasTrustedOwner(HANDLE event) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(event, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  UniqueLocal descriptorOwner(descriptor);
  return IsTrustedOwner(owner);
}

// Creates the event `name` with the access list, asking for `rights`; if it exists
// already, this opens it (and the access list it has stays).
HANDLE CreateRequestEvent(const char* name, DWORD rights) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kRequestEventSddl, SDDL_REVISION_1, &descriptor,
                                                                nullptr)) {
    return nullptr;
  }
  UniqueLocal descriptorOwner(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  return ::CreateEventExA(&attributes, name, CREATE_EVENT_MANUAL_RESET, rights);
}

// Opens the event `name` with `rights`, creating it when no process has yet.
HANDLE OpenOrCreate(const char* name, DWORD rights) {
  HANDLE event = ::OpenEventA(rights, FALSE, name);
  if (event == nullptr && ::GetLastError() == ERROR_FILE_NOT_FOUND) event = CreateRequestEvent(name, rights);
  return event;
}

}  // namespace

bool ServiceRequestEvents::OpenOne(const char* name, Watched& watched) {
  watched = Watched{};
  watched.event.reset(OpenOrCreate(name, kWatcherRights));
  watched.mayReset = static_cast<bool>(watched.event);
  if (!watched.event && ::GetLastError() == ERROR_ACCESS_DENIED) {
    watched.event.reset(::OpenEventA(kWatcherWaitRights, FALSE, name));
  }
  if (!watched.event || !HasTrustedOwner(watched.event.get())) {
    watched = Watched{};
    return false;
  }
  return true;
}

bool ServiceRequestEvents::Open() {
  if (OpenOne(kUnloadRequestEventName, events_[kUnload]) && OpenOne(kReloadRequestEventName, events_[kReload])) {
    return true;
  }
  events_[kUnload] = Watched{};
  events_[kReload] = Watched{};
  return false;
}

void ServiceRequestEvents::ClearPending() {
  for (Watched& watched : events_) {
    if (watched.mayReset) ::ResetEvent(watched.event.get());
    else watched.carriedOut = ::WaitForSingleObject(watched.event.get(), 0) == WAIT_OBJECT_0;
  }
}

ServiceRequest ServiceRequestEvents::Next(HANDLE stopEvent) {
  for (;;) {
    // The stop event, then the requests that count now, lowest index first as before.
    HANDLE waitList[3] = {stopEvent};
    ServiceRequest meaning[3] = {ServiceRequest::kStop};
    DWORD count = 1;
    bool awaitingReset = false;
    for (size_t i = 0; i < 2; ++i) {
      if (events_[i].carriedOut) {
        awaitingReset = true;
        continue;
      }
      waitList[count] = events_[i].event.get();
      meaning[count++] = i == kUnload ? ServiceRequest::kUnload : ServiceRequest::kReload;
    }
    const DWORD signalled =
        ::WaitForMultipleObjects(count, waitList, FALSE, awaitingReset ? kRequestRearmPollMs : INFINITE);
    if (signalled < WAIT_OBJECT_0 + count) return meaning[signalled - WAIT_OBJECT_0];
    if (signalled == WAIT_FAILED) return ServiceRequest::kFailed;
    // The time to look again: a request reset by its signaller counts again.
    for (Watched& watched : events_) {
      if (watched.carriedOut && ::WaitForSingleObject(watched.event.get(), 0) == WAIT_TIMEOUT) {
        watched.carriedOut = false;
      }
    }
  }
}

bool ServiceRequestEvents::Done(ServiceRequest request) {
  Watched& watched = events_[request == ServiceRequest::kUnload ? kUnload : kReload];
  if (watched.mayReset) return ::ResetEvent(watched.event.get()) != FALSE;
  watched.carriedOut = true;
  return true;
}

UniqueHandle OpenRequestForSignalling(const char* name, bool* created) {
  *created = false;
  UniqueHandle event(::OpenEventA(kSignallerRights, FALSE, name));
  if (!event && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    event.reset(CreateRequestEvent(name, kSignallerRights));
    *created = event && ::GetLastError() != ERROR_ALREADY_EXISTS;
  }
  return event;
}

bool SignalRequest(HANDLE event) {
  if (!::SetEvent(event)) return false;
  WaitUntil(Deadline(kRequestHoldMs), [event] { return ::WaitForSingleObject(event, 0) != WAIT_OBJECT_0; },
            SleepAtMost(5));
  ::ResetEvent(event);
  ::Sleep(kRequestGapMs);
  return true;
}

}  // namespace phoneapi
