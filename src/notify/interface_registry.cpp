#include "notify/interface_registry.h"

#include <algorithm>

namespace phoneapi {

// The first kInline go inline; the one after them moves everything to the vector.
void InterfaceSnapshot::Add(void* clientInterface) {
  if (count_ < kInline) {
    inline_[count_++] = clientInterface;
    return;
  }
  if (overflow_.empty()) overflow_.assign(inline_, inline_ + kInline);
  overflow_.push_back(clientInterface);
  ++count_;
}

void InterfaceRegistry::Register(void* clientInterface) {
  auto guard = lock_.Acquire();
  interfaces_.insert(clientInterface);
}

// The removal and the look at the calls in progress happen under one lock with BeginCall,
// so a call either began before the removal (and is waited for) or never begins.
void InterfaceRegistry::Unregister(void* clientInterface, uint32_t waitMs) {
  auto guard = lock_.Acquire();
  interfaces_.erase(clientInterface);
  const DWORD self = ::GetCurrentThreadId();
  const ULONGLONG deadline = ::GetTickCount64() + waitMs;
  while (CalledElsewhere(clientInterface, self)) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return;
    ++waiters_;
    guard.WaitFor(callEnded_, static_cast<DWORD>(deadline - now));
    --waiters_;
  }
}

bool InterfaceRegistry::Contains(void* clientInterface) {
  auto guard = lock_.Acquire();
  return interfaces_.count(clientInterface) != 0;
}

void InterfaceRegistry::Snapshot(InterfaceSnapshot& snapshot) {
  auto guard = lock_.Acquire();
  for (void* clientInterface : interfaces_) snapshot.Add(clientInterface);
}

bool InterfaceRegistry::BeginCall(void* clientInterface) {
  auto guard = lock_.Acquire();
  if (interfaces_.count(clientInterface) == 0) return false;
  inProgress_.push_back({clientInterface, ::GetCurrentThreadId()});
  return true;
}

void InterfaceRegistry::EndCall(void* clientInterface) {
  auto guard = lock_.Acquire();
  const DWORD self = ::GetCurrentThreadId();
  auto call = std::find_if(inProgress_.begin(), inProgress_.end(), [&](const CallInProgress& c) {
    return c.clientInterface == clientInterface && c.thread == self;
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
