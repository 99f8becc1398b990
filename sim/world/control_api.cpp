// The control interface of simphone.h: every export takes the world lock; a call that
// shapes the world marks it so (no default world is loaded behind a test's back). The
// phones are reached through World::Phones, wherever they live; the rest is this
// process's own.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "events.h"
#include "phone_choice.h"
#include "world.h"

using namespace simphone;

namespace {

// What a control call does to the world besides its own work.
enum class Shapes {
  kNothing,
  kFaults,  // faults: no default world is loaded later
  kPhones,  // phones (load, set): nor that; and before the phones were needed, the
            // process takes phones of its own instead of the phone service's
};

// Takes the world lock.
struct Control {
  World& w = World::Instance();
  WorldLock::Guard guard{w.lock};
  explicit Control(Shapes shapes = Shapes::kNothing) {
    if (shapes != Shapes::kNothing) w.configured = true;
    if (shapes == Shapes::kPhones && w.mode == WorldMode::kUndecided) TakeOwnPhones(w);
  }
  // Records why a call failed for sim_last_error: the phones' own text, or why the phone
  // service could not be used.
  uint32_t Failed(uint32_t code, const std::string& error) {
    if (code == SIM_E_NO_SERVICE)
      w.lastError = ServiceOf(w).LastFailure();
    else if (!error.empty())
      w.lastError = error;
    return code;
  }
  // The phone `serial` with every part, to read; null with *result saying why not.
  const Phone* Read(const char* serial, uint32_t* result) {
    *result = SIM_E_UNKNOWN_PHONE;
    if (!serial) return nullptr;
    const Phone* phone = PhonesOf(w).Read(Widen(serial), kPartAll, &copy, result);
    if (!phone) Failed(*result, std::string());
    return phone;
  }
  // A phone event; *id as PhoneSource::Raise gives it.
  uint32_t Raise(const char* serial, const PhoneEvent& event, uint32_t* id = nullptr) {
    if (!serial) return SIM_E_UNKNOWN_PHONE;
    std::string error;
    uint32_t given = 0;
    const uint32_t rc = PhonesOf(w).Raise(Widen(serial), event, &given, &error);
    if (rc == SIM_OK && id) *id = given;
    return rc == SIM_OK ? rc : Failed(rc, error);
  }
  std::unique_ptr<Phone> copy;
};

// Copies text into a caller buffer; SIM_E_BAD_ARGUMENT when it does not fit.
uint32_t CopyOut(const std::string& text, char* buffer, uint32_t capacity) {
  // The terminator needs room too: "abc" takes a capacity of 4, and with 3 nothing is written.
  if (!buffer || capacity <= text.size()) return SIM_E_BAD_ARGUMENT;
  memcpy(buffer, text.c_str(), text.size() + 1);
  return SIM_OK;
}

// A text as sim_phone_get gives it: "<null>" when the phone gives none.
std::string Shown(const Text& text) { return text ? Narrow(*text) : std::string("<null>"); }

// What the device-management library reports about the phone, by the keys of
// sim_phone_get; nothing for another key.
std::optional<std::string> ReportedValue(const Phone& p, const std::string& k) {
  // Accepts only the prefix followed by one digit from 1 to count and gives the zero-based index,
  // or -1. With count 4, "device.text3" gives 2 and "device.text5" gives -1. One digit is all it
  // reads, so count must not exceed 9.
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
    // 11 is the length of "connection.". In "connection.2.media" the dot is found at 12, the
    // number is "2" and the field is "media".
    size_t dot = k.find('.', 11);
    if (dot == std::string::npos) return std::nullopt;
    size_t n = static_cast<size_t>(atoi(k.substr(11, dot - 11).c_str()));
    // Connections are numbered from 1. atoi gives 0 for text that is no number, so that is refused
    // here as well, before n - 1 is used as an index.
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

}  // namespace

extern "C" {

SIMPHONE_API uint32_t sim_reset(void) {
  Control c;
  TakeOwnPhones(c.w);
  c.w.Reset();
  return SIM_OK;
}

SIMPHONE_API uint32_t sim_load_world_text(const char* text) {
  Control c(Shapes::kPhones);
  if (!text) return SIM_E_BAD_ARGUMENT;
  std::string error;
  const uint32_t rc = PhonesOf(c.w).LoadText(text, std::string(), &error);
  return rc == SIM_OK ? rc : c.Failed(rc, error);
}

SIMPHONE_API uint32_t sim_load_world_file(const char* path) {
  Control c(Shapes::kPhones);
  if (!path) {
    c.w.lastError = "world file (null): no path given";
    return SIM_E_BAD_ARGUMENT;
  }
  std::string text, error;
  // The file is read here, by the program that names it, wherever the phones live.
  if (ReadWorldFile(Widen(path), &text, &error) != SIM_OK) return c.Failed(SIM_E_BAD_ARGUMENT, error);
  const uint32_t rc = PhonesOf(c.w).LoadText(text, "world file " + std::string(path), &error);
  return rc == SIM_OK ? rc : c.Failed(rc, error);
}

SIMPHONE_API uint32_t sim_phone_set(const char* serial, const char* key, const char* value) {
  Control c(Shapes::kPhones);
  if (!serial || !*serial || !key || !value) return SIM_E_BAD_ARGUMENT;
  std::string error;
  const uint32_t rc = PhonesOf(c.w).SetKey(Widen(serial), key, value, &error);
  return rc == SIM_OK ? rc : c.Failed(rc, error);
}

SIMPHONE_API uint32_t sim_phone_get(const char* serial, const char* key, char* buffer, uint32_t capacity) {
  Control c;
  uint32_t result = SIM_OK;
  const Phone* p = key ? c.Read(serial, &result) : nullptr;
  if (!p) return key ? result : SIM_E_UNKNOWN_PHONE;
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
    const Call* call = p->FindCall(static_cast<uint8_t>(atoi(k.c_str() + 5)));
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
  DecideWhereThePhonesLive(c.w);
  c.w.EnsureWorld();
  if (!c.w.worldFileError.empty()) {
    c.w.lastError = c.w.worldFileError;
    return SIM_E_WORLD_FILE;
  }
  std::wstring serial;
  const uint32_t rc = PhonesOf(c.w).SerialAt(index, &serial);
  if (rc != SIM_OK) return rc == SIM_E_UNKNOWN_PHONE ? rc : c.Failed(rc, std::string());
  return CopyOut(Narrow(serial), buffer, capacity);
}

SIMPHONE_API const char* sim_last_error(void) {
  // The text stays valid until the next control call changes it.
  return World::Instance().lastError.c_str();
}

SIMPHONE_API uint32_t sim_fault_add(const SIM_FAULT* fault) {
  Control c(Shapes::kFaults);
  if (!fault || fault->size != sizeof(SIM_FAULT) || fault->library >= SIM_LIB_COUNT || fault->action < SIM_FAULT_FAIL ||
      fault->action > kLastFaultAction || !memchr(fault->entry, 0, sizeof fault->entry))
    return SIM_E_BAD_ARGUMENT;
  c.w.faults.Add(*fault);
  if (fault->action == SIM_FAULT_BLOCK || fault->action == SIM_FAULT_HOLD) c.w.gates[fault->value].released = false;
  return SIM_OK;
}

// Leaves the gates as they are: one closed by sim_fault_add still needs sim_gate_release.
SIMPHONE_API uint32_t sim_fault_clear(void) {
  Control c;
  c.w.faults.Clear();
  return SIM_OK;
}

SIMPHONE_API uint32_t sim_gate_wait_arrived(uint32_t gate, uint32_t timeout_ms) {
  Control c;
  ULONGLONG until = GetTickCount64() + timeout_ms;
  // A wake can be meant for something else, so the count is tested again after each wait and the
  // remaining time worked out anew. A timeout of 0 makes this a single check.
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
  // Waiters test the gate only when woken, so the flag is set first and the wake follows.
  c.w.WakeAll();
  return SIM_OK;
}

SIMPHONE_API uint32_t sim_event_incoming_call(const char* serial, const char* number, uint32_t call_type, uint32_t* call_id) {
  Control c;
  PhoneEvent e;
  e.kind = PhoneEvent::kIncomingCall;
  e.number = number ? Widen(number) : std::wstring();
  e.callType = static_cast<uint8_t>(call_type);
  return c.Raise(serial, e, call_id);
}

SIMPHONE_API uint32_t sim_event_call_state(const char* serial, uint32_t call_id, uint32_t state, uint32_t detail, uint32_t cause) {
  Control c;
  PhoneEvent e;
  e.kind = PhoneEvent::kCallState;
  e.callId = static_cast<uint8_t>(call_id);
  e.state = static_cast<uint8_t>(state);
  e.detail = static_cast<uint8_t>(detail);
  e.cause = cause;
  return c.Raise(serial, e);
}

SIMPHONE_API uint32_t sim_event_dxif_call_message(const char* serial, uint32_t message, uint32_t call_id_byte, uint32_t flag_byte, uint32_t cause) {
  Control c;
  PhoneEvent e;
  e.kind = PhoneEvent::kShortCallMessage;
  e.message = message;
  e.idByte = static_cast<uint8_t>(call_id_byte);
  e.flag = static_cast<uint8_t>(flag_byte);
  e.cause = static_cast<uint16_t>(cause);
  return c.Raise(serial, e);
}

SIMPHONE_API uint32_t sim_event_link_notice(const char* serial) {
  Control c;
  PhoneEvent e;
  e.kind = PhoneEvent::kLinkNotice;
  return c.Raise(serial, e);
}

SIMPHONE_API uint32_t sim_event_link_state(const char* serial, uint32_t plugged) {
  Control c;
  if (plugged > 1) return SIM_E_BAD_ARGUMENT;
  PhoneEvent e;
  e.kind = PhoneEvent::kLinkState;
  e.plugged = plugged != 0;
  return c.Raise(serial, e);
}

SIMPHONE_API uint32_t sim_event_log_change(const char* serial, uint32_t entry_id, uint32_t change, uint32_t position) {
  Control c;
  PhoneEvent e;
  e.kind = PhoneEvent::kLogChange;
  e.entryId = entry_id;
  e.change = change;
  e.position = position;
  return c.Raise(serial, e);
}

SIMPHONE_API uint32_t sim_event_log_entry(const char* serial, uint32_t entry_id, const char* fields, uint32_t* entry) {
  Control c;
  if (!fields) return SIM_E_BAD_ARGUMENT;
  PhoneEvent e;
  e.kind = PhoneEvent::kLogEntry;
  e.entryId = entry_id;
  e.fields = fields;
  return c.Raise(serial, e, entry);
}

// The raw and mutated messages are this process's own (its reply mutator's): they reach
// its own links on the phone, wherever the phone lives.
SIMPHONE_API uint32_t sim_event_raw(const char* serial, uint32_t library, uint32_t message, const void* record, uint32_t size) {
  Control c;
  uint32_t result = SIM_OK;
  const Phone* p = c.Read(serial, &result);
  if (!p) return result;
  if (!record || !size || size > 65536 || (library != SIM_LIB_DXIF && library != SIM_LIB_KEL)) return SIM_E_BAD_ARGUMENT;
  return InjectRaw(c.w, p->serial, library, message, record, size);
}

SIMPHONE_API uint32_t sim_event_mutated(const char* serial, uint32_t library, uint32_t message, uint32_t seed) {
  Control c;
  uint32_t result = SIM_OK;
  const Phone* p = c.Read(serial, &result);
  if (!p) return result;
  return InjectMutated(c.w, p->serial, library, message, seed);
}

SIMPHONE_API uint32_t sim_wait_idle(uint32_t timeout_ms) {
  Control c;
  ULONGLONG until = GetTickCount64() + timeout_ms;
  // Both tests are needed: the delivery thread takes an event off the queue before it runs the
  // callback, so an empty queue alone doesn't mean idle. An event due later counts as work, so the
  // timeout must outlast its delay. Called from inside a callback this can only time out, because
  // delivering stays set until that callback returns.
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
  // entry->size is read as input here, so the caller must fill it in before the call.
  if (!e || !entry || entry->size != sizeof(SIM_JOURNAL_ENTRY)) return SIM_E_BAD_ARGUMENT;
  *entry = e->head;
  return SIM_OK;
}

// length receives the full size even when the copy is cut short, and the result is still SIM_OK.
// With 40 bytes and a capacity of 16, 16 are copied and 40 is reported. A null buffer just asks
// for the size.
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
  // The entry is checked before its blocks are counted; an entry without blocks refuses every
  // block number.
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

// Adds up whatever is still open, allocated, initialized or queued, so 0 means that nothing is
// left over. One open manager, two payloads and one library initialized once give 4. Events still
// waiting count too, so sim_wait_idle belongs before a leak check.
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
