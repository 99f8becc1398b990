#include "remote_phones.h"

#include "../include/simphone.h"
#include "../transport/frame.h"
#include "phone_wire.h"

namespace simphone {

// A reply's body after its result code.
class RemotePhones::Reply {
 public:
  std::vector<uint8_t> bytes;
  WireReader in{nullptr, 0};
  uint32_t result = 0;
};

uint32_t RemotePhones::Request(uint16_t kind, const WireWriter& body, Reply* reply) {
  if (uint32_t rc = client_.Transact(kind, body, &reply->bytes)) return rc;
  reply->in = WireReader(reply->bytes.data(), reply->bytes.size());
  if (!reply->in.U32(&reply->result)) return Malformed("a reply");
  return SIM_OK;
}

uint32_t RemotePhones::Malformed(const char* what) {
  client_.Disconnect(std::string("the phone service sent a malformed reply to ") + what);
  return SIM_E_NO_SERVICE;
}

const Phone* RemotePhones::Read(const std::wstring& serial, uint32_t parts, std::unique_ptr<Phone>* copy,
                                uint32_t* result) {
  if (!*copy) *copy = std::make_unique<Phone>();
  Phone& scratch = **copy;
  scratch.serial = serial;
  if (parts == 0) {
    *result = SIM_OK;
    return &scratch;
  }
  WireWriter body;
  body.Text(serial);
  body.U32(parts);
  Reply reply;
  if ((*result = Request(kRead, body, &reply)) != SIM_OK) return nullptr;
  if (reply.result != SIM_OK) {
    *result = reply.in.AtEnd() ? reply.result : Malformed("a read");
    return nullptr;
  }
  if (!ReadPhone(reply.in, &scratch) || !reply.in.AtEnd() || scratch.serial != serial) {
    *result = Malformed("a read");
    return nullptr;
  }
  return &scratch;
}

uint32_t RemotePhones::ChangeCall(const std::wstring& serial, const CallChange& change, CallOutcome* outcome,
                                  Call* after) {
  WireWriter body;
  body.Text(serial);
  WriteCallChange(body, change);
  Reply reply;
  if (uint32_t rc = Request(kChangeCall, body, &reply)) return rc;
  if (reply.result != SIM_OK) return reply.in.AtEnd() ? reply.result : Malformed("a call request");
  uint8_t code = 0;
  if (!reply.in.U8(&code) || code > static_cast<uint8_t>(CallOutcome::kTableFull) || !ReadCall(reply.in, after) ||
      !reply.in.AtEnd())
    return Malformed("a call request");
  *outcome = static_cast<CallOutcome>(code);
  return SIM_OK;
}

uint32_t RemotePhones::SetTone(const std::wstring& serial, uint8_t kind, const std::wstring& path) {
  WireWriter body;
  body.Text(serial);
  body.U8(kind);
  body.Text(path);
  Reply reply;
  if (uint32_t rc = Request(kSetTone, body, &reply)) return rc;
  return reply.in.AtEnd() ? reply.result : Malformed("a tone");
}

uint32_t RemotePhones::DxifLog(const std::wstring& serial, size_t start, DxifLogWindow* window) {
  // A batch larger than one reply comes in several, each from where the last one ended.
  window->copies.clear();
  uint64_t from = start;
  for (uint32_t round = 0;; ++round) {
    WireWriter body;
    body.Text(serial);
    body.U64(from);
    Reply reply;
    if (uint32_t rc = Request(kDxifLog, body, &reply)) return rc;
    if (reply.result != SIM_OK) return reply.in.AtEnd() ? reply.result : Malformed("a log read");
    uint64_t windowStart = 0;
    uint32_t windowCount = 0, endResult = 0, n = 0;
    if (!reply.in.U64(&windowStart) || !reply.in.U32(&windowCount) || !reply.in.U32(&endResult) ||
        !reply.in.Count(&n, 39, windowCount))
      return Malformed("a log read");
    if (round == 0) {
      window->start = static_cast<size_t>(windowStart);
      window->count = windowCount;
      window->endResult = endResult;
      if (windowStart > start) return Malformed("a log read");
    } else if (windowStart != from) {
      return Malformed("a log read");
    }
    for (uint32_t i = 0; i < n; ++i) {
      DxifLogEntry e;
      if (!ReadDxifLogEntry(reply.in, &e)) return Malformed("a log read");
      window->copies.push_back(std::move(e));
    }
    if (!reply.in.AtEnd() || window->copies.size() > window->count) return Malformed("a log read");
    // The log shrank under a read in parts: the entries that came are the batch.
    if (window->copies.size() == window->count || n == 0) break;
    from = window->start + window->copies.size();
  }
  window->count = window->copies.size();
  window->entries = window->count ? window->copies.data() : nullptr;
  return SIM_OK;
}

uint32_t RemotePhones::KelFolder(const std::wstring& serial, uint8_t folder, uint32_t operation, uint16_t position,
                                 KelFolderAnswer* answer) {
  WireWriter body;
  body.Text(serial);
  body.U8(folder);
  body.U32(operation);
  body.U16(position);
  Reply reply;
  if (uint32_t rc = Request(kKelFolder, body, &reply)) return rc;
  if (reply.result != SIM_OK) return reply.in.AtEnd() ? reply.result : Malformed("a folder request");
  bool found = false;
  if (!reply.in.U32(&answer->result) || !reply.in.Bool(&found) || (found && !ReadKelLogEntry(reply.in, &answer->copy)) ||
      !reply.in.AtEnd() || found != (answer->result == 0))
    return Malformed("a folder request");
  answer->entry = found ? &answer->copy : nullptr;
  return SIM_OK;
}

uint32_t RemotePhones::OpenLink(const std::wstring& serial, uint32_t library, uintptr_t link, uint32_t* media) {
  WireWriter body;
  body.Text(serial);
  body.U32(library);
  body.U64(link);
  body.U32(*media);
  Reply reply;
  if (uint32_t rc = Request(kOpenLink, body, &reply)) return rc;
  uint32_t chosen = 0;
  if (!reply.in.U32(&chosen) || !reply.in.AtEnd()) return Malformed("an open");
  if (reply.result == SIM_OK) *media = chosen;
  return reply.result;
}

void RemotePhones::LinkClosed(uintptr_t link) {
  // The service forgets the link; a service that is gone has forgotten it already.
  if (!client_.connected()) return;
  WireWriter body;
  body.U64(link);
  Reply reply;
  if (Request(kCloseLink, body, &reply) == SIM_OK && !reply.in.AtEnd()) Malformed("a close");
}

void RemotePhones::Registered(const std::wstring& serial) {
  WireWriter body;
  body.Text(serial);
  Reply reply;
  if (Request(kRegistered, body, &reply) == SIM_OK && !reply.in.AtEnd()) Malformed("a registration");
}

uint32_t RemotePhones::SetKey(const std::wstring& serial, const std::string& key, const std::string& value,
                              std::string* error) {
  WireWriter body;
  body.Text(serial);
  body.Bytes(key);
  body.Bytes(value);
  Reply reply;
  if (uint32_t rc = Request(kSetKey, body, &reply)) return rc;
  if (!reply.in.Bytes(error, kMaxWireText) || !reply.in.AtEnd()) return Malformed("a setting");
  return reply.result;
}

uint32_t RemotePhones::LoadText(const std::string& text, const std::string& source, std::string* error) {
  if (text.size() > kMaxWireWorldText) {
    *error = (source.empty() ? std::string("the world text") : source) + ": larger than the phone service takes (" +
             std::to_string(kMaxWireWorldText) + " bytes)";
    return SIM_E_BAD_ARGUMENT;
  }
  WireWriter body;
  body.Bytes(text);
  body.Bytes(source);
  Reply reply;
  if (uint32_t rc = Request(kLoadText, body, &reply)) return rc;
  if (!reply.in.Bytes(error, kMaxWireText) || !reply.in.AtEnd()) return Malformed("a world text");
  return reply.result;
}

uint32_t RemotePhones::SerialAt(uint32_t index, std::wstring* serial) {
  WireWriter body;
  body.U32(index);
  Reply reply;
  if (uint32_t rc = Request(kSerialAt, body, &reply)) return rc;
  if (!reply.in.Text(serial, kMaxWireText) || !reply.in.AtEnd()) return Malformed("a phone list");
  return reply.result;
}

uint32_t RemotePhones::Raise(const std::wstring& serial, const PhoneEvent& event, uint32_t* id, std::string* error) {
  WireWriter body;
  body.Text(serial);
  WritePhoneEvent(body, event);
  Reply reply;
  if (uint32_t rc = Request(kRaise, body, &reply)) return rc;
  uint32_t given = 0;
  uint64_t announced = 0;
  if (!reply.in.U32(&given) || !reply.in.U64(&announced) || !reply.in.Bytes(error, kMaxWireText) || !reply.in.AtEnd())
    return Malformed("an event");
  if (id) *id = given;
  // What the phone announced reaches this process's own links too, over the event
  // connection; the call returns once it has, as an event of this world's own would
  // be queued by the time its call returns.
  if (reply.result == SIM_OK) client_.WaitForAnnouncements(announced);
  return reply.result;
}

}  // namespace simphone
