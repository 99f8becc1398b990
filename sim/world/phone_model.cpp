// What a phone does with its own state, wherever it lives: the call table's changes,
// the windows of a DXIF log and the answers of a Z7 folder. The same code serves the
// world of a process and the phone service.
#include <algorithm>

#include "phone_source.h"
#include "wire_records.h"

namespace simphone {

CallOutcome ApplyCallChange(Phone& phone, const CallChange& change, Call* after) {
  if (change.action == CallAction::kCreate) {
    Call c = change.created;
    c.id = phone.FreeCallId();
    if (!c.id) return CallOutcome::kTableFull;
    c.state = kCallDialing;
    phone.calls.push_back(c);
    *after = c;
    return CallOutcome::kDone;
  }
  Call* c = phone.FindCall(change.callId);
  if (!c) return CallOutcome::kNoCall;
  switch (change.action) {
    case CallAction::kAnswer:
      if (c->state != kCallRinging) return CallOutcome::kWrongState;
      c->state = kCallActive;
      break;
    case CallAction::kRelease: {
      *after = *c;
      after->state = kCallReleased;
      const uint8_t id = c->id;
      phone.calls.erase(std::remove_if(phone.calls.begin(), phone.calls.end(), [&](const Call& x) { return x.id == id; }),
                        phone.calls.end());
      return CallOutcome::kDone;
    }
    default:
      // The operation is kept even when the state does not allow it.
      c->lastOperation = change.operation;
      if (change.transition == CallTransition::kHold) {
        if (c->state != kCallActive) return CallOutcome::kWrongState;
        c->state = kCallHeld;
      } else if (change.transition == CallTransition::kRetrieve) {
        if (c->state != kCallHeld) return CallOutcome::kWrongState;
        c->state = kCallActive;
      }
      break;
  }
  *after = *c;
  return CallOutcome::kDone;
}

void DxifLogWindowOf(const Phone& phone, size_t start, DxifLogWindow* window) {
  window->start = std::min(start, phone.dxifLog.size());
  window->count = std::min<size_t>(phone.dxifBatch, phone.dxifLog.size() - window->start);
  window->entries = window->count ? phone.dxifLog.data() + window->start : nullptr;
  window->endResult = phone.dxifEndResult;
}

void KelFolderAnswerOf(const Phone& phone, uint8_t folder, uint32_t operation, uint16_t position, KelFolderAnswer* answer) {
  const std::vector<size_t>& index = phone.kelFolderIndex[folder];  // in position order
  answer->entry = nullptr;
  answer->result = 0;
  if (index.empty()) {
    answer->result = phone.kelEmptyResult;
    return;
  }
  if (operation == kFolderFirst) answer->entry = &phone.kelLog[index.front()];
  if (operation == kFolderLast) answer->entry = &phone.kelLog[index.back()];
  if (operation == kFolderNext) {
    auto next = std::upper_bound(index.begin(), index.end(), position,
                                 [&](uint16_t p, size_t i) { return p < phone.kelLog[i].position; });
    if (next != index.end()) answer->entry = &phone.kelLog[*next];
    if (!answer->entry && phone.kelWrap) answer->entry = &phone.kelLog[index.front()];
    if (!answer->entry) answer->result = phone.kelPastEndResult;
  }
}

}  // namespace simphone
