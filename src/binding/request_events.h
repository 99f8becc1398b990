#pragma once
// The two system-wide request events (service_requests.h) as the watcher and a signalling
// tool open them, and the access list they are created with.
//
// Any process may wait for them; only the system and administrators may signal them. So
// an unrelated process cannot make every client let go of its service libraries, and the
// access list is set whoever creates an event first, the library or a tool:
//   SYSTEM, Administrators   all access (signal, reset, change the access list)
//   Everyone                 wait (SYNCHRONIZE) and read the access list (READ_CONTROL)
// An event that another creator made first is used only when its owner is trusted: the
// system, the administrators, or this process's own user or default owner. One owned by
// anyone else (or by no one) may grant its owner, or everyone, the right to signal it.
//
// A watcher asks for SYNCHRONIZE, READ_CONTROL and EVENT_MODIFY_STATE, the last to reset
// a request it has carried out, as every watcher that may does. Where the
// access list does not grant it that (a client that is not elevated), the watcher waits
// only, and takes each signal as one request: once it has carried a request out it waits
// for the signaller to reset the event (looking every kRequestRearmPollMs) before that
// event counts again. A signaller (SignalRequest) therefore never leaves a request set: it
// sets the event, waits until a watcher has reset it (at most kRequestHoldMs), resets it
// itself otherwise, and keeps it reset for kRequestGapMs, so that every watcher that only
// waits sees the reset before a next request.
//
// Which rights are granted is enforced by Windows (and, for the access list itself, by
// Wine as well); under Wine every process of a prefix runs as an administrator, so every
// watcher there may reset.
//
// Typical usage (the watcher: opened before its thread starts, then used by the thread):
//   ServiceRequestEvents requests;
//   if (!requests.Open()) return false;      // the watcher does not run; see Open
//   requests.ClearPending();
//   ... on the thread:
//   for (;;) {
//     ServiceRequest request = requests.Next(stopEvent);
//     ... kStop or kFailed: end; else carry it out ...
//     if (!requests.Done(request)) break;
//   }
//
// Threading: one thread at a time uses a ServiceRequestEvents.
#include <windows.h>

#include <cstdint>

#include "base/win_handles.h"

namespace phoneapi {

// The access list the request events are created with (the table above), as SDDL.
inline constexpr wchar_t kRequestEventSddl[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x120000;;;WD)";

// Rights a watcher asks for: waiting and reading the access list always, resetting where
// the access list allows.
inline constexpr DWORD kWatcherWaitRights = SYNCHRONIZE | READ_CONTROL;
inline constexpr DWORD kWatcherRights = kWatcherWaitRights | EVENT_MODIFY_STATE;
// Rights a signaller asks for.
inline constexpr DWORD kSignallerRights = SYNCHRONIZE | EVENT_MODIFY_STATE;

// How often a watcher that may only wait looks whether a request it carried out has been
// reset by its signaller.
inline constexpr DWORD kRequestRearmPollMs = 20;
// How long a signaller keeps a request set, at most, for a watcher to reset it.
inline constexpr DWORD kRequestHoldMs = 250;
// How long a signaller keeps a request reset afterwards: every watcher that only waits
// looks in that time.
inline constexpr DWORD kRequestGapMs = 3 * kRequestRearmPollMs;

enum class ServiceRequest { kStop, kUnload, kReload, kFailed };

// The two request events of one watcher.
class ServiceRequestEvents {
 public:
  ServiceRequestEvents() = default;
  ServiceRequestEvents(ServiceRequestEvents&&) = default;
  ServiceRequestEvents& operator=(ServiceRequestEvents&&) = default;

  // Opens both events, creating with the access list what no process has yet. False, and
  // nothing open, when either cannot be waited for or its owner is not trusted: the
  // watcher does not run, and the bindings work without it (a binding then reports no
  // watcher).
  bool Open();

  // Whether this watcher may reset the events (they are both opened alike).
  bool MayReset() const { return events_[0].mayReset && events_[1].mayReset; }

  // Drops requests signalled before the watcher started: resets what it may reset and
  // counts a request it may not reset as carried out.
  void ClearPending();

  // Waits for the stop event (kStop), the next request, or a failure of the wait.
  ServiceRequest Next(HANDLE stopEvent);

  // After carrying `request` out: resets its event, or, where it may not, waits for the
  // signaller to reset it before the event counts again. False when the reset failed.
  bool Done(ServiceRequest request);

 private:
  struct Watched {
    UniqueHandle event;
    bool mayReset = false;
    bool carriedOut = false;  // signalled and carried out, not reset by its signaller yet
  };
  static bool OpenOne(const char* name, Watched& watched);

  Watched events_[2];  // unload, reload
};

// Opens the request event `name` to signal it, creating it with the access list when no
// process has yet (`created` says so); an empty handle when it cannot be opened, with
// GetLastError telling why.
UniqueHandle OpenRequestForSignalling(const char* name, bool* created);

// Signals a request as the watchers expect it (see above): set, held until reset (by a
// watcher, or by this call after kRequestHoldMs), then kept reset for kRequestGapMs. False
// when the event cannot be set.
bool SignalRequest(HANDLE event);

}  // namespace phoneapi
