// DXIF messages: device information, call control, event log and device control,
// answered in place; replies attach payloads that DXIFAPI_FreeMessage releases.
#include <algorithm>
#include <cstring>

#include "edge_memory.h"
#include "reply_mutator.h"
#include "service_call.h"
#include "service_functions.h"
#include "wire_records.h"

namespace simphone {

namespace {

constexpr uint32_t kMaxRecord = 4096;

// A payload as built before it is placed in tracked memory: its bytes and at most one
// pointer inside it that needs a block of its own.
struct PayloadDraft {
  std::vector<uint8_t> bytes;
  enum { kNone, kAddress, kOperator } sub = kNone;  // what the phone puts behind the pointer
  size_t pointerOffset = 0;                         // non-zero for types with a pointer field
};

// How a fault lays a reply out in memory; the default is the phone's well-formed reply.
struct ReplyShape {
  size_t limit = SIZE_MAX;      // bytes of the payload kept
  bool atEdge = false;          // the payload ends where readable memory ends
  bool beforeReadable = false;  // the payload is a heap block followed by readable memory
  bool dropTerminator = false;  // a text payload loses its terminator
  enum { kAsPhone, kNoAccess, kUnterminated } inner = kAsPhone;  // the block the pointer field names
};

template <class T>
PayloadDraft Draft(const T& value) {
  PayloadDraft d;
  d.bytes.resize(sizeof(T));
  memcpy(d.bytes.data(), &value, sizeof(T));
  return d;
}

// Returns false when the phone gives nothing for the type (the reply has no payload).
bool DraftDeviceInfo(const Phone& p, uint16_t type, PayloadDraft* d) {
  auto text = [&](const Text& t) {
    if (!t) return false;
    d->bytes.assign(reinterpret_cast<const uint8_t*>(t->c_str()),
                    reinterpret_cast<const uint8_t*>(t->c_str() + t->size() + 1));
    return true;
  };
  switch (type) {
    case 1: return text(p.diText1);
    case 3: return text(p.diText3);
    case 4: return text(p.diText4);
    case 2: {
      DxifAddressPayload a{};
      a.size = sizeof a;
      *d = Draft(a);
      d->pointerOffset = offsetof(DxifAddressPayload, address);
      if (p.hasAddress) d->sub = PayloadDraft::kAddress;
      return true;
    }
    case 5: {
      DxifPlatformPayload v{};
      v.size = sizeof v;
      v.value1 = p.diPlatform[0];
      v.value2 = p.diPlatform[1];
      v.value3 = p.diPlatform[2];
      *d = Draft(v);
      return true;
    }
    case 6:
    case 7: {
      DxifBytePayload v{};
      v.size = sizeof v;
      v.first = type == 6 ? p.battery[0] : p.networkLevel;
      v.second = type == 6 ? p.battery[1] : 0;
      *d = Draft(v);
      return true;
    }
    case 8: {
      DxifOperatorPayload v{};
      v.size = sizeof v;
      for (int i = 0; i < 3; ++i) v.number[i] = p.operatorNumber[i];
      *d = Draft(v);
      d->pointerOffset = offsetof(DxifOperatorPayload, text);
      if (p.operatorText) d->sub = PayloadDraft::kOperator;
      return true;
    }
    default: return false;
  }
}

// The operator text laid out as a system string (length prefix, characters) whose
// terminator is missing: the characters end where readable memory ends. It stays the
// reply's, released by the free of the reply, since no caller can release it as a
// system string. Returns the text pointer (past the prefix).
wchar_t* PlaceUnterminatedText(World& w, const std::wstring& text, PendingReply& pending) {
  uint32_t bytes = static_cast<uint32_t>(text.size() * sizeof(wchar_t));
  auto* block = static_cast<uint8_t*>(w.allocations.AllocAtEdge(AllocKind::String, sizeof bytes + bytes));
  if (!block) return nullptr;
  pending.ours.push_back(block);
  memcpy(block, &bytes, sizeof bytes);
  memcpy(block + sizeof bytes, text.data(), bytes);
  return reinterpret_cast<wchar_t*>(block + sizeof bytes);
}

// The block the payload's pointer field names, as the shape wants it; null for none.
void* PlaceInnerBlock(World& w, const Phone& p, const PayloadDraft& d, const ReplyShape& shape, PendingReply& pending) {
  if (shape.inner == ReplyShape::kNoAccess) return NoAccessAddress();
  if (d.sub == PayloadDraft::kAddress) {
    void* address = w.allocations.Alloc(AllocKind::Block, 6);
    if (address) {
      memcpy(address, p.address, 6);
      pending.ours.push_back(address);
    }
    return address;
  }
  if (d.sub == PayloadDraft::kOperator) {
    if (shape.inner == ReplyShape::kUnterminated) return PlaceUnterminatedText(w, *p.operatorText, pending);
    return w.allocations.HandOverString(*p.operatorText);  // the caller takes it over
  }
  return nullptr;
}

// Places the draft in tracked memory (only `limit` bytes of it when truncating) and
// creates the block its pointer names, when that pointer survived the truncation.
void* PlacePayload(World& w, const Phone& p, const PayloadDraft& d, const ReplyShape& shape, PendingReply& pending) {
  size_t n = std::min(shape.limit, d.bytes.size());
  auto* payload = static_cast<uint8_t*>(shape.atEdge           ? w.allocations.AllocAtEdge(AllocKind::Payload, n)
                                        : shape.beforeReadable ? w.allocations.AllocBeforeReadable(
                                                                     AllocKind::Payload, n, d.bytes.size())
                                                               : w.allocations.Alloc(AllocKind::Payload, n));
  if (!payload) return nullptr;
  memcpy(payload, d.bytes.data(), n);
  pending.ours.push_back(payload);
  if (d.pointerOffset && d.pointerOffset + sizeof(void*) <= n) {
    void* inner = PlaceInnerBlock(w, p, d, shape, pending);
    memcpy(payload + d.pointerOffset, &inner, sizeof inner);
  }
  return payload;
}

bool IsTextType(uint16_t type) { return type == 1 || type == 3 || type == 4; }

uint32_t DeviceInfo(ServiceCall& call, const Phone& phone, DxifDeviceInfoMessage* m, const FaultOutcome& f) {
  World& w = call.world;
  uint16_t type = m->infoType;
  ReplyShape shape;
  uint32_t action = f.active ? f.fault.action : 0;
  switch (action) {
    case SIM_FAULT_NULL_PAYLOAD: m->payload = nullptr; return call.Done(SIM_OK);
    case SIM_FAULT_INFO_TYPE: type = static_cast<uint16_t>(f.fault.value); break;
    case SIM_FAULT_TRUNCATED:
      shape.limit = f.fault.value;
      shape.atEdge = true;
      break;
    case SIM_FAULT_MALFORMED_IN_HEAP:
      shape.limit = f.fault.value;
      shape.beforeReadable = true;
      break;
    case SIM_FAULT_UNREADABLE_POINTER: shape.inner = ReplyShape::kNoAccess; break;
    case SIM_FAULT_UNTERMINATED_TEXT:
      // The payload is the text itself for the text types; the operator's is behind a pointer.
      if (IsTextType(type)) {
        shape.atEdge = true;
        shape.dropTerminator = true;
      } else {
        shape.inner = ReplyShape::kUnterminated;
      }
      break;
    default: break;
  }
  if (type < 1 || type > 8) return call.Bad(SIM_E_BAD_RECORD);
  m->infoType = type;
  m->payload = nullptr;
  if (action == SIM_FAULT_UNREADABLE_PAYLOAD) {
    // Nothing is allocated; the reply is on record all the same, so that its free is
    // answered as the free of any other reply.
    m->payload = NoAccessAddress();
    w.dxifPending[m] = PendingReply{};
    return call.Done(SIM_OK);
  }
  PayloadDraft draft;
  if (!DraftDeviceInfo(phone, type, &draft)) return call.Done(SIM_OK);
  if (shape.dropTerminator) shape.limit = draft.bytes.size() - sizeof(wchar_t);
  PendingReply pending;
  m->payload = PlacePayload(w, phone, draft, shape, pending);
  w.dxifPending[m] = std::move(pending);
  return call.Done(SIM_OK);
}

uint32_t CreateCall(ServiceCall& call, const Phone& phone, DxifCreateMessage* m, const FaultOutcome& f) {
  if (f.active && f.fault.action == SIM_FAULT_CAUSE) {
    m->callId = 0xFF;
    m->cause = static_cast<uint16_t>(f.fault.value);
    return call.Done(f.fault.code);
  }
  DxifNumberBlock block{};
  CallChange change;
  if (!SafeCopy(&block, m->number, sizeof block) || block.size != sizeof block ||
      !SafeReadString(block.number, &change.created.number)) {
    m->cause = SIM_CAUSE_BAD_NUMBER;
    return call.Bad(SIM_DXIF_REJECTED);
  }
  change.action = CallAction::kCreate;
  change.created.type = m->callType;
  change.created.numberAttribute = block.numberAttribute;
  change.created.numberType = block.numberType;
  CallOutcome outcome = CallOutcome::kDone;
  Call created;
  if (uint32_t rc = call.phones().ChangeCall(phone.serial, change, &outcome, &created)) return call.Done(rc);
  if (outcome == CallOutcome::kTableFull) {
    m->cause = SIM_CAUSE_NO_FREE_CALL;
    return call.Done(SIM_DXIF_REJECTED);
  }
  m->callId = created.id;
  m->cause = 0;
  return call.Done(SIM_OK);
}

uint32_t CallRequest(ServiceCall& call, const Phone& phone, DxifCallMessage* m, const FaultOutcome& f) {
  if (f.active && f.fault.action == SIM_FAULT_CAUSE) {
    m->cause = static_cast<uint16_t>(f.fault.value);
    return call.Done(f.fault.code);
  }
  CallChange change;
  change.callId = m->callId;
  if (m->identifier == 0x402) {
    change.action = CallAction::kAnswer;
  } else if (m->identifier == 0x403) {
    change.action = CallAction::kRelease;
  } else {
    change.action = CallAction::kControl;
    change.operation = m->operation;
    change.transition = m->operation == 1   ? CallTransition::kHold
                        : m->operation == 2 ? CallTransition::kRetrieve
                                            : CallTransition::kNone;
  }
  CallOutcome outcome = CallOutcome::kDone;
  Call after;
  if (uint32_t rc = call.phones().ChangeCall(phone.serial, change, &outcome, &after)) return call.Done(rc);
  if (outcome != CallOutcome::kDone) {
    m->cause = outcome == CallOutcome::kNoCall ? SIM_CAUSE_NO_CALL : SIM_CAUSE_CALL_STATE;
    return call.Done(SIM_DXIF_REJECTED);
  }
  m->cause = 0;
  return call.Done(SIM_OK);
}

uint32_t CallStatus(ServiceCall& call, const Phone& phone, DxifStatusMessage* m, const FaultOutcome& f) {
  World& w = call.world;
  if (f.active && f.fault.action == SIM_FAULT_CAUSE) {
    m->noCall = static_cast<uint16_t>(f.fault.value);
    return call.Done(f.fault.code);
  }
  m->number = nullptr;
  if (phone.calls.empty()) {
    m->noCall = static_cast<uint16_t>(phone.statusNoCall);
    return call.Done(SIM_OK);
  }
  const Call& c = phone.calls.back();  // the call that changed last
  m->callId = static_cast<uint8_t>(c.id | c.idFlags);
  m->callType = c.type;
  m->callState = c.state;
  m->callStateDetail = c.detail;
  m->numberAttribute = c.numberAttribute;
  m->numberType = c.numberType;
  m->noCall = 0;
  if (!c.number.empty() && !(f.active && f.fault.action == SIM_FAULT_NULL_PAYLOAD)) {
    PendingReply pending;
    if (f.active && f.fault.action == SIM_FAULT_UNREADABLE_POINTER) {
      m->number = static_cast<wchar_t*>(NoAccessAddress());
    } else if (f.active && f.fault.action == SIM_FAULT_UNTERMINATED_TEXT) {
      m->number = PlaceUnterminatedText(w, c.number, pending);
    } else {
      m->number = w.allocations.AllocString(c.number);
      if (m->number) pending.ours.push_back(m->number);
    }
    w.dxifPending[m] = std::move(pending);
  }
  return call.Done(SIM_OK);
}

uint32_t ReadLog(ServiceCall& call, const Phone& phone, DxifLink& link, DxifLogReadMessage* m, const FaultOutcome& f) {
  World& w = call.world;
  if (m->identifier == 0x1002) link.logCursor = 0;
  m->entryCount = 0;
  m->entries = nullptr;
  DxifLogWindow window;
  if (uint32_t rc = call.phones().DxifLog(phone.serial, link.logCursor, &window)) return call.Done(rc);
  const size_t start = window.start;
  const size_t n = window.count;
  if (n == 0 && m->identifier == 0x1001 && window.endResult) return call.Done(window.endResult);
  link.logCursor = start + n;
  if (n == 0) return call.Done(SIM_OK);
  if (f.active && f.fault.action == SIM_FAULT_NULL_PAYLOAD) {
    m->entryCount = static_cast<uint32_t>(n);
    return call.Done(SIM_OK);
  }
  PendingReply pending;
  const uint32_t action = f.active ? f.fault.action : 0;
  // A count larger than the array points past an array that ends at a no-access page
  // (MALFORMED) or in the heap, before memory that is not the reply's (MALFORMED_IN_HEAP).
  auto* entries = static_cast<DxifLogEntryRecord*>(
      AllocReplyArray(w.allocations, AllocKind::Payload, n, sizeof(DxifLogEntryRecord), action, f.fault));
  if (!entries) return call.Done(SIM_E_BAD_ARGUMENT);
  pending.ours.push_back(entries);
  auto text = [&](const Text& t) -> wchar_t* { return t ? LogText(w, pending, action, *t) : nullptr; };
  for (size_t i = 0; i < n; ++i) {
    const DxifLogEntry& e = window.entries[i];
    DxifLogEntryRecord& r = entries[i];
    r.size = sizeof r;
    r.entryId = e.entryId;
    r.category = e.category;
    r.kind = e.kind;
    r.value = e.value;
    r.data1 = e.data1;
    r.data2 = e.data2;
    r.text1 = text(e.text1);
    r.text2 = text(e.text2);
    r.extra = e.extra;
    r.year = e.time.year;
    r.month = e.time.month;
    r.day = e.time.day;
    r.hour = e.time.hour;
    r.minute = e.time.minute;
    r.second = e.time.second;
  }
  m->entries = entries;
  m->entryCount = static_cast<uint32_t>(n);
  if (f.active && IsOverCount(f.fault.action)) m->entryCount += OverCountOf(f.fault);
  w.dxifPending[m] = std::move(pending);
  return call.Done(SIM_OK);
}

// The size each request must have, 0 for identifiers this phone does not answer.
uint32_t RequestSize(uint32_t id) {
  switch (id) {
    case 0x0B01: return sizeof(DxifDeviceInfoMessage);
    case 0x401: return sizeof(DxifCreateMessage);
    case 0x402:
    case 0x403:
    case 0x404: return sizeof(DxifCallMessage);
    case 0x405: return sizeof(DxifStatusMessage);
    case 0x1001:
    case 0x1002: return sizeof(DxifLogReadMessage);
    case 0x0C01: return sizeof(DxifWallpaperMessage);
    case 0x0C02: return sizeof(DxifRingingToneMessage);
    default: return 0;
  }
}

uint32_t Answer(ServiceCall& call, const Phone& phone, DxifLink& link, uint32_t id, void* record, const FaultOutcome& f);

// What of the phone a request reads; the others change it through PhoneSource.
uint32_t PartsRead(uint32_t id) {
  if (id == 0x0B01) return kPartDeviceInfo;
  if (id == 0x405) return kPartCalls;
  return 0;
}

}  // namespace

namespace {

// The caller's number block of a call creation and its string, which DXIFAPI_FreeMessage
// releases: noted as pending for the record (and copied for the journal).
void TakeOverNumberBlock(World& w, uint32_t index, void* record) {
  auto* m = static_cast<DxifCreateMessage*>(record);
  DxifNumberBlock block{};
  PendingReply pending;
  pending.attached = m->number;
  if (SafeCopy(&block, m->number, sizeof block)) {
    w.journal.AddBlock(index, m->number, sizeof block);
    w.journal.AddString(index, block.number);
    pending.foreignBlocks.push_back(m->number);
    if (block.number) pending.foreignStrings.push_back(block.number);
  } else if (m->number) {
    w.journal.AddBlock(index, nullptr, 0);
  }
  w.dxifPending[record] = std::move(pending);
}

}  // namespace

uint32_t DxifSendMessage(void* link, void* record, uint32_t value) {
  DxifHeader h{};
  bool readable = SafeCopy(&h, record, sizeof h);
  ServiceCall call(SIM_LIB_DXIF, "DXIFAPI_SendMessage", readable ? h.identifier : 0, {Arg(link), Arg(record), value});
  World& w = call.world;
  if (!readable) return call.Bad(SIM_E_BAD_ARGUMENT);
  uint32_t need = RequestSize(h.identifier);
  // The journal keeps the record as long as it says it is (at least its header); a
  // record that is not readable that far is refused before any field of it is read.
  std::vector<uint8_t> whole(std::clamp<uint32_t>(h.size, sizeof h, kMaxRecord));
  if (!SafeCopy(whole.data(), record, whole.size())) return call.Bad(SIM_E_BAD_ARGUMENT);
  w.journal.SetRecord(call.index, record, whole.size());
  // Blocks the request points to: copied for the journal; the call-creation number block
  // is taken over at once, so that DXIFAPI_FreeMessage releases it whatever follows.
  if (h.identifier == 0x401 && h.size >= sizeof(DxifCreateMessage)) TakeOverNumberBlock(w, call.index, record);
  if ((h.identifier == 0x0C01 && h.size >= sizeof(DxifWallpaperMessage)) ||
      (h.identifier == 0x0C02 && h.size >= sizeof(DxifRingingToneMessage))) {
    const wchar_t* path = h.identifier == 0x0C01 ? static_cast<DxifWallpaperMessage*>(record)->path
                                                 : static_cast<DxifRingingToneMessage*>(record)->path;
    w.journal.AddString(call.index, path);
  }
  if (!call.Initialized()) return call.Bad(SIM_E_NOT_INITIALIZED);
  auto it = w.dxifLinks.find(reinterpret_cast<uintptr_t>(link));
  if (it == w.dxifLinks.end()) return call.Closed();
  if (value != 0) return call.Bad(SIM_E_BAD_ARGUMENT);
  if (!need) return call.Done(SIM_E_UNKNOWN_MESSAGE);
  if (h.size != need) return call.Bad(SIM_E_BAD_RECORD);
  uint16_t selector = h.identifier == 0x0B01 ? static_cast<DxifDeviceInfoMessage*>(record)->infoType : 0;
  std::wstring serial = it->second.serial;
  call.link = reinterpret_cast<uintptr_t>(link);
  FaultOutcome f = call.Faults(h.identifier, selector);
  // The link may have been closed while a delay or gate held the call.
  it = w.dxifLinks.find(reinterpret_cast<uintptr_t>(link));
  if (it == w.dxifLinks.end()) return call.Closed();
  uint32_t result = SIM_OK;
  const Phone* phone = call.LinkedPhone(serial, PartsRead(h.identifier), &result);
  if (!phone) return call.Done(result);
  if (f.active && f.fault.action == SIM_FAULT_FAIL) return call.Done(f.fault.code);
  result = Answer(call, *phone, it->second, h.identifier, record, f);
  if (f.active && f.fault.action == SIM_FAULT_MUTATE) MutateDxifReply(w, h.identifier, record, MutationSeed(f.fault));
  void* attached = nullptr;
  SafeCopy(&attached, static_cast<uint8_t*>(record) + 16, sizeof attached);
  w.NoteAttached(w.dxifPending, record, attached);
  return result;
}

namespace {

uint32_t Answer(ServiceCall& call, const Phone& phone, DxifLink& link, uint32_t id, void* record, const FaultOutcome& f) {
  switch (id) {
    case 0x0B01: return DeviceInfo(call, phone, static_cast<DxifDeviceInfoMessage*>(record), f);
    case 0x401: return CreateCall(call, phone, static_cast<DxifCreateMessage*>(record), f);
    case 0x402:
    case 0x403:
    case 0x404: return CallRequest(call, phone, static_cast<DxifCallMessage*>(record), f);
    case 0x405: return CallStatus(call, phone, static_cast<DxifStatusMessage*>(record), f);
    case 0x1001:
    case 0x1002: return ReadLog(call, phone, link, static_cast<DxifLogReadMessage*>(record), f);
    case 0x0C01:
    case 0x0C02: {
      bool tone = id == 0x0C02;
      const wchar_t* pathPtr = tone ? static_cast<DxifRingingToneMessage*>(record)->path
                                    : static_cast<DxifWallpaperMessage*>(record)->path;
      uint8_t kind = tone ? static_cast<DxifRingingToneMessage*>(record)->toneKind : 0;
      std::wstring path;
      if (!SafeReadString(pathPtr, &path) || (tone && (kind < 1 || kind > 4))) return call.Bad(SIM_E_BAD_RECORD);
      if (f.active && f.fault.action == SIM_FAULT_CAUSE) return call.Done(f.fault.code);
      return call.Done(call.phones().SetTone(phone.serial, tone ? kind : 0, path));
    }
  }
  return call.Done(SIM_E_UNKNOWN_MESSAGE);
}

}  // namespace

uint32_t DxifFreeMessage(void* link, void* record) {
  DxifHeader h{};
  bool readable = SafeCopy(&h, record, sizeof h);
  ServiceCall call(SIM_LIB_DXIF, "DXIFAPI_FreeMessage", readable ? h.identifier : 0, {Arg(link), Arg(record)});
  World& w = call.world;
  if (!readable) return call.Bad(SIM_E_BAD_ARGUMENT);
  if (!call.Initialized()) return call.Bad(SIM_E_NOT_INITIALIZED);
  void* attached = nullptr;
  if (h.size >= 24 && h.identifier != 0x0C01 && h.identifier != 0x0C02) SafeCopy(&attached, static_cast<uint8_t*>(record) + 16, sizeof attached);
  // A call creation whose send never got this far: its number block is released all the
  // same, as the free of any call-creation record releases the blocks it points to.
  if (h.identifier == 0x401 && h.size >= sizeof(DxifCreateMessage) && !w.dxifPending.count(record))
    TakeOverNumberBlock(w, call.index, record);
  return call.FreeReply(w.dxifPending, w.dxifLinks.count(reinterpret_cast<uintptr_t>(link)) != 0, h.identifier, record, attached);
}

}  // namespace simphone
