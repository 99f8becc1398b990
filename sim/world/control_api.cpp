// The control interface of simphone.h: every export takes the world lock and marks the
// world as shaped by its user (no default world is loaded behind a test's back).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "events.h"
#include "world.h"

using namespace simphone;

namespace {

// Takes the world lock; a call that shapes the world (reset, load, set, fault) also
// stops the default world from being loaded later.
struct Control {
  World& w = World::Instance();
  WorldLock::Guard guard{w.lock};
  explicit Control(bool shapes = false) {
    if (shapes) w.configured = true;
  }
};

// Copies text into a caller buffer; SIM_E_BAD_ARGUMENT when it does not fit.
uint32_t CopyOut(const std::string& text, char* buffer, uint32_t capacity) {
  if (!buffer || capacity <= text.size()) return SIM_E_BAD_ARGUMENT;
  memcpy(buffer, text.c_str(), text.size() + 1);
  return SIM_OK;
}

// A text as sim_phone_get gives it: "<null>" when the phone gives none.
std::string Shown(const Text& text) { return text ? Narrow(*text) : std::string("<null>"); }

// What the device-management library reports about the phone, by the keys of
// sim_phone_get; nothing for another key.
std::optional<std::string> ReportedValue(const Phone& p, const std::string& k) {
  auto indexed = [&](const char* prefix, size_t count) -> int {
    size_t n = strlen(prefix);
    if (k.size() != n + 1 || k.compare(0, n, prefix) != 0 || k[n] < '1' || k[n] > static_cast<char>('0' + count)) return -1;
    return k[n] - '1';
  };
  if (int i = indexed("device.text", 4); i >= 0) return Shown(p.deviceText[i]);
  if (int i = indexed("info.text", 3); i >= 0) return Shown(p.infoText[i]);
  if (int i = indexed("info.value", 2); i >= 0) return std::to_string(p.infoValue[i]);
  if (k == "connections") return std::to_string(p.connections.size());
  if (k.rfind("connection.", 0) == 0) {
    size_t dot = k.find('.', 11);
    if (dot == std::string::npos) return std::nullopt;
    size_t n = static_cast<size_t>(atoi(k.substr(11, dot - 11).c_str()));
    if (n == 0 || n > p.connections.size()) return std::nullopt;
    const Connection& c = p.connections[n - 1];
    std::string field = k.substr(dot + 1);
    if (field == "media") return std::to_string(c.media);
    if (field == "value1") return std::to_string(c.value1);
    if (field == "value2") return std::to_string(c.value2);
    if (field == "text1") return Shown(c.text1);
    if (field == "text2") return Shown(c.text2);
  }
  return std::nullopt;
}

Phone* Named(World& w, const char* serial) { return serial ? w.FindPhone(Widen(serial)) : nullptr; }

}  // namespace

extern "C" {

SIMPHONE_API uint32_t sim_reset(void) {
  Control c(true);
  c.w.Reset();
  return SIM_OK;
}

SIMPHONE_API uint32_t sim_load_world_text(const char* text) {
  Control c(true);
  if (!text) return SIM_E_BAD_ARGUMENT;
  return LoadWorldText(c.w, text);
}

SIMPHONE_API uint32_t sim_load_world_file(const char* path) {
  Control c(true);
  if (!path) {
    c.w.lastError = "world file (null): no path given";
    return SIM_E_BAD_ARGUMENT;
  }
  return LoadWorldFile(c.w, Widen(path));
}

SIMPHONE_API uint32_t sim_phone_set(const char* serial, const char* key, const char* value) {
  Control c(true);
  if (!serial || !*serial || !key || !value) return SIM_E_BAD_ARGUMENT;
  const bool existed = c.w.FindPhone(Widen(serial)) != nullptr;
  Phone& p = c.w.PhoneNamed(Widen(serial));
  std::string error;
  if (!ApplyPhoneKey(c.w, p, key, value, &error)) {
    if (!existed) c.w.phones.pop_back();  // a refused line creates no phone
    c.w.lastError = error;
    return SIM_E_SYNTAX;
  }
  return SIM_OK;
}

SIMPHONE_API uint32_t sim_phone_get(const char* serial, const char* key, char* buffer, uint32_t capacity) {
  Control c;
  Phone* p = Named(c.w, serial);
  if (!p || !key) return SIM_E_UNKNOWN_PHONE;
  std::string k = key;
  if (k == "wallpaper") return CopyOut(Narrow(p->wallpaper), buffer, capacity);
  if (k.rfind("ringtone.", 0) == 0 && k.size() == 10 && k[9] >= '1' && k[9] <= '4')
    return CopyOut(Narrow(p->ringtone[k[9] - '0']), buffer, capacity);
  if (k == "calls") return CopyOut(std::to_string(p->calls.size()), buffer, capacity);
  if (k == "platform") {
    char t[16];
    snprintf(t, sizeof t, "0x%X", p->platform);
    return CopyOut(t, buffer, capacity);
  }
  if (k.rfind("call.", 0) == 0) {
    Call* call = p->FindCall(static_cast<uint8_t>(atoi(k.c_str() + 5)));
    if (!call) return SIM_E_BAD_ARGUMENT;
    char t[96];
    snprintf(t, sizeof t, "type=%u state=%u detail=%u op=%u attribute=%u numbertype=%u number=", call->type, call->state,
             call->detail, call->lastOperation, call->numberAttribute, call->numberType);
    return CopyOut(t + Narrow(call->number), buffer, capacity);
  }
  if (std::optional<std::string> reported = ReportedValue(*p, k)) return CopyOut(*reported, buffer, capacity);
  auto it = p->keys.find(k);
  if (it == p->keys.end()) return SIM_E_BAD_ARGUMENT;
  return CopyOut(it->second, buffer, capacity);
}

SIMPHONE_API uint32_t sim_phone_serial(uint32_t index, char* buffer, uint32_t capacity) {
  Control c;
  c.w.EnsureWorld();
  if (!c.w.worldFileError.empty()) {
    c.w.lastError = c.w.worldFileError;
    return SIM_E_WORLD_FILE;
  }
  if (index >= c.w.phones.size()) return SIM_E_UNKNOWN_PHONE;
  return CopyOut(Narrow(c.w.phones[index]->serial), buffer, capacity);
}

SIMPHONE_API const char* sim_last_error(void) {
  // The text stays valid until the next control call changes it.
  return World::Instance().lastError.c_str();
}

SIMPHONE_API uint32_t sim_fault_add(const SIM_FAULT* fault) {
  Control c(true);
  if (!fault || fault->size != sizeof(SIM_FAULT) || fault->library >= SIM_LIB_COUNT || fault->action < SIM_FAULT_FAIL ||
      fault->action > kLastFaultAction || !memchr(fault->entry, 0, sizeof fault->entry))
    return SIM_E_BAD_ARGUMENT;
  c.w.faults.Add(*fault);
  if (fault->action == SIM_FAULT_BLOCK || fault->action == SIM_FAULT_HOLD) c.w.gates[fault->value].released = false;
  return SIM_OK;
}

SIMPHONE_API uint32_t sim_fault_clear(void) {
  Control c;
  c.w.faults.Clear();
  return SIM_OK;
}

SIMPHONE_API uint32_t sim_gate_wait_arrived(uint32_t gate, uint32_t timeout_ms) {
  Control c;
  ULONGLONG until = GetTickCount64() + timeout_ms;
  while (c.w.gates[gate].waiting == 0) {
    ULONGLONG now = GetTickCount64();
    if (now >= until) return SIM_E_TIMEOUT;
    c.guard.Wait(static_cast<DWORD>(until - now));
  }
  return SIM_OK;
}

SIMPHONE_API uint32_t sim_gate_release(uint32_t gate) {
  Control c;
  c.w.gates[gate].released = true;
  c.w.WakeAll();
  return SIM_OK;
}

SIMPHONE_API uint32_t sim_event_incoming_call(const char* serial, const char* number, uint32_t call_type, uint32_t* call_id) {
  Control c;
  Phone* p = Named(c.w, serial);
  if (!p) return SIM_E_UNKNOWN_PHONE;
  return InjectIncomingCall(c.w, *p, number ? Widen(number) : std::wstring(), static_cast<uint8_t>(call_type), call_id);
}

SIMPHONE_API uint32_t sim_event_call_state(const char* serial, uint32_t call_id, uint32_t state, uint32_t detail, uint32_t cause) {
  Control c;
  Phone* p = Named(c.w, serial);
  if (!p) return SIM_E_UNKNOWN_PHONE;
  return InjectCallState(c.w, *p, static_cast<uint8_t>(call_id), static_cast<uint8_t>(state), static_cast<uint8_t>(detail), cause);
}

SIMPHONE_API uint32_t sim_event_dxif_call_message(const char* serial, uint32_t message, uint32_t call_id_byte, uint32_t flag_byte, uint32_t cause) {
  Control c;
  Phone* p = Named(c.w, serial);
  if (!p) return SIM_E_UNKNOWN_PHONE;
  return InjectShortCallMessage(c.w, *p, message, static_cast<uint8_t>(call_id_byte), static_cast<uint8_t>(flag_byte),
                                static_cast<uint16_t>(cause));
}

SIMPHONE_API uint32_t sim_event_link_notice(const char* serial) {
  Control c;
  Phone* p = Named(c.w, serial);
  if (!p) return SIM_E_UNKNOWN_PHONE;
  return InjectLinkNotice(c.w, *p);
}

SIMPHONE_API uint32_t sim_event_log_change(const char* serial, uint32_t entry_id, uint32_t change, uint32_t position) {
  Control c;
  Phone* p = Named(c.w, serial);
  if (!p) return SIM_E_UNKNOWN_PHONE;
  return InjectLogChange(c.w, *p, entry_id, change, position);
}

SIMPHONE_API uint32_t sim_event_raw(const char* serial, uint32_t library, uint32_t message, const void* record, uint32_t size) {
  Control c;
  Phone* p = Named(c.w, serial);
  if (!p) return SIM_E_UNKNOWN_PHONE;
  if (!record || !size || size > 65536 || (library != SIM_LIB_DXIF && library != SIM_LIB_KEL)) return SIM_E_BAD_ARGUMENT;
  return InjectRaw(c.w, *p, library, message, record, size);
}

SIMPHONE_API uint32_t sim_event_mutated(const char* serial, uint32_t library, uint32_t message, uint32_t seed) {
  Control c;
  Phone* p = Named(c.w, serial);
  if (!p) return SIM_E_UNKNOWN_PHONE;
  return InjectMutated(c.w, *p, library, message, seed);
}

SIMPHONE_API uint32_t sim_wait_idle(uint32_t timeout_ms) {
  Control c;
  ULONGLONG until = GetTickCount64() + timeout_ms;
  while (!c.w.events.empty() || c.w.delivering) {
    ULONGLONG now = GetTickCount64();
    if (now >= until) return SIM_E_TIMEOUT;
    c.guard.Wait(static_cast<DWORD>(std::min<ULONGLONG>(until - now, 100)));
  }
  return SIM_OK;
}

SIMPHONE_API uint32_t sim_journal_count(void) {
  Control c;
  return c.w.journal.Count();
}

SIMPHONE_API uint32_t sim_journal_get(uint32_t index, SIM_JOURNAL_ENTRY* entry) {
  Control c;
  const JournalEntry* e = c.w.journal.Get(index);
  if (!e || !entry || entry->size != sizeof(SIM_JOURNAL_ENTRY)) return SIM_E_BAD_ARGUMENT;
  *entry = e->head;
  return SIM_OK;
}

static uint32_t CopyBytes(const std::vector<uint8_t>& bytes, void* buffer, uint32_t capacity, uint32_t* length) {
  if (length) *length = static_cast<uint32_t>(bytes.size());
  if (buffer && !bytes.empty()) memcpy(buffer, bytes.data(), std::min<size_t>(capacity, bytes.size()));
  return SIM_OK;
}

SIMPHONE_API uint32_t sim_journal_record(uint32_t index, void* buffer, uint32_t capacity, uint32_t* length) {
  Control c;
  const JournalEntry* e = c.w.journal.Get(index);
  if (!e) return SIM_E_BAD_ARGUMENT;
  return CopyBytes(e->record, buffer, capacity, length);
}

SIMPHONE_API uint32_t sim_journal_block(uint32_t index, uint32_t block, void* buffer, uint32_t capacity, uint32_t* length) {
  Control c;
  const JournalEntry* e = c.w.journal.Get(index);
  if (!e || block >= e->blocks.size()) return SIM_E_BAD_ARGUMENT;
  return CopyBytes(e->blocks[block], buffer, capacity, length);
}

SIMPHONE_API uint32_t sim_journal_clear(void) {
  Control c;
  c.w.journal.Clear();
  return SIM_OK;
}

SIMPHONE_API uint32_t sim_counters(SIM_COUNTERS* counters) {
  Control c;
  if (!counters || counters->size != sizeof(SIM_COUNTERS)) return SIM_E_BAD_ARGUMENT;
  c.w.FillCounters(counters);
  return SIM_OK;
}

SIMPHONE_API uint32_t sim_outstanding(void) {
  Control c;
  SIM_COUNTERS k;
  c.w.FillCounters(&k);
  uint32_t n = k.open_managers + k.open_dxif_links + k.open_kel_connections + k.dxif_interfaces + k.kel_interfaces +
               k.kel_subscriptions + k.outstanding_payloads + k.outstanding_blocks + k.outstanding_strings + k.pending_events;
  for (uint32_t i = 0; i < SIM_LIB_COUNT; ++i) n += k.initialized[i];
  return n;
}

}  // extern "C"
