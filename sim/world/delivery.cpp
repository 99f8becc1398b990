// The delivery thread: takes queued events when they are due and calls the callback
// interfaces registered on the phone's links, with the world lock released during each
// call. Callers' code therefore never runs on the thread that injected the event, and
// unregistering waits until a delivery to that interface has returned.
#include <algorithm>

#include "world.h"

namespace simphone {

namespace {

// The calls into foreign code. Each guard below reaches its call through a volatile
// function pointer, so the compiler can neither inline it nor move the load of the
// interface's table into the guarded function, where a fault would not be caught.
uint32_t CallDxifMessage(IDXIFAPINotification* sink, void* record) { return sink->MessageArrived(record); }
uint32_t CallDxifNotice(IDXIFAPINotification* sink) { return sink->LinkNotice(); }
uint32_t CallKelMessage(IKelNotify* sink, uint32_t id, void* record) { return sink->MessageArrived(id, record); }
uint32_t CallKelNotice(IKelNotify* sink) { return sink->LinkNotice(); }
uint32_t (*volatile dxifMessageThrough)(IDXIFAPINotification*, void*) = &CallDxifMessage;
uint32_t (*volatile dxifNoticeThrough)(IDXIFAPINotification*) = &CallDxifNotice;
uint32_t (*volatile kelMessageThrough)(IKelNotify*, uint32_t, void*) = &CallKelMessage;
uint32_t (*volatile kelNoticeThrough)(IKelNotify*) = &CallKelNotice;

// Guards without C++ objects to unwind, so that a fault in a callback is counted as a
// result instead of ending the process.
uint32_t GuardedDxifMessage(IDXIFAPINotification* sink, void* record) {
  __try {
    return dxifMessageThrough(sink, record);
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    return 0xFFFFFFFFu;
  }
}
uint32_t GuardedDxifNotice(IDXIFAPINotification* sink) {
  __try {
    return dxifNoticeThrough(sink);
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    return 0xFFFFFFFFu;
  }
}
uint32_t GuardedKelMessage(IKelNotify* sink, uint32_t id, void* record) {
  __try {
    return kelMessageThrough(sink, id, record);
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    return 0xFFFFFFFFu;
  }
}
uint32_t GuardedKelNotice(IKelNotify* sink) {
  __try {
    return kelNoticeThrough(sink);
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    return 0xFFFFFFFFu;
  }
}

struct Target {
  const void* sink;
  uintptr_t link;
};

}  // namespace

void World::Enqueue(Event e) {
  if (!e.due) e.due = GetTickCount64();
  events.push_back(std::move(e));
  if (!deliveryThread_) {
    // The thread runs this module's code until the process ends, so the module must
    // never be unloaded under it, whoever releases it.
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&World::DeliveryMain), &self);
    DWORD id = 0;
    deliveryThread_ = CreateThread(nullptr, 0, &World::DeliveryMain, this, 0, &id);
    deliveryThreadId = id;
  }
  WakeAll();
}

DWORD WINAPI World::DeliveryMain(void* self) {
  static_cast<World*>(self)->DeliveryLoop();
  return 0;
}

void World::DeliveryLoop() {
  auto guard = lock.Acquire();
  for (;;) {
    if (events.empty()) {
      guard.Wait(1000);
      continue;
    }
    size_t first = 0;
    for (size_t i = 1; i < events.size(); ++i)
      if (events[i].due < events[first].due) first = i;
    ULONGLONG now = GetTickCount64();
    if (events[first].due > now) {
      guard.Wait(static_cast<DWORD>(events[first].due - now));
      continue;
    }
    Event e = std::move(events[first]);
    events.erase(events.begin() + static_cast<ptrdiff_t>(first));
    delivering = true;
    if (e.action)
      e.action();
    else
      Deliver(guard, e);
    delivering = false;
    deliveringSink = nullptr;
    WakeAll();
  }
}

void World::Deliver(WorldLock::Guard& guard, Event& e) {
  std::vector<Target> targets;
  if (e.library == SIM_LIB_DXIF) {
    for (auto& [h, link] : dxifLinks)
      if (link.serial == e.serial)
        for (auto* s : link.sinks) targets.push_back({s, h});
  } else {
    for (auto& [h, conn] : kelConnections)
      if (conn.serial == e.serial && (e.linkNotice || conn.subscriptions.count(e.message)))
        for (auto* s : conn.sinks) targets.push_back({s, h});
  }
  // Links in ascending handle order, each link's interfaces in their own order.
  std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) { return a.link < b.link; });
  for (const Target& t : targets) {
    // The interface may have been unregistered by an earlier callback of this event.
    bool still = false;
    if (e.library == SIM_LIB_DXIF) {
      auto it = dxifLinks.find(t.link);
      still = it != dxifLinks.end() && it->second.sinks.count(static_cast<IDXIFAPINotification*>(const_cast<void*>(t.sink)));
    } else {
      auto it = kelConnections.find(t.link);
      still = it != kelConnections.end() && it->second.sinks.count(static_cast<IKelNotify*>(const_cast<void*>(t.sink)));
    }
    if (!still) continue;
    const char* name = e.library == SIM_LIB_DXIF
                           ? (e.linkNotice ? "IDXIFAPINotification::LinkNotice" : "IDXIFAPINotification::MessageArrived")
                           : (e.linkNotice ? "IKelNotify::LinkNotice" : "IKelNotify::MessageArrived");
    uint32_t j = journal.Add(e.library, SIM_JOURNAL_DELIVERY, name, e.message,
                             {reinterpret_cast<uintptr_t>(t.sink), t.link});
    void* record = e.body ? e.body->Data() : nullptr;
    if (record) journal.SetRecord(j, record, e.body->Size());
    deliveringSink = t.sink;
    ++deliveries;
    if (GetCurrentThreadId() != deliveryThreadId) ++deliveriesForeign;
    uint32_t result = guard.Unlocked([&] {
      if (e.library == SIM_LIB_DXIF) {
        auto* s = static_cast<IDXIFAPINotification*>(const_cast<void*>(t.sink));
        return e.linkNotice ? GuardedDxifNotice(s) : GuardedDxifMessage(s, record);
      }
      auto* s = static_cast<IKelNotify*>(const_cast<void*>(t.sink));
      return e.linkNotice ? GuardedKelNotice(s) : GuardedKelMessage(s, e.message, record);
    });
    deliveringSink = nullptr;
    WakeAll();
    // The journal may have been cleared by a reset during the call.
    if (j < journal.Count()) journal.SetResult(j, result);
  }
}

void World::WaitSinkIdle(WorldLock::Guard& guard, const void* sink) {
  if (GetCurrentThreadId() == deliveryThreadId) return;
  ULONGLONG until = GetTickCount64() + 5000;
  while (deliveringSink == sink && GetTickCount64() < until) guard.Wait(100);
}

void World::WaitLibraryIdle(WorldLock::Guard& guard, uint32_t library) {
  if (!deliveringSink) return;
  bool ours = false;
  if (library == SIM_LIB_DXIF)
    for (auto& [h, l] : dxifLinks) ours |= l.sinks.count(static_cast<IDXIFAPINotification*>(const_cast<void*>(deliveringSink))) != 0;
  if (library == SIM_LIB_KEL)
    for (auto& [h, k] : kelConnections) ours |= k.sinks.count(static_cast<IKelNotify*>(const_cast<void*>(deliveringSink))) != 0;
  if (ours) WaitSinkIdle(guard, deliveringSink);
}

}  // namespace simphone
