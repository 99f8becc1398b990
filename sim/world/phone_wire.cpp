#include "phone_wire.h"

namespace simphone {

namespace {

// More than any phone holds; each also needs its bytes on the wire.
constexpr uint32_t kMaxConnections = 4096;
constexpr uint32_t kMaxProperties = 4096;
constexpr uint32_t kMaxKeys = 4096;
constexpr uint32_t kMaxCalls = 16;
constexpr uint32_t kMaxTimes = 65535;

void WriteTime(WireWriter& out, const TimeStamp& t) {
  out.U16(t.year);
  out.U8(t.month);
  out.U8(t.day);
  out.U8(t.hour);
  out.U8(t.minute);
  out.U8(t.second);
}

bool ReadTime(WireReader& in, TimeStamp* t) {
  return in.U16(&t->year) && in.U8(&t->month) && in.U8(&t->day) && in.U8(&t->hour) && in.U8(&t->minute) &&
         in.U8(&t->second);
}

bool ReadText(WireReader& in, Text* text) { return in.OptionalText(text, kMaxWireText); }

}  // namespace

void WritePhone(WireWriter& out, const Phone& p, uint32_t parts) {
  out.U32(parts & kPartAll);
  out.Text(p.serial);
  out.U32(p.platform);
  out.Bool(p.unplugged);
  if (parts & kPartDevice) {
    for (const Text& t : p.deviceText) out.OptionalText(t);
    out.U32(static_cast<uint32_t>(p.connections.size()));
    for (const Connection& c : p.connections) {
      out.U32(c.value1);
      out.U32(c.media);
      out.OptionalText(c.text1);
      out.OptionalText(c.text2);
      out.U32(c.value2);
    }
    for (const Text& t : p.infoText) out.OptionalText(t);
    out.U32(p.infoValue[0]);
    out.U32(p.infoValue[1]);
    out.U32(static_cast<uint32_t>(p.properties.size()));
    for (const auto& [name, value] : p.properties) {
      out.Text(name);
      out.OptionalText(value);
    }
    out.U32(p.propertyResult);
  }
  if (parts & kPartDeviceInfo) {
    out.OptionalText(p.diText1);
    out.OptionalText(p.diText3);
    out.OptionalText(p.diText4);
    out.Bool(p.hasAddress);
    out.Raw(p.address, sizeof p.address);
    for (uint16_t v : p.diPlatform) out.U16(v);
    out.U8(p.battery[0]);
    out.U8(p.battery[1]);
    out.U8(p.networkLevel);
    for (uint16_t v : p.operatorNumber) out.U16(v);
    out.OptionalText(p.operatorText);
  }
  if (parts & kPartCalls) {
    out.U32(static_cast<uint32_t>(p.calls.size()));
    for (const Call& c : p.calls) WriteCall(out, c);
    out.U32(p.statusNoCall);
  }
  if (parts & kPartSettings) {
    out.Text(p.wallpaper);
    for (int kind = 1; kind <= 4; ++kind) out.Text(p.ringtone[kind]);
    out.U32(p.dxifBatch);
    out.U32(p.dxifEndResult);
    out.U32(p.kelEmptyResult);
    out.U32(p.kelPastEndResult);
    out.Bool(p.kelWrap);
    out.U32(static_cast<uint32_t>(p.keys.size()));
    for (const auto& [key, value] : p.keys) {
      out.Bytes(key);
      out.Bytes(value);
    }
  }
}

bool ReadPhone(WireReader& in, Phone* p) {
  uint32_t parts = 0;
  if (!in.U32(&parts) || (parts & ~kPartAll) != 0 || !in.Text(&p->serial, kMaxWireText) || !in.U32(&p->platform) ||
      !in.Bool(&p->unplugged))
    return false;
  if (parts & kPartDevice) {
    for (Text& t : p->deviceText)
      if (!ReadText(in, &t)) return false;
    uint32_t n = 0;
    if (!in.Count(&n, 4 + 4 + 1 + 1 + 4, kMaxConnections)) return false;
    p->connections.assign(n, Connection{});
    for (Connection& c : p->connections) {
      if (!in.U32(&c.value1) || !in.U32(&c.media) || !ReadText(in, &c.text1) || !ReadText(in, &c.text2) ||
          !in.U32(&c.value2))
        return false;
    }
    for (Text& t : p->infoText)
      if (!ReadText(in, &t)) return false;
    if (!in.U32(&p->infoValue[0]) || !in.U32(&p->infoValue[1]) || !in.Count(&n, 4 + 1, kMaxProperties)) return false;
    p->properties.clear();
    for (uint32_t i = 0; i < n; ++i) {
      std::wstring name;
      Text value;
      if (!in.Text(&name, kMaxWireText) || !ReadText(in, &value)) return false;
      p->properties[name] = value;
    }
    if (!in.U32(&p->propertyResult)) return false;
  }
  if (parts & kPartDeviceInfo) {
    if (!ReadText(in, &p->diText1) || !ReadText(in, &p->diText3) || !ReadText(in, &p->diText4) ||
        !in.Bool(&p->hasAddress) || !in.Raw(p->address, sizeof p->address))
      return false;
    for (uint16_t& v : p->diPlatform)
      if (!in.U16(&v)) return false;
    if (!in.U8(&p->battery[0]) || !in.U8(&p->battery[1]) || !in.U8(&p->networkLevel)) return false;
    for (uint16_t& v : p->operatorNumber)
      if (!in.U16(&v)) return false;
    if (!ReadText(in, &p->operatorText)) return false;
  }
  if (parts & kPartCalls) {
    uint32_t n = 0;
    if (!in.Count(&n, 20, kMaxCalls)) return false;
    p->calls.assign(n, Call{});
    for (Call& c : p->calls)
      if (!ReadCall(in, &c)) return false;
    if (!in.U32(&p->statusNoCall)) return false;
  }
  if (parts & kPartSettings) {
    if (!in.Text(&p->wallpaper, kMaxWireText)) return false;
    for (int kind = 1; kind <= 4; ++kind)
      if (!in.Text(&p->ringtone[kind], kMaxWireText)) return false;
    uint32_t n = 0;
    if (!in.U32(&p->dxifBatch) || !in.U32(&p->dxifEndResult) || !in.U32(&p->kelEmptyResult) ||
        !in.U32(&p->kelPastEndResult) || !in.Bool(&p->kelWrap) || !in.Count(&n, 8, kMaxKeys))
      return false;
    p->keys.clear();
    for (uint32_t i = 0; i < n; ++i) {
      std::string key, value;
      if (!in.Bytes(&key, kMaxWireText) || !in.Bytes(&value, kMaxWireText)) return false;
      p->keys[key] = value;
    }
  }
  return true;
}

void WriteCall(WireWriter& out, const Call& c) {
  out.U8(c.id);
  out.U8(c.idFlags);
  out.U8(c.type);
  out.U8(c.state);
  out.U8(c.detail);
  out.U8(c.numberAttribute);
  out.U8(c.numberType);
  out.Text(c.number);
  out.U32(c.cause);
  out.U32(c.lastOperation);
}

bool ReadCall(WireReader& in, Call* c) {
  return in.U8(&c->id) && in.U8(&c->idFlags) && in.U8(&c->type) && in.U8(&c->state) && in.U8(&c->detail) &&
         in.U8(&c->numberAttribute) && in.U8(&c->numberType) && in.Text(&c->number, kMaxWireText) &&
         in.U32(&c->cause) && in.U32(&c->lastOperation);
}

void WriteCallChange(WireWriter& out, const CallChange& change) {
  out.U8(static_cast<uint8_t>(change.action));
  out.U8(change.callId);
  out.U32(change.operation);
  out.U8(static_cast<uint8_t>(change.transition));
  WriteCall(out, change.created);
}

bool ReadCallChange(WireReader& in, CallChange* change) {
  uint8_t action = 0, transition = 0;
  if (!in.U8(&action) || !in.U8(&change->callId) || !in.U32(&change->operation) || !in.U8(&transition) ||
      !ReadCall(in, &change->created))
    return false;
  if (action < static_cast<uint8_t>(CallAction::kCreate) || action > static_cast<uint8_t>(CallAction::kControl) ||
      transition > static_cast<uint8_t>(CallTransition::kRetrieve))
    return false;
  change->action = static_cast<CallAction>(action);
  change->transition = static_cast<CallTransition>(transition);
  return true;
}

void WriteDxifLogEntry(WireWriter& out, const DxifLogEntry& e) {
  out.U32(e.entryId);
  out.U8(e.category);
  out.U8(e.kind);
  out.U32(e.value);
  out.U64(e.data1);
  out.U64(e.data2);
  out.OptionalText(e.text1);
  out.OptionalText(e.text2);
  out.U32(e.extra);
  WriteTime(out, e.time);
}

bool ReadDxifLogEntry(WireReader& in, DxifLogEntry* e) {
  return in.U32(&e->entryId) && in.U8(&e->category) && in.U8(&e->kind) && in.U32(&e->value) && in.U64(&e->data1) &&
         in.U64(&e->data2) && ReadText(in, &e->text1) && ReadText(in, &e->text2) && in.U32(&e->extra) &&
         ReadTime(in, &e->time);
}

void WriteKelLogEntry(WireWriter& out, const KelLogEntry& e) {
  out.U8(e.folder);
  out.U16(e.position);
  out.U32(e.entryId);
  out.OptionalText(e.text1);
  out.OptionalText(e.text2);
  out.U32(static_cast<uint32_t>(e.times.size()));
  for (const TimeStamp& t : e.times) WriteTime(out, t);
  out.U32(static_cast<uint32_t>(e.values.size()));
  for (uint32_t v : e.values) out.U32(v);
}

bool ReadKelLogEntry(WireReader& in, KelLogEntry* e) {
  uint32_t n = 0;
  if (!in.U8(&e->folder) || !in.U16(&e->position) || !in.U32(&e->entryId) || !ReadText(in, &e->text1) ||
      !ReadText(in, &e->text2) || !in.Count(&n, 7, kMaxTimes))
    return false;
  e->times.assign(n, TimeStamp{});
  for (TimeStamp& t : e->times)
    if (!ReadTime(in, &t)) return false;
  if (!in.Count(&n, 4, kMaxTimes)) return false;
  e->values.assign(n, 0);
  for (uint32_t& v : e->values)
    if (!in.U32(&v)) return false;
  return true;
}

void WritePhoneEvent(WireWriter& out, const PhoneEvent& e) {
  out.U8(e.kind);
  out.Text(e.number);
  out.U8(e.callType);
  out.U8(e.callId);
  out.U8(e.state);
  out.U8(e.detail);
  out.U32(e.cause);
  out.U32(e.message);
  out.U8(e.idByte);
  out.U8(e.flag);
  out.U32(e.entryId);
  out.U32(e.change);
  out.U32(e.position);
  out.Bool(e.plugged);
  out.Bytes(e.fields);
}

bool ReadPhoneEvent(WireReader& in, PhoneEvent* e) {
  uint8_t kind = 0;
  if (!in.U8(&kind) || kind < PhoneEvent::kIncomingCall || kind > PhoneEvent::kLogEntry) return false;
  e->kind = static_cast<PhoneEvent::Kind>(kind);
  return in.Text(&e->number, kMaxWireText) && in.U8(&e->callType) && in.U8(&e->callId) && in.U8(&e->state) &&
         in.U8(&e->detail) && in.U32(&e->cause) && in.U32(&e->message) && in.U8(&e->idByte) && in.U8(&e->flag) &&
         in.U32(&e->entryId) && in.U32(&e->change) && in.U32(&e->position) && in.Bool(&e->plugged) &&
         in.Bytes(&e->fields, kMaxWireText);
}

void WriteAnnouncement(WireWriter& out, const Announcement& a) {
  out.U8(a.kind);
  out.Text(a.serial);
  out.U32(a.platform);
  WriteCall(out, a.call);
  out.Bool(a.incoming);
  out.U32(a.message);
  out.U8(a.idByte);
  out.U8(a.flag);
  out.U16(a.cause);
  out.U32(a.entryId);
  out.U32(a.change);
  out.U32(a.position);
}

bool ReadAnnouncement(WireReader& in, Announcement* a) {
  uint8_t kind = 0;
  if (!in.U8(&kind) || kind < Announcement::kCall || kind > Announcement::kLogChange) return false;
  a->kind = static_cast<Announcement::Kind>(kind);
  return in.Text(&a->serial, kMaxWireText) && in.U32(&a->platform) && ReadCall(in, &a->call) && in.Bool(&a->incoming) &&
         in.U32(&a->message) && in.U8(&a->idByte) && in.U8(&a->flag) && in.U16(&a->cause) && in.U32(&a->entryId) &&
         in.U32(&a->change) && in.U32(&a->position);
}

}  // namespace simphone
