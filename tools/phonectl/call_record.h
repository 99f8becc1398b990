#pragma once
// The one rendering of a call record (CCAPI_CALL_INFO) in phonectl: its fields in order,
// each as a labelled text for a person, and the record as one JSON object. The status
// command shows the labelled texts as aligned lines, watch joins them into one line per
// event; both carry the same JSON.
//
// Typical usage:
//   RenderedCall call = RenderCall(info, askedFor);
//   report.Record("call", call.lines, call.json);           // status
//   printer.Line("status", call.OneLine(), "\"call\":" + call.json);  // watch
//
// A DXIF phone with no call to report answers a status request with success and a record
// whose bytes are all 0xFF markers: that renders as "no call" and JSON null. A DXIF
// phone's status names no call, so the phone reports the call it chooses: when that is
// not the one asked for, the call's line says so ("2 (the phone's choice: asked for 4)").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "phoneapi.h"
#include "report.h"

namespace phonectl {

struct RenderedCall {
  std::vector<LabelledText> lines;  // "call" "2", "state" "held (4)", "number 1" "+49... (caller's number (5), ...)"
  std::string json;                 // {"call_id":2,...,"numbers":[...]}, or null for no call

  // The lines joined for one line of output: "call 2, call type 0, state held (4), ...".
  std::string OneLine() const;
};

// Whether the record is the DXIF phone's "no call" answer (every byte field 0xFF, no numbers).
bool IsNoCall(const CCAPI_CALL_INFO& info);

// askedFor: the call a status read asked about (nothing for a notification's record).
RenderedCall RenderCall(const CCAPI_CALL_INFO& info, std::optional<uint8_t> askedFor = std::nullopt);

}  // namespace phonectl
