#include "handles/handle_set.h"

#include <algorithm>
#include <utility>

#include "base/com_apartment.h"
#include "base/deadline.h"
#include "base/fault_guard.h"
#include "base/result.h"
#include "handles/any_handle_base.h"
#include "notify/worker_thread.h"

namespace phoneapi {

// Adds a newly constructed handler; it is not open until it is handed out.
void HandleSet::Insert(const void* handler, MemberClose close) {
  auto guard = lock_.Acquire();
  members_.erase(handler);
  members_.try_emplace(handler).first->second.close = close;
}

// Opens a member for calls and for closing.
void HandleSet::MarkHandedOut(const void* handler) {
  auto guard = lock_.Acquire();
  auto it = members_.find(handler);
  if (it != members_.end()) it->second.handedOut = true;
}

// Drops a member; a waiter in WaitUntilIdle then sees it gone.
void HandleSet::Remove(const void* handler) {
  auto guard = lock_.Acquire();
  members_.erase(handler);
  ::WakeAllConditionVariable(&idle_);
}

// Membership test by address comparison only.
bool HandleSet::Contains(const void* value) const {
  auto guard = lock_.Acquire();
  auto it = members_.find(value);
  return it != members_.end() && IsOpen(it->second);
}

// Counts one more call inside an open member. Under the lock, so that no close can mark
// the member between the test and the count.
HandleSet::EnteredCall HandleSet::AcquireCall(const void* value) {
  auto guard = lock_.Acquire();
  auto it = members_.find(value);
  if (it == members_.end() || !IsOpen(it->second)) return {};
  it->second.state.fetch_add(1);
  return {value, &it->second.state};
}

// Counts a call out. The member cannot go while the call is counted inside it, so its
// word is still there; once counted out, the member is touched again only through the
// lock, and only when it was marked closing.
void HandleSet::ReleaseCall(const EnteredCall& call) {
  if (call.state == nullptr) return;
  const uint32_t before = call.state->fetch_sub(1);
  if ((before & kCallsMask) == 1 && (before & kClosing) != 0) LastCallLeftClosingMember(call.handle);
}

// Wakes the CloseHandle waiting for the member to be idle, or destroys the member that
// its closer left to the last call out, on this thread after the lock is left.
void HandleSet::LastCallLeftClosingMember(const void* value) {
  bool destroyNow = false;
  {
    auto guard = lock_.Acquire();
    auto it = members_.find(value);
    if (it == members_.end() || it->second.Calls() != 0) return;
    destroyNow = std::exchange(it->second.destroyWhenIdle, false);
    if (!destroyNow) ::WakeAllConditionVariable(&idle_);
  }
  if (destroyNow) {
    ComApartment com;
    Destroy(const_cast<void*>(value));
  }
}

// Marks an open member closing.
bool HandleSet::BeginClose(const void* value) {
  auto guard = lock_.Acquire();
  auto it = members_.find(value);
  if (it == members_.end() || !IsOpen(it->second)) return false;
  it->second.state.fetch_or(kClosing);
  return true;
}

bool HandleSet::BeginCloseUnopened(const void* value) {
  auto guard = lock_.Acquire();
  auto it = members_.find(value);
  if (it == members_.end() || it->second.handedOut || it->second.Closing()) return false;
  it->second.state.fetch_or(kClosing);
  return true;
}

// Sleeps on the set's condition until the member has no call inside or the time is up.
// The member stays while its closer waits: only the destruction removes it, and that
// comes after this wait (the closer's own, or the last call's, to which DestroyNowOrWhenIdle
// leaves it only then), so it is looked up once.
void HandleSet::WaitUntilIdle(const void* value, uint32_t timeoutMs) {
  const Deadline deadline(timeoutMs);
  auto guard = lock_.Acquire();
  const auto it = members_.find(value);
  if (it == members_.end()) return;
  const Member& member = it->second;
  guard.WaitUntil(idle_, deadline, [&member] { return member.Calls() == 0; });
}

// The look at the calls inside and the hand-over share the lock with the last call's
// slow path, so exactly one of the closer and that call destroys the member.
bool HandleSet::DestroyNowOrWhenIdle(const void* value) {
  auto guard = lock_.Acquire();
  auto it = members_.find(value);
  if (it == members_.end() || it->second.Calls() == 0) return true;
  it->second.destroyWhenIdle = true;
  return false;
}

// The worker's stop and the wait for the calls inside share one stop time-out.
uint32_t HandleSet::CloseAndDestroy(void* handle) {
  SharedStopDeadline deadline(kWorkerStopTimeoutMs);
  const uint32_t closed = Close(handle);
  return FinishClose(handle, closed, deadline.RemainingMs());
}

// The close recorded with the member; the member cannot go while its closer holds the
// closing mark, so the close runs outside the lock.
uint32_t HandleSet::Close(void* handle) {
  MemberClose close = nullptr;
  {
    auto guard = lock_.Acquire();
    auto it = members_.find(handle);
    if (it != members_.end()) close = it->second.close;
  }
  return close != nullptr ? close(handle) : RC_OK;
}

uint32_t HandleSet::FinishClose(void* handle, uint32_t closed, uint32_t waitMs) {
  if (!OnWorkerThread()) WaitUntilIdle(handle, waitMs);
  if (!DestroyNowOrWhenIdle(handle)) return closed;
  const uint32_t destroyed = Destroy(handle);
  return IsFailure(destroyed) ? destroyed : closed;
}

// Through the virtual destructor of the handle base, which is the handler's first base.
uint32_t HandleSet::Destroy(void* handle) {
  auto* handler = static_cast<AnyHandleBase*>(handle);
  if (handler->KeptForServiceLibrary()) {
    Remove(handle);
    return RC_OK;
  }
  return GuardedCall([handler] { delete handler; });
}

// A snapshot of the addresses, ascending.
std::vector<const void*> HandleSet::Members() const {
  auto guard = lock_.Acquire();
  std::vector<const void*> result;
  result.reserve(members_.size());
  for (const auto& member : members_) result.push_back(member.first);
  std::sort(result.begin(), result.end());
  return result;
}

size_t HandleSet::Size() const {
  auto guard = lock_.Acquire();
  return members_.size();
}

uint32_t HandleSet::CallsInside(const void* value) const {
  auto guard = lock_.Acquire();
  auto it = members_.find(value);
  return it == members_.end() ? 0 : it->second.Calls();
}

namespace {
// Process-wide; constructed at load, destroyed at unload (which frees only the sets' own
// storage, never a handler).
HandleSet g_sets[kFamilyCount];
}  // namespace

HandleSet& HandleSetOf(Family family) { return g_sets[IndexOf(family)]; }

}  // namespace phoneapi
