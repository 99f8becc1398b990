#include "reply_mutator.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "allocations.h"
#include "edge_memory.h"

namespace simphone {

namespace {

// splitmix64: small, fast and the same everywhere, so a printed seed replays its reply.
class Chooser {
 public:
  explicit Chooser(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(Next() % n) : 0; }
  bool OneIn(uint32_t n) { return Below(n) == 0; }

 private:
  uint64_t state_;
};

// Where the blocks of a mutated message go: tracked reply memory, or parts of an event.
class Placement {
 public:
  virtual ~Placement() = default;
  // `bytes` (at least one) of zeroed memory ending at a no-access page; null on exhaustion.
  virtual void* Edge(size_t bytes) = 0;
};

class ReplyPlacement final : public Placement {
 public:
  ReplyPlacement(World& w, PendingReply& pending) : w_(w), pending_(pending) {}
  void* Edge(size_t bytes) override {
    void* p = w_.allocations.AllocAtEdge(AllocKind::Block, bytes);
    if (p) pending_.ours.push_back(p);
    return p;
  }

 private:
  World& w_;
  PendingReply& pending_;
};

class EventPlacement final : public Placement {
 public:
  explicit EventPlacement(OwnedMessage& body) : body_(body) {}
  void* Edge(size_t bytes) override {
    void* p = AllocAtEdge(bytes);
    if (p) body_.edgeParts.emplace_back(p);
    return p;
  }

 private:
  OwnedMessage& body_;
};

// The choices every mutated record makes, over one placement.
class Mutation {
 public:
  Mutation(uint64_t seed, Placement& place) : pick_(seed), place_(place) {}

  uint32_t Below(uint32_t n) { return pick_.Below(n); }
  bool OneIn(uint32_t n) { return pick_.OneIn(n); }
  uint64_t Next() { return pick_.Next(); }

  // Sometimes any value of the field's type.
  template <class T>
  void Maybe(T& field) {
    if (OneIn(8)) field = static_cast<T>(Next());
  }
  // Sometimes one of the values a reader tells apart, sometimes any value.
  template <class T>
  void Pick(T& field, std::initializer_list<T> values) {
    if (!OneIn(6)) return;
    field = OneIn(4) ? static_cast<T>(Next()) : values.begin()[Below(static_cast<uint32_t>(values.size()))];
  }
  // Sometimes a few random bytes in [from, to) of a record.
  void Scramble(void* record, size_t from, size_t to) {
    if (to <= from || !OneIn(4)) return;
    auto* bytes = static_cast<uint8_t*>(record);
    for (uint32_t i = 0, n = 1 + Below(3); i < n; ++i) bytes[from + Below(static_cast<uint32_t>(to - from))] = static_cast<uint8_t>(Next());
  }

  // An exact-size copy of `size` bytes at a page edge (zeros when bytes is null).
  void* Place(const void* bytes, size_t size) {
    void* p = place_.Edge(size ? size : 1);
    if (p && bytes && size) std::memcpy(p, bytes, size);
    return p;
  }
  // What a pointer field to a block of `size` bytes carries: mostly the block's exact copy;
  // sometimes a shortened copy, null, or an address in a no-access page. A field that was
  // null mostly stays null, else names random bytes.
  void* Block(const void* bytes, size_t size) {
    std::vector<uint8_t> random;
    if (!bytes) {
      if (!OneIn(6)) return nullptr;
      random.resize(size);
      for (auto& b : random) b = static_cast<uint8_t>(Next());
      bytes = random.data();
    }
    switch (Below(16)) {
      case 0: return nullptr;
      case 1: return NoAccessAddress();
      case 2:
      case 3:
        if (size > 1) size = 1 + Below(static_cast<uint32_t>(size - 1));
        break;
      default: break;
    }
    return Place(bytes, size);
  }
  // An array of n elements of `size` bytes (see Block); an empty array is null or unreadable.
  void* Array(const void* elements, size_t n, size_t size) {
    if (n == 0) return OneIn(8) ? NoAccessAddress() : nullptr;
    switch (Below(16)) {
      case 0: return nullptr;
      case 1: return NoAccessAddress();
      case 2: return Place(elements, n * size - 1 - Below(static_cast<uint32_t>(size)));  // the last element cut
      default: return Place(elements, n * size);
    }
  }
  // A count as the reply states it: mostly n; sometimes more than the array holds, the
  // largest value of the field, or 0.
  uint32_t Count(uint32_t n, uint32_t max) {
    switch (Below(12)) {
      case 0: return static_cast<uint32_t>(std::min<uint64_t>(max, uint64_t{n} + 1 + Below(8)));
      case 1: return max;
      case 2: return 0;
      case 3: return Below(max == 0xFFFFFFFFu ? 0xFFFFFFFFu : max + 1);
      default: return n;
    }
  }
  // Characters a reader must take as they come: letters, digits, a lone surrogate, the
  // largest code unit; mostly short, sometimes hundreds.
  std::wstring RandomText() {
    static const wchar_t kChars[] = L"0123456789 AZaz+-\\:.,\xD800\xDC00\xFFFF\x00E9";
    std::wstring s(OneIn(5) ? Below(600) : Below(24), L'x');
    for (auto& c : s) c = OneIn(8) ? static_cast<wchar_t>(1 + Below(0xFFFF)) : kChars[Below(sizeof kChars / sizeof *kChars - 1)];
    return s;
  }
  // The characters of `s` behind a length prefix and without terminator, ending where
  // readable memory ends; the text pointer (past the prefix).
  wchar_t* Unterminated(std::wstring s) {
    if (s.empty()) s = L"7";
    const uint32_t bytes = static_cast<uint32_t>(s.size() * sizeof(wchar_t));
    auto* block = static_cast<uint8_t*>(Place(nullptr, sizeof bytes + bytes));
    if (!block) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    std::memcpy(block + sizeof bytes, s.data(), bytes);
    return reinterpret_cast<wchar_t*>(block + sizeof bytes);
  }
  // A terminated copy of `s` behind a length prefix, ending where readable memory ends.
  wchar_t* Terminated(const std::wstring& s) {
    const uint32_t bytes = static_cast<uint32_t>(s.size() * sizeof(wchar_t));
    auto* block = static_cast<uint8_t*>(Place(nullptr, sizeof bytes + bytes + sizeof(wchar_t)));
    if (!block) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    std::memcpy(block + sizeof bytes, s.data(), bytes);
    return reinterpret_cast<wchar_t*>(block + sizeof bytes);
  }
  // What a text field of the reply carries instead of `original` (a text of the reply,
  // null for none: then a random text, or none): the same characters at a page edge,
  // other characters, no terminator, null, unreadable, or the original itself.
  wchar_t* Text(const wchar_t* original) {
    std::wstring s;
    if (original) {
      SafeReadString(original, &s);
    } else {
      if (OneIn(3)) return nullptr;
      s = RandomText();
    }
    switch (Below(16)) {
      case 0: return nullptr;
      case 1: return static_cast<wchar_t*>(NoAccessAddress());
      case 2:
      case 3: return Unterminated(s);
      case 4: s = RandomText(); break;
      case 5:
        if (original) return const_cast<wchar_t*>(original);
        break;
      default: break;
    }
    return Terminated(s);
  }

 private:
  Chooser pick_;
  Placement& place_;
};

// ---- DXIF replies ----

bool IsTextType(uint16_t type) { return type == 1 || type == 3 || type == 4; }

// The bytes of a well-formed device-information payload of `type`.
size_t PayloadSize(uint16_t type, const void* payload) {
  if (IsTextType(type)) return (wcslen(static_cast<const wchar_t*>(payload)) + 1) * sizeof(wchar_t);
  switch (type) {
    case 2: return sizeof(DxifAddressPayload);
    case 5: return sizeof(DxifPlatformPayload);
    case 6:
    case 7: return sizeof(DxifBytePayload);
    case 8: return sizeof(DxifOperatorPayload);
    default: return 0;
  }
}

void ReleaseHandedOver(BSTR& text) {
  if (text) SysFreeString(text);
  text = nullptr;
}

// The operator text of a reply whose caller takes it over: kept, another system string
// handed over, or (the original released) null, unreadable or the reply's own
// unterminated text.
BSTR HandOver(World& w, Mutation& m, BSTR original, BSTR* handed) {
  switch (m.Below(10)) {
    case 0: ReleaseHandedOver(original); return nullptr;
    case 1: ReleaseHandedOver(original); return static_cast<BSTR>(NoAccessAddress());
    case 2: {
      std::wstring s;
      if (original) s.assign(original, SysStringLen(original));
      ReleaseHandedOver(original);
      return m.Unterminated(s);
    }
    case 3: ReleaseHandedOver(original); return *handed = w.allocations.HandOverString(m.RandomText());
    default: return *handed = original;
  }
}

void MutateDeviceInfo(World& w, Mutation& m, DxifDeviceInfoMessage* r) {
  const uint16_t answered = r->infoType;
  std::vector<uint8_t> bytes;
  if (r->payload) {
    auto* p = static_cast<const uint8_t*>(r->payload);
    bytes.assign(p, p + PayloadSize(answered, p));
  } else if (m.OneIn(4)) {
    bytes.resize(1 + m.Below(32));
    for (auto& b : bytes) b = static_cast<uint8_t>(m.Next());
  }
  // Another type than the one asked for, with the payload of the type answered.
  m.Pick(r->infoType, {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}, uint16_t{5}, uint16_t{6}, uint16_t{7}, uint16_t{8}});
  const uint16_t type = r->infoType;
  BSTR original = nullptr;
  if (answered == 8 && bytes.size() >= sizeof(DxifOperatorPayload)) std::memcpy(&original, &bytes[16], sizeof original);
  BSTR handed = nullptr;  // the one system string the caller is to take over
  if (IsTextType(answered) && IsTextType(type) && bytes.size() >= sizeof(wchar_t)) {
    if (m.OneIn(6)) bytes.resize(bytes.size() - sizeof(wchar_t));  // no terminator
  }
  if (type == 2 && bytes.size() >= sizeof(DxifAddressPayload)) {
    void* address = nullptr;
    std::memcpy(&address, &bytes[8], sizeof address);
    address = m.Block(answered == 2 ? address : nullptr, 6);
    std::memcpy(&bytes[8], &address, sizeof address);
  }
  if (type == 8 && bytes.size() >= sizeof(DxifOperatorPayload)) {
    BSTR text = HandOver(w, m, answered == 8 ? original : nullptr, &handed);
    std::memcpy(&bytes[16], &text, sizeof text);
  } else if (original) {
    ReleaseHandedOver(original);  // read as another type: nobody takes it over
  }
  const size_t pointerAt = type == 2 ? 8 : type == 8 ? 16 : bytes.size();
  m.Scramble(bytes.data(), 0, std::min(pointerAt, bytes.size()));
  size_t length = bytes.size();
  void* payload = nullptr;
  switch (bytes.empty() ? 0 : m.Below(16)) {
    case 0: payload = nullptr; break;
    case 1: payload = NoAccessAddress(); break;
    case 2:
      if (length > 1) length = 1 + m.Below(static_cast<uint32_t>(length - 1));
      [[fallthrough]];
    default: payload = m.Place(bytes.data(), length); break;
  }
  // A text the caller can no longer reach is nobody's: released here.
  if (handed && (!payload || payload == NoAccessAddress() || length < sizeof(DxifOperatorPayload))) ReleaseHandedOver(handed);
  r->payload = payload;
  // A reply whose payload cannot be reached attaches nothing a caller could free (as
  // SIM_FAULT_NULL_PAYLOAD and SIM_FAULT_UNREADABLE_PAYLOAD): what it held goes now.
  // An unreadable payload stays on record, empty, so that a free of it answers 0.
  if (!payload || payload == NoAccessAddress()) w.ReleasePending(w.dxifPending, r);
  if (payload == NoAccessAddress()) w.dxifPending[r] = PendingReply{};
}

void MutateLogRead(Mutation& m, DxifLogReadMessage* r) {
  const uint32_t n = r->entries ? r->entryCount : 0;
  std::vector<DxifLogEntryRecord> entries(r->entries, r->entries + n);
  for (auto& e : entries) {
    m.Scramble(&e, 0, offsetof(DxifLogEntryRecord, text1));
    m.Scramble(&e, offsetof(DxifLogEntryRecord, extra), sizeof e);
    e.text1 = m.Text(e.text1);
    e.text2 = m.Text(e.text2);
  }
  r->entries = static_cast<DxifLogEntryRecord*>(m.Array(entries.data(), n, sizeof(DxifLogEntryRecord)));
  r->entryCount = m.Count(n, 0xFFFFFFFFu);
}

// ---- Kel replies and messages ----

// The bytes of the data a Kel block of `type` points to.
size_t KelDataSize(uint16_t type) {
  switch (type) {
    case 1:
    case 3:
    case 14: return sizeof(KelNumberBlockData);
    case 8: return sizeof(KelCauseBlockData);
    default: return sizeof(KelCallBlockData);
  }
}

// A block array as the reply or message states it; `blocks` may be null (n then 0).
KelBlock* MutateKelBlocks(Mutation& m, const KelBlock* blocks, uint32_t n) {
  std::vector<KelBlock> copy(blocks, blocks + (blocks ? n : 0));
  for (auto& b : copy) {
    const uint16_t type = b.type;
    m.Pick(b.type, {uint16_t{1}, uint16_t{3}, uint16_t{7}, uint16_t{8}, uint16_t{11}, uint16_t{14}});
    m.Maybe(b.size);
    const size_t size = KelDataSize(type);
    std::vector<uint8_t> data(size);
    if (b.data) {
      SafeCopy(data.data(), b.data, size);
    } else {
      // A message built from nothing: random contents, mostly with the right size field.
      for (auto& byte : data) byte = static_cast<uint8_t>(m.Next());
      if (!m.OneIn(4)) *reinterpret_cast<uint32_t*>(data.data()) = static_cast<uint32_t>(size);
    }
    if (size == sizeof(KelNumberBlockData)) {
      KelNumberBlockData number{};
      std::memcpy(&number, data.data(), sizeof number);
      number.number = b.data ? m.Text(number.number) : m.Text(nullptr);
      std::memcpy(data.data(), &number, sizeof number);
      m.Scramble(data.data(), 0, offsetof(KelNumberBlockData, number));
    } else {
      m.Scramble(data.data(), 0, size);
    }
    b.data = m.Block(data.data(), size);
  }
  return static_cast<KelBlock*>(m.Array(copy.data(), copy.size(), sizeof(KelBlock)));
}

void MutateFolder(Mutation& m, KelFolderMessage* r) {
  const uint32_t n = r->subBlocks ? r->subBlockCount : 0;
  std::vector<KelSubBlock> subs(r->subBlocks, r->subBlocks + n);
  for (auto& s : subs) {
    const bool text = s.type == kSubBlockText1 || s.type == kSubBlockText2;
    m.Pick(s.type, {kSubBlockText1, kSubBlockText2, kSubBlockTime, kSubBlockValue});
    m.Maybe(s.size);
    if (text) {
      s.data.text = m.Text(s.data.text);
    } else {
      m.Scramble(&s, offsetof(KelSubBlock, data), offsetof(KelSubBlock, data) + 8);
    }
  }
  r->subBlocks = static_cast<KelSubBlock*>(m.Array(subs.data(), n, sizeof(KelSubBlock)));
  r->subBlockCount = static_cast<uint8_t>(m.Count(n, 0xFF));
  m.Maybe(r->position);
  m.Maybe(r->entryId);
}

}  // namespace

uint64_t MutationSeed(const SIM_FAULT& fault) {
  return (uint64_t{fault.value} << 32) ^ (uint64_t{fault.count} * 0x9E3779B97F4A7C15ull) ^ fault.selector;
}

void MutateDxifReply(World& w, uint32_t identifier, void* record, uint64_t seed) {
  ReplyPlacement place(w, w.dxifPending[record]);
  Mutation m(seed, place);
  switch (identifier) {
    case 0x0B01: MutateDeviceInfo(w, m, static_cast<DxifDeviceInfoMessage*>(record)); break;
    case 0x401: {
      auto* r = static_cast<DxifCreateMessage*>(record);
      m.Maybe(r->callId);
      m.Maybe(r->cause);
      break;
    }
    case 0x402:
    case 0x403:
    case 0x404: {
      auto* r = static_cast<DxifCallMessage*>(record);
      m.Maybe(r->callId);
      m.Maybe(r->cause);
      break;
    }
    case 0x405: {
      auto* r = static_cast<DxifStatusMessage*>(record);
      m.Scramble(r, offsetof(DxifStatusMessage, callId), offsetof(DxifStatusMessage, zero));
      m.Maybe(r->noCall);
      r->number = m.Text(r->number);
      break;
    }
    case 0x1001:
    case 0x1002: MutateLogRead(m, static_cast<DxifLogReadMessage*>(record)); break;
    default: break;
  }
}

void MutateKelReply(World& w, uint32_t identifier, void* record, uint64_t seed) {
  ReplyPlacement place(w, w.kelPending[record]);
  Mutation m(seed, place);
  switch (identifier) {
    case 0x101: m.Maybe(static_cast<KelCreateMessage*>(record)->callId); break;
    case 0x104: {
      auto* r = static_cast<KelStatusMessage*>(record);
      m.Maybe(r->callId);
      const uint32_t n = r->blocks ? r->blockCount : 0;
      r->blocks = MutateKelBlocks(m, r->blocks, n);
      r->blockCount = static_cast<uint8_t>(m.Count(n, 0xFF));
      break;
    }
    case 0x303: MutateFolder(m, static_cast<KelFolderMessage*>(record)); break;
    default: m.Maybe(static_cast<KelCallMessage*>(record)->callId); break;
  }
}

void MutateQenDevice(World& w, const void* caller, QenDeviceStructure* device, uint64_t seed) {
  ReplyPlacement place(w, w.qenPending[caller]);
  Mutation m(seed, place);
  for (auto& text : device->text) text = m.Text(text);
  const uint32_t n = device->connections ? device->connectionCount : 0;
  std::vector<QenConnectionEntry> entries(device->connections, device->connections + n);
  for (auto& e : entries) {
    m.Pick(e.media, {1u, 2u, 4u, 8u, 16u});
    m.Maybe(e.value1);
    m.Maybe(e.value2);
    e.text1 = m.Text(e.text1);
    e.text2 = m.Text(e.text2);
  }
  device->connections = static_cast<QenConnectionEntry*>(m.Array(entries.data(), n, sizeof(QenConnectionEntry)));
  device->connectionCount = m.Count(n, 0xFFFFFFFFu);
}

void MutateQenProperties(World& w, const void* caller, QenPropertyEntry* entries, uint32_t count, uint64_t seed) {
  PendingReply& pending = w.qenPending[caller];  // present even when nothing was answered
  ReplyPlacement place(w, pending);
  Mutation m(seed, place);
  for (uint32_t i = 0; i < count; ++i) {
    QenPropertyEntry e{};
    if (!SafeCopy(&e, entries + i, sizeof e)) return;
    m.Pick(e.status, {0u, kQenPropertyNotAnswered});
    switch (m.Below(8)) {
      case 0: e.value = nullptr; break;
      case 1: e.value = static_cast<BSTR>(NoAccessAddress()); break;
      case 2:
      case 3: {
        // Another answer, as a system string of the reply: other digits, other letters.
        std::wstring s = m.RandomText();
        if (m.OneIn(2)) s = std::to_wstring(m.Next() % (m.OneIn(2) ? 32 : 0xFFFFFFFFFFull));
        e.value = w.allocations.AllocString(s);
        if (e.value) pending.ours.push_back(e.value);
        break;
      }
      default: break;
    }
    SafeCopy(entries + i, &e, sizeof e);
  }
}

void* MutateQenGeneralInfo(World& w, QenGeneralInfo* info, uint64_t seed) {
  PendingReply pending = std::move(w.qenPending[info]);
  w.qenPending.erase(info);
  ReplyPlacement place(w, pending);
  Mutation m(seed, place);
  QenGeneralInfo copy = *info;
  m.Pick(copy.platform, {0x2000020u, 0x1000001u, 0x2000100u, 0x2001000u});
  m.Maybe(copy.size);
  for (auto& text : copy.text) text = m.Text(text);
  m.Maybe(copy.value1);
  m.Maybe(copy.value2);
  void* out = m.Block(&copy, sizeof copy);
  // The pending reply follows the address the caller will free; a structure the caller
  // cannot name is released at once.
  w.qenPending[out ? out : info] = std::move(pending);
  if (!out) w.ReleasePending(w.qenPending, info);
  return out;
}

bool IsIncoming(uint32_t library, uint32_t message) {
  if (library == SIM_LIB_DXIF) return message == 0x4F7 || message == 0x4FA || (message >= 0x4FC && message <= 0x4FF) || message == 0x10FF;
  return library == SIM_LIB_KEL && (message == 0x10C || message == 0x31E);
}

bool BuildMutatedIncoming(uint32_t library, uint32_t message, uint64_t seed, OwnedMessage& body) {
  if (!IsIncoming(library, message)) return false;
  EventPlacement place(body);
  Mutation m(seed, place);
  std::vector<uint8_t> record;
  auto as = [&](auto value) {
    record.resize(sizeof value);
    std::memcpy(record.data(), &value, sizeof value);
  };
  // Sometimes the record of another message of the library under this identifier: a
  // reader that trusts the identifier reads a record of another layout and size.
  static const uint32_t kDxifIncoming[] = {0x4F7, 0x4FA, 0x4FC, 0x4FD, 0x4FE, 0x4FF, 0x10FF};
  static const uint32_t kKelIncoming[] = {0x10C, 0x31E};
  const uint32_t announced = message;
  if (m.OneIn(8)) message = library == SIM_LIB_DXIF ? kDxifIncoming[m.Below(7)] : kKelIncoming[m.Below(2)];
  if (library == SIM_LIB_DXIF) {
    switch (message) {
      case 0x4F7:
      case 0x4FC:
      case 0x4FD:
      case 0x4FE: {
        DxifCallMessage r{sizeof r, message, static_cast<uint8_t>(m.Below(9)), static_cast<uint8_t>(m.Below(4)),
                          static_cast<uint16_t>(m.OneIn(2) ? 0 : m.Next())};
        m.Maybe(r.callId);
        m.Maybe(r.operation);
        as(r);
        break;
      }
      case 0x4FA:
      case 0x4FF: {
        DxifCallInfoMessage r{};
        r.size = sizeof r;
        r.identifier = message;
        r.callId = static_cast<uint8_t>(m.Below(9));
        r.callType = static_cast<uint8_t>(m.Below(4));
        r.callState = static_cast<uint8_t>(m.Below(6));
        r.callStateDetail = static_cast<uint8_t>(m.Below(4));
        r.cause = static_cast<uint16_t>(m.OneIn(2) ? 0 : m.Next());
        m.Scramble(&r, offsetof(DxifCallInfoMessage, callId), offsetof(DxifCallInfoMessage, numberCount));
        std::vector<DxifNumberBlock> numbers(m.Below(4));
        for (auto& n : numbers) {
          n.size = sizeof n;
          n.numberKind = static_cast<uint16_t>(m.Below(3));
          n.numberAttribute = static_cast<uint8_t>(m.Below(4));
          n.numberType = static_cast<uint8_t>(m.Below(4));
          m.Scramble(&n, 0, offsetof(DxifNumberBlock, number));
          n.number = m.Text(nullptr);
        }
        r.numbers = static_cast<DxifNumberBlock*>(m.Array(numbers.data(), numbers.size(), sizeof(DxifNumberBlock)));
        r.numberCount = static_cast<uint16_t>(m.Count(static_cast<uint32_t>(numbers.size()), 0xFFFF));
        as(r);
        break;
      }
      case 0x10FF: {
        DxifLogChangedMessage r{sizeof r, message, static_cast<uint32_t>(m.Below(64)), static_cast<uint8_t>(m.Below(5)), {}};
        m.Maybe(r.entryId);
        m.Maybe(r.change);
        as(r);
        break;
      }
      default: return false;
    }
  } else if (library == SIM_LIB_KEL) {
    switch (message) {
      case 0x10C: {
        std::vector<KelBlock> blocks(m.Below(5));
        static const uint16_t kTypes[] = {1, 3, 7, 8, 11, 14};
        for (auto& b : blocks) b = KelBlock{sizeof(KelBlock), kTypes[m.Below(6)], 0, nullptr};
        KelCallIndication r{sizeof r, static_cast<uint8_t>(m.Below(9)), 0, 0, nullptr};
        r.blocks = MutateKelBlocks(m, blocks.data(), static_cast<uint32_t>(blocks.size()));
        r.blockCount = static_cast<uint8_t>(m.Count(static_cast<uint32_t>(blocks.size()), 0xFF));
        m.Maybe(r.callId);
        as(r);
        break;
      }
      case 0x31E: {
        KelLogChangedMessage r{sizeof r, 0, static_cast<uint32_t>(m.Below(64)), static_cast<uint16_t>(m.Below(64)),
                               static_cast<uint8_t>(m.Below(5)), 0};
        m.Maybe(r.entryId);
        m.Maybe(r.position);
        m.Maybe(r.change);
        as(r);
        break;
      }
      default: return false;
    }
  } else {
    return false;
  }
  if (library == SIM_LIB_DXIF) std::memcpy(&record[4], &announced, sizeof announced);
  m.Maybe(*reinterpret_cast<uint32_t*>(record.data()));  // the size field
  size_t size = record.size();
  if (m.OneIn(10)) size = 1 + m.Below(static_cast<uint32_t>(size - 1));  // a record cut short
  body.placed = m.Place(record.data(), size);
  body.placedSize = size;
  return body.placed != nullptr;
}

}  // namespace simphone
