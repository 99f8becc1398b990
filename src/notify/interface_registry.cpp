#include "notify/interface_registry.h"

#include <algorithm>

#include "base/deadline.h"
#include "phoneapi.h"

namespace phoneapi {
namespace {

// The interfaces are kept sorted by address: a walk steps to the next one above the last
// it visited, and a registration looks its interface up by halves.
template <class Entries>
auto FirstNotBelow(Entries& entries, void* clientInterface) {
  return std::lower_bound(entries.begin(), entries.end(), clientInterface,
                          [](const auto& entry, void* value) { return entry.clientInterface < value; });
}

}  // namespace

void InterfaceRegistry::Register(void* clientInterface) {
  auto guard = lock_.Acquire();
  auto at = FirstNotBelow(interfaces_, clientInterface);
  if (at == interfaces_.end() || at->clientInterface != clientInterface) {
    interfaces_.insert(at, Registered{clientInterface, nextNumber_});
    ++nextNumber_;
  }
}

// The removal and the look at the calls in progress happen under one lock with NextCall,
// so a call either began before the removal (and is waited for) or never begins.
uint32_t InterfaceRegistry::Unregister(void* clientInterface, uint32_t waitMs) {
  auto guard = lock_.Acquire();
  const Deadline deadline(waitMs);
  auto at = FirstNotBelow(interfaces_, clientInterface);
  if (at != interfaces_.end() && at->clientInterface == clientInterface) interfaces_.erase(at);
  const DWORD self = ::GetCurrentThreadId();
  const bool ended = WaitUntil(deadline, [&] { return !CalledElsewhere(clientInterface, self); }, [&](uint32_t leftMs) {
    ++waiters_;
    guard.WaitFor(callEnded_, leftMs);
    --waiters_;
  });
  return ended ? RC_OK : RC_NOTIFICATION_STILL_RUNNING;
}

uint32_t InterfaceRegistry::WaitingUnregistrations() {
  auto guard = lock_.Acquire();
  return waiters_;
}

bool InterfaceRegistry::Contains(void* clientInterface) {
  auto guard = lock_.Acquire();
  auto at = FirstNotBelow(interfaces_, clientInterface);
  return at != interfaces_.end() && at->clientInterface == clientInterface;
}

void* InterfaceRegistry::NextCall(InterfaceWalk& walk) {
  auto guard = lock_.Acquire();
  auto next = interfaces_.begin();
  if (!walk.started) {
    walk.started = true;
    walk.registeredBefore = nextNumber_;
  } else {
    EndCallLocked(walk);
    next = std::upper_bound(interfaces_.begin(), interfaces_.end(), walk.position,
                            [](void* value, const Registered& entry) { return value < entry.clientInterface; });
  }
  return BeginNextLocked(walk, next);
}

void* InterfaceRegistry::RestartWalk(InterfaceWalk& walk) {
  auto guard = lock_.Acquire();
  EndCallLocked(walk);
  walk = InterfaceWalk{};
  walk.started = true;
  walk.registeredBefore = nextNumber_;
  return BeginNextLocked(walk, interfaces_.begin());
}

// Interfaces registered after the walk began are passed over, here and in telling whether
// the one called is the walk's last.
void* InterfaceRegistry::BeginNextLocked(InterfaceWalk& walk, std::vector<Registered>::iterator next) {
  auto visited = [&](std::vector<Registered>::iterator at) {
    while (at != interfaces_.end() && at->number >= walk.registeredBefore) ++at;
    return at;
  };
  next = visited(next);
  if (next == interfaces_.end()) return nullptr;
  inProgress_.push_back({next->clientInterface, ::GetCurrentThreadId()});
  walk.position = next->clientInterface;
  walk.inCall = true;
  walk.last = visited(next + 1) == interfaces_.end();
  return walk.position;
}

void InterfaceRegistry::EndWalk(InterfaceWalk& walk) {
  auto guard = lock_.Acquire();
  EndCallLocked(walk);
}

void InterfaceRegistry::EndCallLocked(InterfaceWalk& walk) {
  if (!walk.inCall) return;
  walk.inCall = false;
  const DWORD self = ::GetCurrentThreadId();
  auto call = std::find_if(inProgress_.begin(), inProgress_.end(), [&](const CallInProgress& c) {
    return c.clientInterface == walk.position && c.thread == self;
  });
  if (call != inProgress_.end()) inProgress_.erase(call);
  if (waiters_ != 0) ::WakeAllConditionVariable(&callEnded_);
}

bool InterfaceRegistry::CalledElsewhere(void* clientInterface, DWORD self) const {
  return std::any_of(inProgress_.begin(), inProgress_.end(), [&](const CallInProgress& c) {
    return c.clientInterface == clientInterface && c.thread != self;
  });
}

}  // namespace phoneapi
