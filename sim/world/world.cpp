/*
 * Keeps the simulator's world: finds and creates phones, hands out handles, loads the world file,
 * holds calls back for scripted faults and frees what replies attached. On first use EnsureWorld
 * picks a path, which goes through LoadWorldFile and ReadWorldFile to the parser; a failure stays
 * in worldFileError. A reply's PendingReply is keyed by its record's address; NoteAttached adds
 * the pointer left in the record, and ReleasePending frees the blocks and counts what went wrong.
 * FillCounters reports those counts with the open links until Reset clears them.
 */
#include "world.h"

#include <cstdio>
#include <optional>

#include "module_folder.h"

namespace simphone {

World& World::Instance() {
  // Never destroyed: the delivery thread and late callers may still use it while the
  // process exits.
  static World* world = new World();
  return *world;
}

void* OwnedMessage::Part(size_t bytes) {
  // Each part is an array of its own, so when the vector grows only the pointers move and
  // addresses handed out earlier stay valid.
  parts.emplace_back(new uint8_t[bytes]());
  return parts.back().get();
}

wchar_t* OwnedMessage::String(const std::wstring& s) {
  auto* p = static_cast<wchar_t*>(Part((s.size() + 1) * sizeof(wchar_t)));
  // copy() writes no terminator; the extra element, zeroed by Part, serves as one. "abc" asks for
  // 4 wchar_t, 8 bytes on Windows.
  s.copy(p, s.size());
  return p;
}

// Most calls name a phone found before: its remembered slot is checked against the vector
// as it is now (any change of the phones may have moved or removed it), so a stale slot
// only costs the walk it saves.
Phone* World::FindPhone(const std::wstring& serial) {
  auto it = phoneSlots.find(serial);
  if (it != phoneSlots.end() && it->second < phones.size() && phones[it->second]->serial == serial) {
    return phones[it->second].get();
  }
  for (size_t i = 0; i < phones.size(); ++i) {
    if (phones[i]->serial == serial) {
      phoneSlots[serial] = i;
      return phones[i].get();
    }
  }
  // The map was not changed on this path since the lookup, so the iterator still holds.
  if (it != phoneSlots.end()) phoneSlots.erase(it);
  return nullptr;
}

Phone& World::PhoneNamed(const std::wstring& serial) {
  if (Phone* p = FindPhone(serial)) return *p;
  phones.push_back(std::make_unique<Phone>());
  phones.back()->serial = serial;
  return *phones.back();
}

uintptr_t World::NewHandle(uint32_t library) {
  // Distinct small values per library; never addresses, so nobody can mistake one for memory.
  const uintptr_t h = PeekHandle(library);
  ++nextHandle_;
  return h;
}

uintptr_t World::PeekHandle(uint32_t library) const {
  // Library 1 with the counter at 1 gives 0x52000001. The mask keeps the counter out of the
  // library byte, so the low part repeats after 16,777,216 handles.
  return (static_cast<uintptr_t>(0x51 + library) << 24) | (nextHandle_ & 0xFFFFFF);
}

// The value of an environment variable of any length; nothing when it is not set.
static std::optional<std::wstring> EnvironmentValue(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  // The first call counts the terminator and the second does not: "none" gives 5, then 4. A length
  // of size or more means the variable grew in between; an empty variable gives 0 and counts as
  // not set.
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return value;
}

// The text of a system error code, without its line end.
static std::string SystemMessage(DWORD code) {
  char text[256] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text, nullptr);
  std::string message(text, n);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : message + " (error " + std::to_string(code) + ")";
}

uint32_t ReadWorldFile(const std::wstring& path, std::string* contents, std::string* error) {
  // A full path at or beyond MAX_PATH opens only in its "\\?\" form.
  std::wstring opened = path;
  if (path.size() >= MAX_PATH && path.size() > 2 && path[1] == L':' && path.rfind(L"\\\\", 0) != 0) {
    opened = L"\\\\?\\" + path;
  }
  // A folder opens as nothing a reader can use (the system says "access denied"): name it.
  const DWORD attributes = GetFileAttributesW(opened.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing file would be
  // reported as a folder.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *error = "world file " + Narrow(path) + ": is a folder, not a file";
    return SIM_E_BAD_ARGUMENT;
  }
  // Other readers may share the file, but the open fails while another program holds it open for
  // writing.
  HANDLE file = CreateFileW(opened.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = "world file " + Narrow(path) + ": cannot be opened: " + SystemMessage(GetLastError());
    return SIM_E_BAD_ARGUMENT;
  }
  std::string& text = *contents;
  text.clear();
  char buf[4096];
  DWORD got = 0;
  BOOL read = TRUE;
  while ((read = ReadFile(file, buf, sizeof buf, &got, nullptr)) && got > 0) text.append(buf, got);
  // Taken before CloseHandle, which may replace the thread's last error. A successful read of 0
  // bytes is the end of the file, not an error.
  DWORD readError = read ? 0 : GetLastError();
  CloseHandle(file);
  if (!read) {
    *error = "world file " + Narrow(path) + ": cannot be read: " + SystemMessage(readError);
    return SIM_E_BAD_ARGUMENT;
  }
  return SIM_OK;
}

uint32_t LoadWorldFile(World& world, const std::wstring& path) {
  std::string text;
  if (ReadWorldFile(path, &text, &world.lastError) != SIM_OK) return SIM_E_BAD_ARGUMENT;
  return LoadWorldText(world, text, "world file " + Narrow(path));
}

void World::EnsureWorld() {
  static bool attempted = false;
  if (mode != WorldMode::kProcess || configured || attempted) return;
  // Set before the attempt, so a failed load is not tried again in this process; Reset does not
  // clear it.
  attempted = true;
  std::wstring path;
  if (auto named = EnvironmentValue(L"SIMPHONE_WORLD")) {
    // "none" leaves the world without phones and without an error.
    if (*named == L"none") return;
    path = *named;
  } else {
    path = ModuleFolderW() + L"default_world.txt";
  }
  // Copied because later errors overwrite lastError, while this one has to last until Reset.
  if (LoadWorldFile(*this, path) != SIM_OK) worldFileError = lastError;
}

void World::Serve(std::function<void(const Announcement&)> fanOut) {
  mode = WorldMode::kServing;
  configured = true;
  announcer = std::move(fanOut);
}

void World::Announce(const Announcement& a) {
  if (announcer)
    announcer(a);
  else
    Publish(a);
}

FaultOutcome World::ApplyFaults(WorldLock::Guard& guard, const CallSite& site) {
  FaultOutcome out;
  size_t cursor = 0;
  SIM_FAULT f;
  // Delays and gates are served in turn and the search goes on behind them; the first fault of
  // another kind ends it. A delay followed by such a fault therefore sleeps first and then returns
  // that fault.
  while (faults.Next(site, &cursor, &f)) {
    if (f.action == SIM_FAULT_DELAY) {
      guard.Unlocked([&] { Sleep(f.value); return 0; });
      continue;
    }
    if (f.action == SIM_FAULT_BLOCK || f.action == SIM_FAULT_HOLD) {
      // arrived keeps counting up while waiting falls again below; the wake lets threads that wait
      // for either number look again.
      Gate& g = gates[f.value];
      ++g.waiting;
      ++g.arrived;
      WakeAll();
      ULONGLONG until = GetTickCount64() + 30000;
      // A held call also ends when its own link closes; a blocked one, or a call without a link,
      // waits for the release or the 30 seconds.
      const bool endsWithLink = f.action == SIM_FAULT_HOLD && site.link != 0;
      while (!gates[f.value].released && GetTickCount64() < until && !(endsWithLink && !LinkOpen(site.library, site.link)))
        guard.Wait(200);
      --gates[f.value].waiting;
      continue;
    }
    out.active = true;
    out.fault = f;
    break;
  }
  return out;
}

bool World::LinkOpen(uint32_t library, uintptr_t link) const {
  if (library == SIM_LIB_DXIF) return dxifLinks.count(link) != 0;
  if (library == SIM_LIB_KEL) return kelConnections.count(link) != 0;
  // Every library other than the two above is looked up among the managers, whereas DropLinks
  // ignores a library it does not know.
  return managers.count(link) != 0;
}

void World::DropLinks(uint32_t library) {
  if (library == SIM_LIB_QEN) managers.clear();
  if (library == SIM_LIB_DXIF) dxifLinks.clear();
  if (library == SIM_LIB_KEL) kelConnections.clear();
}

void World::NoteAttached(std::map<const void*, PendingReply>& table, const void* record, const void* attached) {
  auto it = table.find(record);
  if (it != table.end()) it->second.attached = attached;
}

bool World::ReleasePending(std::map<const void*, PendingReply>& table, const void* record, const void* attached) {
  auto it = table.find(record);
  // A null pointer must not start this search: it would match the first entry whose attached is
  // still null.
  if (it == table.end() && attached) {
    for (it = table.begin(); it != table.end(); ++it)
      if (it->second.attached == attached) break;
  }
  if (it == table.end()) return false;
  for (void* p : it->second.ours) {
    FreeOutcome o = allocations.Free(p);
    if (o == FreeOutcome::AlreadyFreed) ++doubleFrees;
    if (o == FreeOutcome::NotOurs) ++badFrees;
  }
  for (void* p : it->second.foreignBlocks) {
    if (ReleaseForeignBlock(p))
      ++foreignReleased;
    else
      ++badFrees;
  }
  for (wchar_t* s : it->second.foreignStrings) {
    if (ReleaseForeignString(s))
      ++foreignReleased;
    else
      ++badFrees;
  }
  // Erased only after the loops, which read their lists from this entry. A second release of the
  // same record then finds nothing by its address.
  table.erase(it);
  return true;
}

void World::Reset() {
  phones.clear();
  phoneSlots.clear();
  qenPending.clear();
  dxifPending.clear();
  kelPending.clear();
  allocations.Clear();
  journal.Clear();
  faults.Clear();
  // The gates are opened, not erased: a waiting call looks its gate up again by number and counts
  // itself out there, and would otherwise find a new, closed one.
  for (auto& [id, g] : gates) g.released = true;  // nobody stays held by a fault of an old test
  WakeAll();
  managers.clear();
  dxifLinks.clear();
  kelConnections.clear();
  events.clear();
  for (uint32_t i = 0; i < SIM_LIB_COUNT; ++i) initializeCalls[i] = terminateCalls[i] = initialized[i] = 0;
  badFrees = doubleFrees = closedLinkCalls = badRequests = foreignReleased = deliveries = deliveriesForeign = 0;
  lastError.clear();
  worldFileError.clear();
  // Keeps EnsureWorld from filling the emptied world with the default phones. The handle counter
  // is not reset either, so new handles go on from the old ones.
  configured = true;
}

void World::FillCounters(SIM_COUNTERS* c) {
  *c = SIM_COUNTERS{};
  c->size = sizeof(SIM_COUNTERS);
  for (uint32_t i = 0; i < SIM_LIB_COUNT; ++i) {
    c->initialize_calls[i] = initializeCalls[i];
    c->terminate_calls[i] = terminateCalls[i];
    c->initialized[i] = initialized[i];
  }
  c->open_managers = static_cast<uint32_t>(managers.size());
  c->open_dxif_links = static_cast<uint32_t>(dxifLinks.size());
  c->open_kel_connections = static_cast<uint32_t>(kelConnections.size());
  for (auto& [h, l] : dxifLinks) c->dxif_interfaces += static_cast<uint32_t>(l.sinks.size());
  for (auto& [h, k] : kelConnections) {
    c->kel_interfaces += static_cast<uint32_t>(k.sinks.size());
    c->kel_subscriptions += static_cast<uint32_t>(k.subscriptions.size());
  }
  c->outstanding_payloads = allocations.Outstanding(AllocKind::Payload);
  c->outstanding_blocks = allocations.Outstanding(AllocKind::Block);
  c->outstanding_strings = allocations.Outstanding(AllocKind::String);
  c->strings_handed_over = allocations.handedOver();
  c->foreign_blocks_released = foreignReleased;
  c->bad_frees = badFrees;
  c->double_frees = doubleFrees;
  c->closed_link_calls = closedLinkCalls;
  c->bad_requests = badRequests;
  c->deliveries = deliveries;
  c->deliveries_on_foreign_thread = deliveriesForeign;
  c->delivery_thread_id = deliveryThreadId;
  // The delivery in progress counts as one more, so 0 means nothing is queued and nothing is
  // running.
  c->pending_events = static_cast<uint32_t>(events.size()) + (delivering ? 1 : 0);
}

std::wstring Widen(const std::string& s) {
  // The conversion call fails on a length of 0, so empty text is answered here. With an explicit
  // length no terminator is counted or written, and n is exactly the size of the result.
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string Narrow(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

}  // namespace simphone
