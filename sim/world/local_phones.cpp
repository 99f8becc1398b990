#include "local_phones.h"

#include "events.h"
#include "service_functions.h"
#include "world.h"

namespace simphone {

Phone* LocalPhones::Linked(const std::wstring& serial, uint32_t* result) {
  Phone* phone = world_.FindPhone(serial);
  *result = !phone ? SIM_E_UNKNOWN_PHONE : phone->unplugged ? SIM_E_UNPLUGGED : SIM_OK;
  return *result == SIM_OK ? phone : nullptr;
}

const Phone* LocalPhones::Read(const std::wstring& serial, uint32_t, std::unique_ptr<Phone>*, uint32_t* result) {
  Phone* phone = world_.FindPhone(serial);
  *result = phone ? SIM_OK : SIM_E_UNKNOWN_PHONE;
  return phone;
}

uint32_t LocalPhones::ChangeCall(const std::wstring& serial, const CallChange& change, CallOutcome* outcome, Call* after) {
  uint32_t result = SIM_OK;
  if (Phone* phone = Linked(serial, &result)) *outcome = ApplyCallChange(*phone, change, after);
  return result;
}

uint32_t LocalPhones::SetTone(const std::wstring& serial, uint8_t kind, const std::wstring& path) {
  uint32_t result = SIM_OK;
  if (Phone* phone = Linked(serial, &result)) (kind ? phone->ringtone[kind & 7] : phone->wallpaper) = path;
  return result;
}

uint32_t LocalPhones::DxifLog(const std::wstring& serial, size_t start, DxifLogWindow* window) {
  uint32_t result = SIM_OK;
  if (Phone* phone = Linked(serial, &result)) DxifLogWindowOf(*phone, start, window);
  return result;
}

uint32_t LocalPhones::KelFolder(const std::wstring& serial, uint8_t folder, uint32_t operation, uint16_t position,
                                KelFolderAnswer* answer) {
  uint32_t result = SIM_OK;
  if (Phone* phone = Linked(serial, &result)) KelFolderAnswerOf(*phone, folder, operation, position, answer);
  return result;
}

uint32_t LocalPhones::OpenLink(const std::wstring& serial, uint32_t, uintptr_t, uint32_t* media) {
  uint32_t result = SIM_OK;
  Phone* phone = Linked(serial, &result);
  if (!phone) return result;
  return SelectMedia(*phone, media) ? SIM_OK : SIM_E_NO_CONNECTION;
}

void LocalPhones::Registered(const std::wstring& serial) {
  if (Phone* phone = world_.FindPhone(serial)) world_.PlayScenario(*phone);
}

uint32_t LocalPhones::SetKey(const std::wstring& serial, const std::string& key, const std::string& value,
                             std::string* error) {
  const bool existed = world_.FindPhone(serial) != nullptr;
  Phone& phone = world_.PhoneNamed(serial);
  if (!ApplyPhoneKey(world_, phone, key, value, error)) {
    if (!existed) world_.phones.pop_back();  // a refused line creates no phone
    return SIM_E_SYNTAX;
  }
  return SIM_OK;
}

uint32_t LocalPhones::LoadText(const std::string& text, const std::string& source, std::string* error) {
  const uint32_t result = LoadWorldText(world_, text, source);
  if (result != SIM_OK) *error = world_.lastError;
  return result;
}

uint32_t LocalPhones::SerialAt(uint32_t index, std::wstring* serial) {
  if (index >= world_.phones.size()) return SIM_E_UNKNOWN_PHONE;
  *serial = world_.phones[index]->serial;
  return SIM_OK;
}

uint32_t LocalPhones::Raise(const std::wstring& serial, const PhoneEvent& e, uint32_t* id, std::string* error) {
  Phone* phone = world_.FindPhone(serial);
  if (!phone) return SIM_E_UNKNOWN_PHONE;
  switch (e.kind) {
    case PhoneEvent::kIncomingCall: return InjectIncomingCall(world_, *phone, e.number, e.callType, id);
    case PhoneEvent::kCallState: return InjectCallState(world_, *phone, e.callId, e.state, e.detail, e.cause);
    case PhoneEvent::kShortCallMessage:
      return InjectShortCallMessage(world_, *phone, e.message, e.idByte, e.flag, static_cast<uint16_t>(e.cause));
    case PhoneEvent::kLinkNotice: return InjectLinkNotice(world_, *phone);
    case PhoneEvent::kLogChange: return InjectLogChange(world_, *phone, e.entryId, e.change, e.position);
    case PhoneEvent::kLinkState:
      // The link goes down or comes back once; saying it again changes nothing.
      if (phone->unplugged == !e.plugged) return SIM_OK;
      phone->unplugged = !e.plugged;
      return InjectLinkNotice(world_, *phone);
    case PhoneEvent::kLogEntry: {
      uint32_t position = 0;
      const bool added = e.entryId == 0;
      if (!EditLogEntry(*phone, e.entryId, e.fields, id, &position, error)) return SIM_E_SYNTAX;
      // A Z7 phone says "added" with change byte 1 and "changed" with byte 3.
      const bool z7 = phone->platform == kPlatformZ7;
      return InjectLogChange(world_, *phone, *id, added ? 1 : (z7 ? 3 : 2), position);
    }
  }
  return SIM_E_BAD_ARGUMENT;
}

}  // namespace simphone
