// Device management: managers, the device structure with its connections, general
// information and the property request.
#include "reply_mutator.h"
#include "service_call.h"
#include "service_functions.h"
#include "wire_records.h"

namespace simphone {

namespace {

// Checked before the entry loops run, so a request costs at most 65 entry copies: 64 properties
// and the closing entry.
constexpr uint32_t kMaxProperties = 64;

// Allocates the text and notes it in the pending reply, so that releasing the reply by its address
// covers it too. A phone without this text gives a null pointer, which differs from an empty
// string.
wchar_t* TrackedText(World& w, const Text& t, PendingReply& pending) {
  if (!t) return nullptr;
  BSTR s = w.allocations.AllocString(*t);
  if (s) pending.ours.push_back(s);
  return s;
}

// The common checks of the calls that take a manager and a serial number, with the
// faults of the call applied before the phone is looked up (a held call may outlive a
// reset of the world).
uint32_t CheckManagerAndPhone(ServiceCall& call, void* manager, const wchar_t* serial, uint32_t message,
                              const Phone** phone, FaultOutcome* f) {
  if (!call.Initialized()) return call.Bad(SIM_E_NOT_INITIALIZED);
  if (!call.world.managers.count(reinterpret_cast<uintptr_t>(manager))) return call.Closed();
  std::wstring sn;
  if (!SafeReadString(serial, &sn)) return call.Bad(SIM_E_BAD_ARGUMENT);
  *f = call.Faults(message, 0);
  if (!call.world.managers.count(reinterpret_cast<uintptr_t>(manager))) return call.Closed();
  uint32_t result = SIM_OK;
  *phone = call.LinkedPhone(sn, kPartDevice, &result);
  if (!*phone) return call.Done(result);
  return SIM_OK;
}

// A free of a structure with no reply on record: a double free when its first pointer
// was ours and is released, else a free of something never handed out.
uint32_t UnknownFree(ServiceCall& call, const void* firstPointer) {
  if (firstPointer && call.world.allocations.WasFreed(firstPointer)) {
    ++call.world.doubleFrees;
  } else {
    ++call.world.badFrees;
  }
  return call.Done(SIM_E_BAD_FREE);
}

}  // namespace

uint32_t QenOpenDM(void** manager) {
  ServiceCall call(SIM_LIB_QEN, "QENAOpenDM", 0, {Arg(manager)});
  if (!call.Initialized()) return call.Bad(SIM_E_NOT_INITIALIZED);
  FaultOutcome f = call.Faults(0, 0);
  if (f.active && f.fault.action == SIM_FAULT_FAIL) return call.Done(f.fault.code);
  uintptr_t h = call.world.NewHandle(SIM_LIB_QEN);
  // The handle joins the open managers only after the caller has received it, so a failed store
  // leaves no manager open that nobody can name.
  if (!SafeStore(manager, reinterpret_cast<void*>(h))) return call.Bad(SIM_E_BAD_ARGUMENT);
  call.world.managers.insert(h);
  return call.Done(SIM_OK);
}

uint32_t QenCloseDM(void* manager) {
  ServiceCall call(SIM_LIB_QEN, "QENACloseDM", 0, {Arg(manager)});
  if (!call.Initialized()) return call.Bad(SIM_E_NOT_INITIALIZED);
  // The manager is gone before faults are applied: a close that a fault makes fail has still
  // closed it, and closing it again reports a closed handle.
  if (!call.world.managers.erase(reinterpret_cast<uintptr_t>(manager))) return call.Closed();
  FaultOutcome f = call.Faults(0, 0);
  if (f.active && f.fault.action == SIM_FAULT_FAIL) return call.Done(f.fault.code);
  return call.Done(SIM_OK);
}

uint32_t QenGetDevice(void* manager, const wchar_t* serial, void* device) {
  ServiceCall call(SIM_LIB_QEN, "QENAGetDevice", 0, {Arg(manager), Arg(serial), Arg(device)});
  call.world.journal.AddString(call.index, serial);
  QenDeviceStructure before{};
  if (!SafeCopy(&before, device, sizeof before)) return call.Bad(SIM_E_BAD_ARGUMENT);
  call.world.journal.SetRecord(call.index, device, sizeof before);
  const Phone* phone = nullptr;
  FaultOutcome f;
  if (uint32_t r = CheckManagerAndPhone(call, manager, serial, 0, &phone, &f)) return r;
  if (f.active && f.fault.action == SIM_FAULT_FAIL) return call.Done(f.fault.code);

  World& w = call.world;
  PendingReply pending;
  QenDeviceStructure out{};
  for (int i = 0; i < 4; ++i) out.text[i] = TrackedText(w, phone->deviceText[i], pending);
  size_t n = phone->connections.size();
  if (n && !(f.active && f.fault.action == SIM_FAULT_NULL_PAYLOAD)) {
    auto* entries = static_cast<QenConnectionEntry*>(w.allocations.Alloc(AllocKind::Block, n * sizeof(QenConnectionEntry)));
    if (entries) {
      pending.ours.push_back(entries);
      for (size_t i = 0; i < n; ++i) {
        const Connection& c = phone->connections[i];
        entries[i].value1 = c.value1;
        entries[i].media = c.media;
        entries[i].text1 = TrackedText(w, c.text1, pending);
        entries[i].text2 = TrackedText(w, c.text2, pending);
        entries[i].value2 = c.value2;
      }
      out.connections = entries;
    }
  }
  out.connectionCount = static_cast<uint32_t>(n);
  if (f.active && f.fault.action == SIM_FAULT_MALFORMED) out.connectionCount += f.fault.value ? f.fault.value : 1;
  if (f.active && f.fault.action == SIM_FAULT_NULL_PAYLOAD) out.connectionCount = 0;
  w.qenPending[device] = std::move(pending);
  if (f.active && f.fault.action == SIM_FAULT_MUTATE) MutateQenDevice(w, device, &out, MutationSeed(f.fault));
  if (!SafeCopy(device, &out, sizeof out)) {
    w.ReleasePending(w.qenPending, device);
    return call.Bad(SIM_E_BAD_ARGUMENT);
  }
  return call.Done(SIM_OK);
}

// Releases what is on record for this address instead of following the pointers in the structure,
// which a mutated reply or the caller may have changed. The value argument is only journaled.
uint32_t QenFreeDeviceStructure(uint32_t value, void* device) {
  ServiceCall call(SIM_LIB_QEN, "QENAFreeDeviceStructure", 0, {value, Arg(device)});
  if (!call.Initialized()) return call.Bad(SIM_E_NOT_INITIALIZED);
  QenDeviceStructure d{};
  if (!SafeCopy(&d, device, sizeof d)) return call.Bad(SIM_E_BAD_ARGUMENT);
  if (!call.world.ReleasePending(call.world.qenPending, device)) {
    // With no reply on record, the first non-null pointer, connections before texts, decides how
    // the free is counted.
    const void* first = d.connections;
    for (int i = 0; i < 4 && !first; ++i) first = d.text[i];
    if (!first) return call.Done(SIM_OK);  // nothing was handed out in it
    return UnknownFree(call, first);
  }
  // Clearing the pointers makes a repeated free of the same structure find nothing in it and
  // answer SIM_OK. A repeat through a copy made earlier still carries the old pointers and is
  // counted by UnknownFree.
  QenDeviceStructure cleared{};
  SafeCopy(device, &cleared, sizeof cleared);
  return call.Done(SIM_OK);
}

uint32_t QenGetDeviceInfo(void* manager, const wchar_t* serial, uint32_t kind, void* info) {
  ServiceCall call(SIM_LIB_QEN, "QENAGetDeviceInfo", kind, {Arg(manager), Arg(serial), kind, Arg(info)});
  World& w = call.world;
  if (kind != kQenPropertyKind) w.journal.AddString(call.index, serial);
  QenPropertyRequest header{};
  std::vector<QenPropertyEntry> entries;
  if (kind == kQenPropertyKind) {
    // Copy the caller's request first, so that the journal holds it whatever follows.
    if (!SafeCopy(&header, info, sizeof header)) return call.Bad(SIM_E_BAD_ARGUMENT);
    w.journal.SetRecord(call.index, info, sizeof header);
    if (header.size != sizeof header || header.count > kMaxProperties) return call.Bad(SIM_E_BAD_RECORD);
    for (uint32_t i = 0; i <= header.count; ++i) {
      QenPropertyEntry e{};
      if (!SafeCopy(&e, header.entries + i, sizeof e)) {
        w.journal.AddBlock(call.index, nullptr, 0);
        return call.Bad(SIM_E_BAD_RECORD);
      }
      entries.push_back(e);
      if (e.size == 0) break;
    }
    w.journal.AddBlock(call.index, header.entries, entries.size() * sizeof(QenPropertyEntry));
    for (auto& e : entries)
      if (e.size) w.journal.AddString(call.index, e.name);
    w.journal.AddString(call.index, serial);
    if (entries.back().size != 0 || entries.size() != header.count + 1) return call.Bad(SIM_E_BAD_RECORD);
  }
  const Phone* phone = nullptr;
  FaultOutcome f;
  if (uint32_t r = CheckManagerAndPhone(call, manager, serial, kind, &phone, &f)) return r;
  if (f.active && f.fault.action == SIM_FAULT_FAIL) return call.Done(f.fault.code);

  if (kind == kQenGeneralInfoKind) {
    void* existing = nullptr;
    if (!SafeCopy(&existing, info, sizeof existing)) return call.Bad(SIM_E_BAD_ARGUMENT);
    PendingReply pending;
    auto* g = static_cast<QenGeneralInfo*>(w.allocations.Alloc(AllocKind::Block, sizeof(QenGeneralInfo)));
    if (!g) return call.Done(SIM_E_BAD_ARGUMENT);
    pending.ours.push_back(g);
    g->size = sizeof(QenGeneralInfo);
    g->platform = phone->platform;
    for (int i = 0; i < 3; ++i) g->text[i] = TrackedText(w, phone->infoText[i], pending);
    g->value1 = phone->infoValue[0];
    g->value2 = phone->infoValue[1];
    w.qenPending[g] = std::move(pending);
    void* out = g;
    if (f.active && f.fault.action == SIM_FAULT_MUTATE) out = MutateQenGeneralInfo(w, g, MutationSeed(f.fault));
    if (!SafeStore(static_cast<void**>(info), out)) {
      if (out) w.ReleasePending(w.qenPending, out);
      return call.Bad(SIM_E_BAD_ARGUMENT);
    }
    return call.Done(SIM_OK);
  }
  if (kind != kQenPropertyKind) return call.Done(SIM_E_NOT_SUPPORTED);

  if (phone->propertyResult) return call.Done(phone->propertyResult);
  bool answerNone = f.active && f.fault.action == SIM_FAULT_NULL_PAYLOAD;
  PendingReply pending;
  for (uint32_t i = 0; i < header.count; ++i) {
    QenPropertyEntry e = entries[i];
    if (e.value) ++w.badRequests;  // values must be null before the call
    std::wstring name;
    SafeReadString(e.name, &name);
    auto it = phone->properties.find(name);
    bool answered = !answerNone && it != phone->properties.end();
    e.status = answered ? 0 : kQenPropertyNotAnswered;
    e.value = answered ? TrackedText(w, it->second, pending) : nullptr;
    SafeCopy(header.entries + i, &e, sizeof e);
  }
  const bool mutate = f.active && f.fault.action == SIM_FAULT_MUTATE;
  if (!pending.ours.empty() || mutate) w.qenPending[info] = std::move(pending);
  if (mutate) MutateQenProperties(w, info, header.entries, header.count, MutationSeed(f.fault));
  return call.Done(SIM_OK);
}

uint32_t QenFreeDeviceInfoStructure(uint32_t kind, void* info) {
  ServiceCall call(SIM_LIB_QEN, "QENAFreeDeviceInfoStructure", kind, {kind, Arg(info)});
  World& w = call.world;
  if (!call.Initialized()) return call.Bad(SIM_E_NOT_INITIALIZED);
  if (!info) return call.Bad(SIM_E_BAD_ARGUMENT);
  if (kind == kQenGeneralInfoKind) {
    // Here info is the structure itself, not the address of the pointer that received it.
    if (!w.ReleasePending(w.qenPending, info)) return UnknownFree(call, info);
    return call.Done(SIM_OK);
  }
  if (kind != kQenPropertyKind) return call.Bad(SIM_E_NOT_SUPPORTED);
  QenPropertyRequest header{};
  if (!SafeCopy(&header, info, sizeof header) || header.count > kMaxProperties) return call.Bad(SIM_E_BAD_RECORD);
  // Noted before the entries are read, as it decides whether non-null values belong to a reply on
  // record or are a wrong free.
  bool had = w.qenPending.count(info) != 0;
  // Values we never handed out (or handed out and released already) are not touched.
  const void* firstValue = nullptr;
  for (uint32_t i = 0; i < header.count; ++i) {
    QenPropertyEntry e{};
    if (!SafeCopy(&e, header.entries + i, sizeof e)) break;
    if (e.value && !firstValue) firstValue = e.value;
  }
  if (!had) {
    if (!firstValue) return call.Done(SIM_OK);  // nothing was answered
    return UnknownFree(call, firstValue);
  }
  w.ReleasePending(w.qenPending, info);
  for (uint32_t i = 0; i < header.count; ++i) {
    QenPropertyEntry e{};
    if (!SafeCopy(&e, header.entries + i, sizeof e)) break;
    // Only the value is reset; name, size and status stay as they were. A second free of the
    // request then finds no values and answers SIM_OK.
    e.value = nullptr;
    SafeCopy(header.entries + i, &e, sizeof e);
  }
  return call.Done(SIM_OK);
}

}  // namespace simphone
