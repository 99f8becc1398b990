#pragma once
// The world: every phone, every open manager, link and connection, the replies not yet
// released, the scripted faults, the event queue, the journal and the counters. One per
// process (simphone.dll is loaded once); every access holds the world lock.
//
// Where the phones live is decided once per process (phone_choice.h): in this world, or
// in the phone service (simphonesvc.exe) that every program of the user's session shares,
// when it runs and nothing gave this process a world of its own first. Everything but
// the phones stays in the process either way: links and their interfaces, replies and
// their counters, the journal, faults, the event queue and its delivery thread.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "../include/simphone.h"
#include "allocations.h"
#include "announcement.h"
#include "callback_interfaces.h"
#include "edge_memory.h"
#include "faults.h"
#include "journal.h"
#include "phone.h"
#include "world_lock.h"

namespace simphone {

struct DxifLink {
  std::wstring serial;
  std::set<IDXIFAPINotification*> sinks;
  size_t logCursor = 0;  // next DXIF log entry a READ_MORE answers
};

struct KelConnection {
  std::wstring serial;
  std::set<IKelNotify*> sinks;
  std::set<uint32_t> subscriptions;
};

// What a free call releases for one record: what the reply attached (ours) and what
// the caller attached to the request and the send took over.
struct PendingReply {
  const void* attached = nullptr;  // the record's pointer field after the reply
  std::vector<void*> ours;
  std::vector<void*> foreignBlocks;
  std::vector<wchar_t*> foreignStrings;
};

// A message record built by the simulator for delivery, with the blocks and strings it
// points to; every part keeps its address for the life of the message.
struct OwnedMessage {
  std::vector<uint8_t> record;
  std::vector<std::unique_ptr<uint8_t[]>> parts;
  void* Part(size_t bytes);
  wchar_t* String(const std::wstring& s);
  template <class T>
  T* Record() {
    record.assign(sizeof(T), 0);
    return reinterpret_cast<T*>(record.data());
  }
  // A mutated message (reply_mutator.h) lies at page edges instead: its record there, and
  // the edge blocks of the record and its parts, released with the message.
  void* placed = nullptr;
  size_t placedSize = 0;
  std::vector<EdgeBlock> edgeParts;
  void* Data() { return placed ? placed : record.data(); }
  size_t Size() const { return placed ? placedSize : record.size(); }
};

struct Event {
  ULONGLONG due = 0;
  std::wstring serial;
  uint32_t library = SIM_LIB_DXIF;
  bool linkNotice = false;
  uint32_t message = 0;
  std::shared_ptr<OwnedMessage> body;
  std::function<void()> action;  // runs under the lock when due, instead of a delivery
};

struct Gate {
  uint32_t waiting = 0;
  uint32_t arrived = 0;
  bool released = false;
};

enum class WorldMode {
  kUndecided,  // nothing has needed the phones yet
  kProcess,    // the phones are this world's own
  kShared,     // the phones are the phone service's (RemotePhones)
  kServing,    // this world is the phone service's: it holds the phones of every program
};

class World {
 public:
  static World& Instance();
  World() = default;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  WorldLock lock;
  std::vector<std::unique_ptr<Phone>> phones;
  // Where FindPhone last found each serial number; checked on every use (see FindPhone).
  std::unordered_map<std::wstring, size_t> phoneSlots;
  Allocations allocations;
  Journal journal;
  Faults faults;
  std::map<uint32_t, Gate> gates;
  std::set<uintptr_t> managers;
  // Found by hash: a call on a link costs the same with a thousand links open. Events are
  // delivered to the links in ascending handle order all the same (Deliver sorts).
  std::unordered_map<uintptr_t, DxifLink> dxifLinks;
  std::unordered_map<uintptr_t, KelConnection> kelConnections;
  std::map<const void*, PendingReply> qenPending;  // by structure / request header
  std::map<const void*, PendingReply> dxifPending;
  std::map<const void*, PendingReply> kelPending;
  std::vector<Event> events;
  std::string lastError;
  // Why the world file loaded at first use could not be loaded; while set, every
  // Initialize fails with SIM_E_WORLD_FILE (and hands this text to sim_last_error).
  std::string worldFileError;

  uint32_t initializeCalls[SIM_LIB_COUNT] = {};
  uint32_t terminateCalls[SIM_LIB_COUNT] = {};
  uint32_t initialized[SIM_LIB_COUNT] = {};
  uint32_t badFrees = 0, doubleFrees = 0, closedLinkCalls = 0, badRequests = 0;
  uint32_t foreignReleased = 0, deliveries = 0, deliveriesForeign = 0;
  uint32_t deliveryThreadId = 0;
  bool delivering = false;
  const void* deliveringSink = nullptr;
  bool configured = false;  // the control interface shaped the world: no default world
  // The control interface gave this process phones of its own (reset, load, set) before
  // the phones were needed: the phone service is not used.
  bool shaped = false;
  WorldMode mode = WorldMode::kUndecided;
  // Set by the phone service: receives every announcement instead of this world's links.
  std::function<void(const Announcement&)> announcer;

  void WakeAll() { lock.WakeAll(); }
  // Caller holds the lock in every function below.
  Phone* FindPhone(const std::wstring& serial);
  Phone& PhoneNamed(const std::wstring& serial);  // creates it when missing
  uintptr_t NewHandle(uint32_t library);
  // The handle NewHandle(library) gives next.
  uintptr_t PeekHandle(uint32_t library) const;
  // Loads the default world beside simphone.dll (or SIMPHONE_WORLD) the first time a
  // service library is used, when the phones are this world's own (decided before) and
  // the control interface was not used first.
  void EnsureWorld();
  // Makes this world the phone service's (simphonesvc.exe).
  void Serve(std::function<void(const Announcement&)> fanOut);
  // What a phone announces: to the announcer when one is set, else Publish.
  void Announce(const Announcement& a);
  // Turns an announcement into the incoming message of the phone's library and queues it
  // for the links of this world (events.cpp).
  void Publish(const Announcement& a);
  // Applies the faults that match site: waits out delays and gates (without the lock)
  // and returns the first deciding fault.
  FaultOutcome ApplyFaults(WorldLock::Guard& guard, const CallSite& site);
  // Whether the manager, link or connection `link` of `library` is open.
  bool LinkOpen(uint32_t library, uintptr_t link) const;
  // Queues an event; starts the delivery thread when needed.
  void Enqueue(Event e);
  // Waits (lock released meanwhile) until no delivery runs to sink, unless called on
  // the delivery thread itself; at most 5 s.
  void WaitSinkIdle(WorldLock::Guard& guard, const void* sink);
  // Waits (as WaitSinkIdle) while a delivery runs to an interface registered with library.
  void WaitLibraryIdle(WorldLock::Guard& guard, uint32_t library);
  // Drops every manager, link or connection of a library (its last Terminate).
  void DropLinks(uint32_t library);
  void Reset();
  void FillCounters(SIM_COUNTERS* c);
  // Starts the phone's scenario the first time one of its links registers an interface.
  void PlayScenario(Phone& phone);

  // Release of a pending reply (free calls): found by the record's address, or else by
  // the pointer the record holds (a caller that copied the record); false when none.
  bool ReleasePending(std::map<const void*, PendingReply>& table, const void* record, const void* attached = nullptr);
  // Notes the pointer that a reply left in the record, for ReleasePending.
  void NoteAttached(std::map<const void*, PendingReply>& table, const void* record, const void* attached);

 private:
  static DWORD WINAPI DeliveryMain(void*);
  void DeliveryLoop();
  void Deliver(WorldLock::Guard& guard, Event& e);
  uintptr_t nextHandle_ = 1;
  HANDLE deliveryThread_ = nullptr;  // never closed: the thread lives as long as the process
};

// Wide/narrow conversions (UTF-8).
std::wstring Widen(const std::string& s);
std::string Narrow(const std::wstring& s);

// Parses one "key = value" line of the world format into a phone (world_format.cpp).
bool ApplyPhoneKey(World& world, Phone& phone, const std::string& key, const std::string& value, std::string* error);
// Parses a world description (world_format.cpp); all or nothing: a text with a fault
// leaves the world unchanged and names the line (after `source`, the file's name, when
// given) in lastError.
uint32_t LoadWorldText(World& world, const std::string& text, const std::string& source = std::string());
// Reads and parses a world file; a path of any length (world.cpp).
uint32_t LoadWorldFile(World& world, const std::wstring& path);
// Reads a world file's text; SIM_E_BAD_ARGUMENT with *error naming the file and the
// fault when it cannot be read (world.cpp).
uint32_t ReadWorldFile(const std::wstring& path, std::string* text, std::string* error);

// Announces an incoming call / a call's state to the phone's links (events.cpp).
void AnnounceCall(World& world, const Phone& phone, const Call& call, bool incoming);
// Adds a log entry (entryId 0: from `fields`, a "log" or "kellog" value of the world
// format as the phone's platform takes it) or changes the fields given of the entry
// entryId; *id and *position receive the entry's (world_format.cpp). False with *error
// when the fields are not understood or no entry has that identifier.
bool EditLogEntry(Phone& phone, uint32_t entryId, const std::string& fields, uint32_t* id, uint32_t* position,
                  std::string* error);

}  // namespace simphone
