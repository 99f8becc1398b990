/*
 * Builds two renderings of a call record side by side: labelled texts for a person and a JSON
 * object grown by appending to a string. RenderCall settles the "no call" record first, then opens
 * the brace, adds the fields through the two helpers in display order and closes the brace after
 * the numbers, so the JSON is complete only when it returns. OneLine later joins the finished
 * texts.
 */
#include "call_record.h"

#include <cstdio>

#include "value_names.h"

namespace phonectl {
namespace {

// The marker a DXIF phone's "no call" status leaves in every byte field of the record.
constexpr uint8_t kNoCallMarker = 0xFF;

std::string Hex8(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

// Adds one field to both renderings: a labelled text, and "key":json.
void AddField(RenderedCall& call, const char* key, const std::string& label, const std::string& shown,
              const std::string& json) {
  call.lines.push_back({label, shown});
  // A length of 1 means only the opening brace is there, so the first key gets no comma. The json
  // argument goes in as it is, so the caller must pass an encoded value.
  call.json += (call.json.size() > 1 ? "," : "") + JsonQuote(key) + ":" + json;
}

// A byte with a name: shown as "held (4)", in JSON as the number and "<key>_name".
void AddNamedField(RenderedCall& call, const char* key, const char* label, uint8_t value, Table<NamedNumber> names) {
  const char* name = NameOf(names, value);
  AddField(call, key, label, Named(name, value), std::to_string(value));
  call.json += "," + JsonQuote(std::string(key) + "_name") + ":" + NameJson(name);
}

}  // namespace

// An identifier of 0xFF alone is not enough: a record with callId 255 and callState 4 still
// renders as a call.
bool IsNoCall(const CCAPI_CALL_INFO& info) {
  return info.callId == kNoCallMarker && info.callType == kNoCallMarker && info.callState == kNoCallMarker &&
         info.callStateDetail == kNoCallMarker && info.callFlags == kNoCallMarker && info.numberCount == 0;
}

RenderedCall RenderCall(const CCAPI_CALL_INFO& info, std::optional<uint8_t> askedFor) {
  RenderedCall call;
  if (IsNoCall(info)) {
    // Returns before the brace is opened, because OneLine recognises this case by the exact text
    // "null".
    call.lines.push_back({"call", "no call (the phone reports none)"});
    call.json = "null";
    return call;
  }
  call.json = "{";
  std::string id = std::to_string(info.callId);
  if (askedFor && *askedFor != info.callId) {
    id += " (the phone's choice: asked for " + std::to_string(*askedFor) + ")";
  }
  AddField(call, "call_id", "call", id, std::to_string(info.callId));
  AddField(call, "call_type", "call type", std::to_string(info.callType), std::to_string(info.callType));
  AddNamedField(call, "call_state", "state", info.callState, kCallStates);
  AddNamedField(call, "call_state_detail", "state detail", info.callStateDetail, kCallStateDetails);
  AddField(call, "call_flags", "flags", Hex8(info.callFlags), std::to_string(info.callFlags));
  std::string numbers = "[";
  // A null array counts as empty whatever numberCount says; the text then shows "none" and the
  // JSON an empty array.
  for (uint32_t i = 0; info.numbers != nullptr && i < info.numberCount; ++i) {
    const CCAPI_NUMBER_INFO& n = info.numbers[i];
    const char* kind = NameOf(kNumberKinds, n.numberKind);
    // A null number shows as "(none)" and JSON null, while an empty one stays an empty string in
    // both.
    const std::string text = n.number ? ToUtf8(n.number) : std::string();
    call.lines.push_back({"number " + std::to_string(i + 1),
                          (n.number ? text : std::string("(none)")) + " (" + Named(kind, n.numberKind) + ", type " +
                              std::to_string(n.numberType) + ", attribute " + std::to_string(n.numberAttribute) + ")"});
    numbers += std::string(i == 0 ? "" : ",") + "{\"number\":" + (n.number ? JsonQuote(text) : std::string("null")) +
               ",\"kind\":" + std::to_string(n.numberKind) + ",\"kind_name\":" + NameJson(kind) +
               ",\"type\":" + std::to_string(n.numberType) + ",\"attribute\":" + std::to_string(n.numberAttribute) +
               "}";
  }
  if (numbers.size() == 1) call.lines.push_back({"numbers", "none"});
  call.json += ",\"numbers\":" + numbers + "]}";
  return call;
}

std::string RenderedCall::OneLine() const {
  if (json == "null") return lines.front().text;  // no call: its one line says so
  std::string line;
  for (const LabelledText& field : lines) line += (line.empty() ? "" : ", ") + field.label + " " + field.text;
  return line;
}

}  // namespace phonectl
