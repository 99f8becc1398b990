#include "api/handle_set.h"

#include "api/handler_lifetime.h"

namespace phoneapi {

// Adds a newly constructed handler; it is not open until it is handed out.
void HandleSet::Insert(const void* handler) {
  auto guard = lock_.Acquire();
  members_[handler] = Member{};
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

// Counts one more call inside an open member.
bool HandleSet::AcquireCall(const void* value) {
  auto guard = lock_.Acquire();
  auto it = members_.find(value);
  if (it == members_.end() || !IsOpen(it->second)) return false;
  ++it->second.callsInside;
  return true;
}

// Counts a call out; the last call out of a member the close-all left behind closes it.
void HandleSet::ReleaseCall(const void* value) {
  bool closeNow = false;
  {
    auto guard = lock_.Acquire();
    auto it = members_.find(value);
    if (it == members_.end() || it->second.callsInside == 0) return;
    if (--it->second.callsInside != 0) return;
    if (it->second.closeWhenIdle) {
      it->second.closeWhenIdle = false;
      closeNow = true;
    } else if (it->second.closing) {
      ::WakeAllConditionVariable(&idle_);
    }
  }
  if (closeNow) CloseAndDestroyLeftBehind(family_, const_cast<void*>(value));
}

// Marks an open member closing for CloseHandle.
bool HandleSet::BeginClose(const void* value) {
  auto guard = lock_.Acquire();
  auto it = members_.find(value);
  if (it == members_.end() || !IsOpen(it->second)) return false;
  it->second.closing = true;
  return true;
}

// Sleeps on the set's condition until the member has no call inside or is gone.
void HandleSet::WaitUntilIdle(const void* value) {
  auto guard = lock_.Acquire();
  for (;;) {
    auto it = members_.find(value);
    if (it == members_.end() || it->second.callsInside == 0) return;
    guard.Wait(idle_);
  }
}

// Marks a member closing for the close-all and decides who finishes the close.
HandleSet::Claim HandleSet::ClaimForClose(const void* value) {
  auto guard = lock_.Acquire();
  auto it = members_.find(value);
  if (it == members_.end() || !IsOpen(it->second)) return Claim::NotOpen;
  it->second.closing = true;
  if (it->second.callsInside == 0) return Claim::Idle;
  // The claimer holds the member like a call until it gives it back with ReleaseCall.
  ++it->second.callsInside;
  it->second.closeWhenIdle = true;
  return Claim::Deferred;
}

// A snapshot of the addresses, ascending.
std::vector<const void*> HandleSet::Members() const {
  auto guard = lock_.Acquire();
  std::vector<const void*> result;
  result.reserve(members_.size());
  for (const auto& member : members_) result.push_back(member.first);
  return result;
}

size_t HandleSet::Size() const {
  auto guard = lock_.Acquire();
  return members_.size();
}

uint32_t HandleSet::CallsInside(const void* value) const {
  auto guard = lock_.Acquire();
  auto it = members_.find(value);
  return it == members_.end() ? 0 : it->second.callsInside;
}

namespace {
// Process-wide; constructed at load, destroyed at unload (which frees only the sets' own
// storage, never a handler).
HandleSet g_sets[kFamilyCount] = {HandleSet(Family::DeviceInfo), HandleSet(Family::CallControl),
                       HandleSet(Family::EventLog), HandleSet(Family::DeviceControl)};
}  // namespace

HandleSet& HandleSetOf(Family family) { return g_sets[IndexOf(family)]; }

}  // namespace phoneapi
