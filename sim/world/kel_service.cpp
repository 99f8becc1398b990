// Kel messages: call control 0x101 to 0x10A with block arrays, and the event-log folder
// request 0x303. KelFreeMessage releases every block and string the record points to.
#include <algorithm>
#include <cstring>

#include "edge_memory.h"
#include "reply_mutator.h"
#include "service_call.h"
#include "service_functions.h"
#include "wire_records.h"

namespace simphone {

namespace {

// Limits how much of a caller's block array is read, whatever count the record claims: a count of
// 200 reads 64 blocks.
constexpr uint32_t kMaxBlocks = 64;

// Builds reply blocks in tracked memory.
class BlockBuilder {
 public:
  // Each allocation that succeeds is also noted in pending.ours, which is how the reply keeps
  // track of what belongs to it once the builder is gone.
  BlockBuilder(World& w, PendingReply& pending) : w_(w), pending_(pending) {}
  template <class T>
  T* Data(uint16_t type) {
    auto* d = static_cast<T*>(w_.allocations.Alloc(AllocKind::Block, sizeof(T)));
    if (d) pending_.ours.push_back(d);
    // Type and data are pushed even when the allocation failed, so the two vectors stay parallel;
    // such a block appears in the array with null data, and callers test the returned pointer
    // before they fill it.
    types_.push_back(type);
    data_.push_back(d);
    return d;
  }
  wchar_t* String(const std::wstring& s) {
    BSTR b = w_.allocations.AllocString(s);
    if (b) pending_.ours.push_back(b);
    return b;
  }
  // Call this after the last Data call, because it copies the blocks collected so far into an
  // array of exactly that length. Returns null when there are no blocks.
  KelBlock* Array() {
    if (types_.empty()) return nullptr;
    auto* a = static_cast<KelBlock*>(w_.allocations.Alloc(AllocKind::Block, types_.size() * sizeof(KelBlock)));
    if (!a) return nullptr;
    pending_.ours.push_back(a);
    for (size_t i = 0; i < types_.size(); ++i) a[i] = KelBlock{sizeof(KelBlock), types_[i], 0, data_[i]};
    return a;
  }
  // Counts the collected blocks, whether or not Array was called or succeeded, so a reply can
  // carry a count beside a null array.
  uint8_t Count() const { return static_cast<uint8_t>(types_.size()); }

 private:
  World& w_;
  PendingReply& pending_;
  std::vector<uint16_t> types_;
  std::vector<void*> data_;
};

void AddCallBlock(BlockBuilder& b, uint16_t type, const Call& c) {
  if (auto* d = b.Data<KelCallBlockData>(type)) *d = KelCallBlockData{sizeof(KelCallBlockData), c.type, c.state, c.detail, 0};
}

// The number's text is a separate tracked string that the block points to, so one number block
// adds two allocations to the pending reply.
void AddNumberBlock(BlockBuilder& b, uint16_t type, const Call& c) {
  if (auto* d = b.Data<KelNumberBlockData>(type)) {
    d->size = sizeof(KelNumberBlockData);
    d->byte4 = c.numberAttribute;
    d->byte5 = c.numberType;
    d->number = b.String(c.number);
  }
}

void AddCauseBlock(BlockBuilder& b, uint32_t cause) {
  if (auto* d = b.Data<KelCauseBlockData>(8)) {
    d->size = sizeof(KelCauseBlockData);
    d->cause = cause;
  }
}

uint32_t CreateCall(ServiceCall& call, const Phone& phone, KelCreateMessage* m, const FaultOutcome& f) {
  if (f.active && f.fault.action == SIM_FAULT_CAUSE) return call.Done(f.fault.code);
  Call c;
  bool haveNumber = false;
  for (uint32_t i = 0; i < m->blockCount && i < kMaxBlocks; ++i) {
    KelBlock blk{};
    if (!SafeCopy(&blk, m->blocks + i, sizeof blk)) return call.Bad(SIM_E_BAD_RECORD);
    if (blk.type == 7) {
      KelCallBlockData d{};
      if (!SafeCopy(&d, blk.data, sizeof d)) return call.Bad(SIM_E_BAD_RECORD);
      c.type = d.callType;
    } else if (blk.type == 3) {
      KelNumberBlockData d{};
      if (!SafeCopy(&d, blk.data, sizeof d) || !SafeReadString(d.number, &c.number)) return call.Bad(SIM_E_BAD_RECORD);
      c.numberAttribute = d.byte4;
      c.numberType = d.byte5;
      haveNumber = true;
    }
  }
  if (!haveNumber) return call.Bad(SIM_E_BAD_RECORD);
  CallChange change;
  change.action = CallAction::kCreate;
  change.created = c;
  CallOutcome outcome = CallOutcome::kDone;
  Call created;
  if (uint32_t rc = call.phones().ChangeCall(phone.serial, change, &outcome, &created)) return call.Done(rc);
  if (outcome == CallOutcome::kTableFull) return call.Done(SIM_E_CALL_STATE);
  m->callId = created.id;
  return call.Done(SIM_OK);
}

uint32_t CallRequest(ServiceCall& call, const Phone& phone, uint32_t id, KelCallMessage* m, const FaultOutcome& f) {
  if (f.active && f.fault.action == SIM_FAULT_CAUSE) return call.Done(f.fault.code);
  CallChange change;
  change.callId = m->callId;
  if (id == 0x102) {
    change.action = CallAction::kAnswer;
  } else if (id == 0x103) {
    change.action = CallAction::kRelease;
  } else {
    change.action = CallAction::kControl;
    change.operation = id;
    change.transition = id == 0x107 ? CallTransition::kHold : id == 0x108 ? CallTransition::kRetrieve : CallTransition::kNone;
  }
  CallOutcome outcome = CallOutcome::kDone;
  Call after;
  if (uint32_t rc = call.phones().ChangeCall(phone.serial, change, &outcome, &after)) return call.Done(rc);
  if (outcome == CallOutcome::kNoCall) return call.Done(SIM_E_NO_CALL);
  if (outcome == CallOutcome::kWrongState) return call.Done(SIM_E_CALL_STATE);
  return call.Done(SIM_OK);
}

uint32_t CallStatus(ServiceCall& call, const Phone& phone, KelStatusMessage* m, const FaultOutcome& f) {
  World& w = call.world;
  m->blockCount = 0;
  m->blocks = nullptr;
  const Call* c = phone.FindCall(m->callId);
  if (!c) return call.Done(SIM_E_NO_CALL);
  if (m->selector != 1 && m->selector != 2) return call.Bad(SIM_E_BAD_RECORD);
  PendingReply pending;
  BlockBuilder b(w, pending);
  uint32_t cause = c->cause;
  uint32_t result = SIM_OK;
  if (f.active && f.fault.action == SIM_FAULT_CAUSE) {
    cause = f.fault.value;
    result = f.fault.code;
  }
  if (m->selector == 2) {
    AddCallBlock(b, 11, *c);
  } else {
    AddCallBlock(b, 7, *c);
    if (!c->number.empty()) AddNumberBlock(b, 3, *c);
  }
  if (cause) AddCauseBlock(b, cause);
  m->callId = static_cast<uint8_t>(c->id | c->idFlags);
  m->blockCount = b.Count();
  m->blocks = (f.active && f.fault.action == SIM_FAULT_NULL_PAYLOAD) ? nullptr : b.Array();
  if (f.active && IsOverCount(f.fault.action)) m->blockCount += static_cast<uint8_t>(OverCountOf(f.fault));
  w.kelPending[m] = std::move(pending);
  return call.Done(result);
}

}  // namespace

// A log text of a reply: a tracked system string, or for the malformed-text faults a
// pointer into a no-access page (UNREADABLE_POINTER) or the characters without their
// terminator, ending where readable memory ends (UNTERMINATED_TEXT; not for empty texts).
wchar_t* LogText(World& w, PendingReply& pending, uint32_t action, const std::wstring& text) {
  if (action == SIM_FAULT_UNREADABLE_POINTER) return static_cast<wchar_t*>(NoAccessAddress());
  void* p = nullptr;
  if (action == SIM_FAULT_UNTERMINATED_TEXT && !text.empty()) {
    p = w.allocations.AllocAtEdge(AllocKind::Block, text.size() * sizeof(wchar_t));
    if (p) std::memcpy(p, text.data(), text.size() * sizeof(wchar_t));
  } else {
    p = w.allocations.AllocString(text);
  }
  // The no-access address above returns earlier and is not noted, as it is no allocation of this
  // reply.
  if (p) pending.ours.push_back(p);
  return static_cast<wchar_t*>(p);
}

namespace {

uint32_t Folder(ServiceCall& call, const Phone& phone, KelFolderMessage* m, const FaultOutcome& f) {
  World& w = call.world;
  m->subBlockCount = 0;
  m->subBlocks = nullptr;
  if (m->operation != kFolderFirst && m->operation != kFolderLast && m->operation != kFolderNext)
    return call.Bad(SIM_E_BAD_RECORD);
  KelFolderAnswer answer;
  if (uint32_t rc = call.phones().KelFolder(phone.serial, m->folder, m->operation, m->position, &answer))
    return call.Done(rc);
  if (!answer.entry) return call.Done(answer.result);
  const KelLogEntry* e = answer.entry;
  m->position = e->position;
  m->entryId = e->entryId;
  size_t n = (e->text1 ? 1 : 0) + (e->text2 ? 1 : 0) + e->times.size() + e->values.size();
  PendingReply pending;
  KelSubBlock* subs = nullptr;
  const uint32_t action = f.active ? f.fault.action : 0;
  if (n && action != SIM_FAULT_NULL_PAYLOAD) {
    // A count larger than the array points past an array that ends at a no-access page
    // (MALFORMED) or in the heap, before memory that is not the reply's (MALFORMED_IN_HEAP).
    subs = static_cast<KelSubBlock*>(AllocReplyArray(w.allocations, AllocKind::Block, n, sizeof(KelSubBlock), action, f.fault));
    if (subs) {
      pending.ours.push_back(subs);
      size_t i = 0;
      auto text = [&](uint8_t type, const Text& t) {
        if (!t) return;
        subs[i].size = sizeof(KelSubBlock);
        subs[i].type = type;
        subs[i++].data.text = LogText(w, pending, action, *t);
      };
      text(kSubBlockText1, e->text1);
      text(kSubBlockText2, e->text2);
      for (const TimeStamp& t : e->times) {
        subs[i].size = sizeof(KelSubBlock);
        subs[i].type = kSubBlockTime;
        subs[i].data.time = {t.year, t.month, t.day, t.hour, t.minute, t.second};
        ++i;
      }
      for (uint32_t v : e->values) {
        subs[i].size = sizeof(KelSubBlock);
        subs[i].type = kSubBlockValue;
        subs[i++].data.value = v;
      }
    }
  }
  m->subBlocks = subs;
  m->subBlockCount = static_cast<uint8_t>(n);
  if (f.active && IsOverCount(f.fault.action)) m->subBlockCount += static_cast<uint8_t>(OverCountOf(f.fault));
  if (!pending.ours.empty()) w.kelPending[m] = std::move(pending);
  return call.Done(SIM_OK);
}

// The exact size a record must state for each identifier; 0 marks an identifier that is not
// served.
uint32_t RequestSize(uint32_t id) {
  switch (id) {
    case 0x101: return sizeof(KelCreateMessage);
    case 0x104: return sizeof(KelStatusMessage);
    case 0x303: return sizeof(KelFolderMessage);
    default: return (id == 0x102 || id == 0x103 || (id >= 0x105 && id <= 0x10A)) ? sizeof(KelCallMessage) : 0;
  }
}

// Journals the caller's blocks of a call-creation request and takes them over.
void TakeOverCreateBlocks(World& w, uint32_t index, const KelCreateMessage& m, PendingReply* pending) {
  uint32_t n = std::min<uint32_t>(m.blockCount, kMaxBlocks);
  std::vector<KelBlock> blocks(n);
  if (!m.blocks || !SafeCopy(blocks.data(), m.blocks, n * sizeof(KelBlock))) return;
  w.journal.AddBlock(index, m.blocks, n * sizeof(KelBlock));
  pending->attached = m.blocks;
  pending->foreignBlocks.push_back(m.blocks);
  // Strings are gathered first and journaled after all block data, so the journal order is fixed:
  // for a call block and a number block it is the array, the call data, the number data, then the
  // number text.
  std::vector<wchar_t*> strings;
  for (const KelBlock& b : blocks) {
    uint32_t size = 0;
    // Reads the first four bytes just to see whether the data is readable. If not, an empty
    // journal block holds its place and the pointer is not taken over.
    if (!b.data || !SafeCopy(&size, b.data, sizeof size)) {
      w.journal.AddBlock(index, nullptr, 0);
      continue;
    }
    // The type decides how much is copied, not the size that the block states about itself.
    size_t bytes = (b.type == 3 || b.type == 1 || b.type == 14) ? sizeof(KelNumberBlockData)
                   : b.type == 8                                 ? sizeof(KelCauseBlockData)
                                                                 : sizeof(KelCallBlockData);
    w.journal.AddBlock(index, b.data, bytes);
    pending->foreignBlocks.push_back(b.data);
    // The size stands in for the type here; 8 is excluded by number so that the test does not
    // depend on the two structs differing in size.
    if (bytes == sizeof(KelNumberBlockData) && b.type != 8) {
      KelNumberBlockData d{};
      if (SafeCopy(&d, b.data, sizeof d) && d.number) strings.push_back(d.number);
    }
  }
  for (wchar_t* s : strings) {
    w.journal.AddString(index, s);
    pending->foreignStrings.push_back(s);
  }
}

// The pointer field of a record where requests and replies attach blocks.
void* AttachedPointer(uint32_t identifier, void* record) {
  // Stays null for identifiers whose records carry no block pointer. The offsets below must match
  // the layout of the records.
  void* attached = nullptr;
  if (identifier == 0x101 || identifier == 0x104) SafeCopy(&attached, static_cast<uint8_t*>(record) + 8, sizeof attached);
  if (identifier == 0x303) SafeCopy(&attached, static_cast<uint8_t*>(record) + 24, sizeof attached);
  return attached;
}

}  // namespace

uint32_t KelSendMessage(void* connection, uint32_t identifier, void* record) {
  uint32_t size = 0;
  bool readable = SafeCopy(&size, record, sizeof size);
  uint32_t selector = 0;
  ServiceCall call(SIM_LIB_KEL, "KelSendMessage", identifier, {Arg(connection), identifier, Arg(record)});
  World& w = call.world;
  if (!readable) return call.Bad(SIM_E_BAD_ARGUMENT);
  uint32_t need = RequestSize(identifier);
  // The journal keeps the record as long as it says it is; a record that is not
  // readable that far is refused before any field of it is read.
  std::vector<uint8_t> whole(std::clamp<uint32_t>(size, sizeof size, 4096));
  if (!SafeCopy(whole.data(), record, whole.size())) return call.Bad(SIM_E_BAD_ARGUMENT);
  w.journal.SetRecord(call.index, record, whole.size());
  if (identifier == 0x101 && size == sizeof(KelCreateMessage)) {
    PendingReply pending;
    TakeOverCreateBlocks(w, call.index, *static_cast<KelCreateMessage*>(record), &pending);
    w.kelPending[record] = std::move(pending);
  }
  if (!call.Initialized()) return call.Bad(SIM_E_NOT_INITIALIZED);
  auto it = w.kelConnections.find(reinterpret_cast<uintptr_t>(connection));
  if (it == w.kelConnections.end()) return call.Closed();
  if (!need) return call.Done(SIM_E_UNKNOWN_MESSAGE);
  if (size != need) return call.Bad(SIM_E_BAD_RECORD);
  if (identifier == 0x104) selector = static_cast<KelStatusMessage*>(record)->selector;
  if (identifier == 0x303) selector = static_cast<KelFolderMessage*>(record)->folder;
  std::wstring serial = it->second.serial;
  call.link = reinterpret_cast<uintptr_t>(connection);
  FaultOutcome f = call.Faults(identifier, selector);
  if (!w.kelConnections.count(reinterpret_cast<uintptr_t>(connection))) return call.Closed();
  uint32_t result = SIM_OK;
  // Only a status request reads the phone; the others reach it through PhoneSource.
  const Phone* phone = call.LinkedPhone(serial, identifier == 0x104 ? kPartCalls : 0, &result);
  if (!phone) return call.Done(result);
  if (f.active && f.fault.action == SIM_FAULT_FAIL) {
    // A failed reply attaches nothing; stale pointers of an earlier reply are cleared.
    if (identifier == 0x104) {
      static_cast<KelStatusMessage*>(record)->blockCount = 0;
      static_cast<KelStatusMessage*>(record)->blocks = nullptr;
    }
    if (identifier == 0x303) {
      static_cast<KelFolderMessage*>(record)->subBlockCount = 0;
      static_cast<KelFolderMessage*>(record)->subBlocks = nullptr;
    }
    return call.Done(f.fault.code);
  }
  switch (identifier) {
    case 0x101: result = CreateCall(call, *phone, static_cast<KelCreateMessage*>(record), f); break;
    case 0x104: result = CallStatus(call, *phone, static_cast<KelStatusMessage*>(record), f); break;
    case 0x303: result = Folder(call, *phone, static_cast<KelFolderMessage*>(record), f); break;
    default: result = CallRequest(call, *phone, identifier, static_cast<KelCallMessage*>(record), f); break;
  }
  if (f.active && f.fault.action == SIM_FAULT_MUTATE) MutateKelReply(w, identifier, record, MutationSeed(f.fault));
  w.NoteAttached(w.kelPending, record, AttachedPointer(identifier, record));
  return result;
}

// Hands the pending reply of this record to FreeReply, along with whether the connection is still
// open and the block pointer the record holds now.
uint32_t KelFreeMessage(void* connection, uint32_t identifier, void* record) {
  uint32_t size = 0;
  bool readable = SafeCopy(&size, record, sizeof size);
  ServiceCall call(SIM_LIB_KEL, "KelFreeMessage", identifier, {Arg(connection), identifier, Arg(record)});
  World& w = call.world;
  if (!readable) return call.Bad(SIM_E_BAD_ARGUMENT);
  // A call creation whose send never got this far: its blocks are released all the same,
  // as the free releases every block the record points to, whoever allocated it.
  if (identifier == 0x101 && size == sizeof(KelCreateMessage) && !w.kelPending.count(record)) {
    PendingReply pending;
    TakeOverCreateBlocks(w, call.index, *static_cast<KelCreateMessage*>(record), &pending);
    w.kelPending[record] = std::move(pending);
  }
  if (!call.Initialized()) return call.Bad(SIM_E_NOT_INITIALIZED);
  return call.FreeReply(w.kelPending, w.kelConnections.count(reinterpret_cast<uintptr_t>(connection)) != 0, identifier,
                        record, AttachedPointer(identifier, record));
}

}  // namespace simphone
