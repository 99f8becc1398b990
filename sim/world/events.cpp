// What phones announce and the events that make them: calls, call states, link notices and
// log changes, turned into incoming messages in the layout of the phone's message library.
#include "events.h"
#include "reply_mutator.h"
#include "wire_records.h"
#include "world.h"

namespace simphone {

namespace {

Event MessageEvent(const std::wstring& serial, uint32_t library, uint32_t message, std::shared_ptr<OwnedMessage> body) {
  Event e;
  e.serial = serial;
  e.library = library;
  e.message = message;
  e.body = std::move(body);
  return e;
}

bool IsZ7(uint32_t platform) { return platform == kPlatformZ7; }

// The incoming message that announces a call, in the layout of the phone's library.
void PublishCall(World& world, const Announcement& a) {
  const Call& call = a.call;
  const bool incoming = a.incoming;
  auto body = std::make_shared<OwnedMessage>();
  if (IsZ7(a.platform)) {
    auto* m = body->Record<KelCallIndication>();
    m->size = sizeof *m;
    m->callId = call.id;
    std::vector<KelBlock> blocks;
    auto* cb = static_cast<KelCallBlockData*>(body->Part(sizeof(KelCallBlockData)));
    *cb = KelCallBlockData{sizeof(KelCallBlockData), call.type, call.state, call.detail, 0};
    blocks.push_back({sizeof(KelBlock), 7, 0, cb});
    if (!call.number.empty()) {
      auto* nb = static_cast<KelNumberBlockData*>(body->Part(sizeof(KelNumberBlockData)));
      nb->size = sizeof(KelNumberBlockData);
      nb->byte4 = call.numberAttribute;
      nb->byte5 = call.numberType;
      nb->number = body->String(call.number);
      blocks.push_back({sizeof(KelBlock), static_cast<uint16_t>(incoming ? 1 : 3), 0, nb});
    }
    if (call.cause) {
      auto* cause = static_cast<KelCauseBlockData*>(body->Part(sizeof(KelCauseBlockData)));
      cause->size = sizeof(KelCauseBlockData);
      cause->cause = call.cause;
      blocks.push_back({sizeof(KelBlock), 8, 0, cause});
    }
    auto* array = static_cast<KelBlock*>(body->Part(blocks.size() * sizeof(KelBlock)));
    for (size_t i = 0; i < blocks.size(); ++i) array[i] = blocks[i];
    m->blockCount = static_cast<uint8_t>(blocks.size());
    m->blocks = array;
    world.Enqueue(MessageEvent(a.serial, SIM_LIB_KEL, 0x10C, body));
    return;
  }
  auto* m = body->Record<DxifCallInfoMessage>();
  m->size = sizeof *m;
  m->identifier = incoming ? 0x4FF : 0x4FA;
  m->callId = static_cast<uint8_t>(call.id | call.idFlags);
  m->callType = call.type;
  m->callState = call.state;
  m->callStateDetail = call.detail;
  m->cause = static_cast<uint16_t>(call.cause);
  if (!call.number.empty()) {
    auto* nb = static_cast<DxifNumberBlock*>(body->Part(sizeof(DxifNumberBlock)));
    nb->size = sizeof(DxifNumberBlock);
    nb->numberKind = incoming ? 5 : 1;
    nb->numberAttribute = call.numberAttribute;
    nb->numberType = call.numberType;
    nb->number = body->String(call.number);
    m->numberCount = 1;
    m->numbers = nb;
  }
  world.Enqueue(MessageEvent(a.serial, SIM_LIB_DXIF, m->identifier, body));
}

Announcement Of(const Phone& phone, Announcement::Kind kind) {
  Announcement a;
  a.kind = kind;
  a.serial = phone.serial;
  a.platform = phone.platform;
  return a;
}

}  // namespace

void World::Publish(const Announcement& a) {
  switch (a.kind) {
    case Announcement::kCall: PublishCall(*this, a); return;
    case Announcement::kShortCallMessage: {
      auto body = std::make_shared<OwnedMessage>();
      auto* m = body->Record<DxifCallMessage>();
      *m = DxifCallMessage{sizeof(DxifCallMessage), a.message, a.idByte, a.flag, a.cause};
      Enqueue(MessageEvent(a.serial, SIM_LIB_DXIF, a.message, body));
      return;
    }
    case Announcement::kLinkNotice: {
      Event e = MessageEvent(a.serial, IsZ7(a.platform) ? SIM_LIB_KEL : SIM_LIB_DXIF, 0, nullptr);
      e.linkNotice = true;
      Enqueue(std::move(e));
      return;
    }
    case Announcement::kLogChange: {
      auto body = std::make_shared<OwnedMessage>();
      if (IsZ7(a.platform)) {
        auto* m = body->Record<KelLogChangedMessage>();
        m->size = sizeof *m;
        m->entryId = a.entryId;
        m->position = static_cast<uint16_t>(a.position);
        m->change = static_cast<uint8_t>(a.change);
        Enqueue(MessageEvent(a.serial, SIM_LIB_KEL, 0x31E, body));
      } else {
        auto* m = body->Record<DxifLogChangedMessage>();
        m->size = sizeof *m;
        m->identifier = 0x10FF;
        m->entryId = a.entryId;
        m->change = static_cast<uint8_t>(a.change);
        Enqueue(MessageEvent(a.serial, SIM_LIB_DXIF, 0x10FF, body));
      }
      return;
    }
  }
}

void AnnounceCall(World& world, const Phone& phone, const Call& call, bool incoming) {
  Announcement a = Of(phone, Announcement::kCall);
  a.call = call;
  a.incoming = incoming;
  world.Announce(a);
}

void World::PlayScenario(Phone& phone) {
  if (phone.scenarioPlayed || phone.onOpen.empty()) return;
  // Set before any step is queued, so a second call adds nothing. A phone with no steps returns
  // above and stays unplayed.
  phone.scenarioPlayed = true;
  for (const ScenarioStep& step : phone.onOpen) {
    Event e;
    e.serial = phone.serial;
    // Delays count from this moment, not from the previous step: steps of 100 and 300 ms fall due
    // 200 ms apart.
    e.due = GetTickCount64() + step.delayMs;
    std::wstring serial = phone.serial;
    // Runs later, so serial and step are captured by value and the phone is looked up again; if it
    // is gone by then, the step is dropped.
    e.action = [this, serial, step] {
      Phone* p = FindPhone(serial);
      if (!p) return;
      if (step.kind == ScenarioStep::kLogChange) {
        InjectLogChange(*this, *p, step.entryId, step.change, step.position);
        return;
      }
      Call c;
      c.id = p->FreeCallId();
      // Id 0 means that no call id is free; the step then ends without a call or a message.
      if (!c.id) return;
      c.type = step.callType;
      c.state = kCallRinging;
      c.number = step.number;
      c.numberType = 1;
      p->calls.push_back(c);
      AnnounceCall(*this, *p, c, true);
    };
    Enqueue(std::move(e));
  }
}

uint32_t InjectIncomingCall(World& w, Phone& phone, const std::wstring& number, uint8_t callType, uint32_t* callId) {
  Call c;
  c.id = phone.FreeCallId();
  if (!c.id) return SIM_E_BAD_ARGUMENT;
  c.type = callType;
  c.state = kCallRinging;
  c.number = number;
  c.numberType = 1;
  // Listed before the announcement is queued, so the id in the message already names a call that
  // FindCall can find.
  phone.calls.push_back(c);
  if (callId) *callId = c.id;
  AnnounceCall(w, phone, c, true);
  return SIM_OK;
}

uint32_t InjectCallState(World& w, Phone& phone, uint8_t id, uint8_t state, uint8_t detail, uint32_t cause) {
  Call* c = phone.FindCall(id);
  if (!c) return SIM_E_BAD_ARGUMENT;
  c->state = state;
  c->detail = detail;
  c->cause = cause;
  // Copied because the erase below invalidates c, while the announcement still needs the released
  // call's number, state and cause.
  Call copy = *c;
  if (state == kCallReleased) {
    for (size_t i = 0; i < phone.calls.size(); ++i)
      if (phone.calls[i].id == id) {
        phone.calls.erase(phone.calls.begin() + static_cast<ptrdiff_t>(i));
        break;
      }
  }
  AnnounceCall(w, phone, copy, false);
  return SIM_OK;
}

uint32_t InjectShortCallMessage(World& w, Phone& phone, uint32_t message, uint8_t idByte, uint8_t flag, uint16_t cause) {
  Announcement a = Of(phone, Announcement::kShortCallMessage);
  a.message = message;
  a.idByte = idByte;
  a.flag = flag;
  a.cause = cause;
  w.Announce(a);
  return SIM_OK;
}

uint32_t InjectLinkNotice(World& w, Phone& phone) {
  w.Announce(Of(phone, Announcement::kLinkNotice));
  return SIM_OK;
}

uint32_t InjectLogChange(World& w, Phone& phone, uint32_t entryId, uint32_t change, uint32_t position) {
  Announcement a = Of(phone, Announcement::kLogChange);
  a.entryId = entryId;
  a.change = change;
  a.position = position;
  w.Announce(a);
  return SIM_OK;
}

uint32_t InjectMutated(World& w, const std::wstring& serial, uint32_t library, uint32_t message, uint64_t seed) {
  auto body = std::make_shared<OwnedMessage>();
  if (!BuildMutatedIncoming(library, message, seed, *body)) return SIM_E_UNKNOWN_MESSAGE;
  w.Enqueue(MessageEvent(serial, library, message, body));
  return SIM_OK;
}

uint32_t InjectRaw(World& w, const std::wstring& serial, uint32_t library, uint32_t message, const void* record,
                   uint32_t size) {
  auto body = std::make_shared<OwnedMessage>();
  body->record.assign(static_cast<const uint8_t*>(record), static_cast<const uint8_t*>(record) + size);
  w.Enqueue(MessageEvent(serial, library, message, body));
  return SIM_OK;
}

}  // namespace simphone
