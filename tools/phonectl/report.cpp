/*
 * Gathers what a command finds out as fields, an optional table and one outcome, then writes it as
 * aligned text or as one line of JSON. Each field carries both forms from the moment it is added:
 * the text a person reads and a piece of finished JSON, which the printer inserts unchanged.
 * Fields come out in the order they were added, while a later outcome or table replaces the
 * earlier one. Print only reads this state, so all of it must be recorded first; PrintHeader alone
 * writes earlier and leaves a mark, so that the phone line does not appear twice.
 */
#include "report.h"

#include <windows.h>

#include <algorithm>

#include "phoneapi.h"
#include "result_codes.h"
#include "simphone.h"
#include "simulated_phone.h"

namespace phonectl {
namespace {

// Number, Hex and NumberCell turn this value into JSON null; Value does not check for it.
constexpr uint32_t kNotAvailable = PHONEAPI_VALUE_NOT_AVAILABLE;

}  // namespace

// mediaAfterOpen is empty when the run never got as far as OpenHandle, as PhoneSession reports
// after a failed Initialize. With handleOpened true it must hold a value, because PhoneLine then
// reads it without checking.
void Report::Phone(const std::wstring& serial, uint32_t mediaRequested, std::optional<uint32_t> mediaAfterOpen,
                   bool handleOpened) {
  serial_ = ToUtf8(serial.c_str());
  opensHandle_ = true;
  mediaRequested_ = mediaRequested;
  mediaAfterOpen_ = mediaAfterOpen;
  handleOpened_ = handleOpened;
}

// For a command that names a phone but opens no handle: both outputs then leave out everything
// about media and the handle.
void Report::Phone(const std::wstring& serial) {
  serial_ = ToUtf8(serial.c_str());
  opensHandle_ = false;
}

void Report::Missing(const char* key, const char* label, const char* shown) {
  fields_.push_back({key, label, shown, "null"});
}

// Adds a JSON-only member next to a number: key "state" gets a companion "state_name". The
// readable form needs none, as its callers put the name into the number's own text.
void Report::NameBeside(const char* key, const char* name) {
  fields_.push_back({std::string(key) + "_name", "", "", NameJson(name), false});
}

void Report::Text(const char* key, const char* label, const wchar_t* value, const char* missing) {
  if (value == nullptr) return Missing(key, label, missing);
  Text(key, label, ToUtf8(value));
}

void Report::Text(const char* key, const char* label, const std::string& utf8) {
  fields_.push_back({key, label, utf8, JsonQuote(utf8)});
}

void Report::Number(const char* key, const char* label, uint32_t value) {
  if (value == kNotAvailable) return Missing(key, label);
  fields_.push_back({key, label, std::to_string(value), std::to_string(value)});
}

void Report::Number(const char* key, const char* label, uint32_t value, Table<NamedNumber> names) {
  Number(key, label, value);
  if (value == kNotAvailable) return NameBeside(key, nullptr);
  // Must come before NameBeside, which appends another field; back() is still the number here.
  // Only the text gains the name, and the JSON stays a plain number.
  fields_.back().shown = Named(names, value);
  NameBeside(key, NameOf(names, value));
}

// For numbers where every value is a real one, such as counts: the "not available" value is
// printed as a number too.
void Report::Value(const char* key, const char* label, uint32_t value) {
  fields_.push_back({key, label, std::to_string(value), std::to_string(value)});
}

void Report::Value(const char* key, const char* label, uint32_t value, Table<NamedNumber> names) {
  fields_.push_back({key, label, Named(names, value), std::to_string(value)});
  NameBeside(key, NameOf(names, value));
}

void Report::JsonOnly(const char* key, std::string json) { fields_.push_back({key, "", "", std::move(json), false}); }

void Report::Hex(const char* key, const char* label, uint32_t value) {
  if (value == kNotAvailable) return Missing(key, label);
  fields_.push_back({key, label, Hex32(value), std::to_string(value)});
}

// With an empty key it stays out of the JSON, and as a note it is shown to a person only with
// --verbose. Context is hidden in the same way but has a key, so the JSON always holds it.
void Report::Note(const std::string& text) { fields_.push_back({"", "", "(" + text + ")\n", "", true, true}); }

void Report::Context(const char* key, const char* label, const std::string& utf8) {
  fields_.push_back({key, label, utf8, JsonQuote(utf8), true, true});
}

// Without a label the text is written exactly as given, so it must bring its own line ends.
void Report::Block(const char* key, const std::string& readable, const std::string& json) {
  fields_.push_back({key, "", readable, json});
}

// For a value whose two forms differ: an uptime of 65000 ms reads "1 min 5 s" while the JSON keeps
// 65000. The json argument must already be valid JSON, quotes included.
void Report::Shown(const char* key, const char* label, std::string shown, std::string json) {
  fields_.push_back({key, label, std::move(shown), std::move(json)});
}

// The lines have no key and so appear only as text; the last field is hidden from the text and
// carries the whole record as one JSON member.
void Report::Record(const char* key, const std::vector<LabelledText>& lines, const std::string& json) {
  for (const LabelledText& line : lines) fields_.push_back({"", line.label, line.text, ""});
  fields_.push_back({key, "", "", json, false});
}

// Success here means code 0 and nothing else. The hints below are set only when there is none yet,
// so a command that calls Hint first, as "phone stop" does, keeps its own advice.
void Report::Result(const char* call, uint32_t code) {
  result_ = Outcome{call, call, false, code, code == 0, DescribeResultCode(code).meaning};
  // The simulator's text says why: which world file and line, why the phone service
  // could not be used, what a console command's fields lack.
  if (code == SIM_E_WORLD_FILE || code == SIM_E_NO_SERVICE || code == SIM_E_SERVICE_RUNNING || code == SIM_E_SYNTAX)
    simulatorError_ = SimulatorError();
  // What the user does about the phone service's own codes.
  if (code == SIM_E_NO_SERVICE && !hint_) hint_ = "\"phonectl phone status\" shows whether the phone service runs";
  if (code == SIM_E_UNPLUGGED && !hint_) hint_ = "\"phonectl phone plug\" plugs the phone's link in again";
}

// For a nonzero code that is an answer rather than a failure. Result has to run first, since it
// replaces the whole outcome and would undo both changes.
void Report::ResultMeaning(const char* call, uint32_t code, const char* meaning) {
  Result(call, code);
  result_->success = true;
  result_->meaning = meaning;
}

// A person sees the plain description instead of the export's name, and the JSON leaves out
// "call"; --verbose brings the name back in both.
void Report::InternalResult(const char* what, const char* call, uint32_t code) {
  Result(call, code);
  result_->shown = verbose_ ? call : what;
  result_->internal = true;
}

Report::Cell Report::TextCell(const wchar_t* text) {
  if (text == nullptr) return {"-", "null"};
  std::string utf8 = ToUtf8(text);
  return {utf8, JsonQuote(utf8)};
}

Report::Cell Report::NumberCell(uint32_t value) {
  if (value == kNotAvailable) return {"n/a", "null"};
  return {std::to_string(value), std::to_string(value)};
}

// All 64 bits set stands for "not available" here, unlike the 32-bit cells.
Report::Cell Report::Number64Cell(uint64_t value) {
  if (value == ~0ull) return {"n/a", "null"};
  return {std::to_string(value), std::to_string(value)};
}

void Report::Rows(const char* key, std::vector<Column> columns, std::vector<std::vector<Cell>> rows) {
  rowsKey_ = key;
  columns_ = std::move(columns);
  rows_ = std::move(rows);
}

// Writes a complete object by itself, without a Report. An empty command becomes null. extra goes
// in unquoted inside the error object, so it must be empty or start with a comma, like
// PhoneChoiceError::phonesJson.
void PrintJsonFailure(std::FILE* out, const std::string& command, int exitStatus, const char* kind,
                      const std::string& message, const std::string& extra) {
  std::string json = "{\"command\":" + (command.empty() ? std::string("null") : JsonQuote(command)) +
                     ",\"exit_status\":" + std::to_string(exitStatus) + ",\"error\":{\"kind\":" + JsonQuote(kind) +
                     ",\"message\":" + JsonQuote(message) + extra + "}}\n";
  std::fputs(json.c_str(), out);
  std::fflush(out);
}

void Report::Print(std::FILE* out, std::FILE* err) const {
  if (json_) {
    PrintJson(out);
  } else {
    PrintReadable(out, err);
  }
  std::fflush(out);
  std::fflush(err);
}

// Flushed at once so that the line is visible before whatever the command writes next. It needs
// Phone to have been called, or there is no line to show.
void Report::PrintHeader(std::FILE* out) {
  if (json_ || !verbose_) return;
  const std::string line = PhoneLine();
  if (!line.empty()) std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
  headerPrinted_ = true;
}

std::string Report::PhoneLine() const {
  if (!serial_) return std::string();
  std::string line = "phone " + *serial_;
  if (!opensHandle_) return line;
  const std::string asked = Named(kMediaNames, mediaRequested_);
  if (handleOpened_) {
    line += ", media " + std::to_string(*mediaAfterOpen_) + " chosen (asked for " + asked + ")";
  } else if (mediaAfterOpen_ && *mediaAfterOpen_ != mediaRequested_) {
    // No handle, yet the library changed the media: if 3 was asked for and 1 came back, the line
    // says 1 was chosen by the lookup and ends in "no handle opened".
    line += ", media " + std::to_string(*mediaAfterOpen_) + " chosen by the lookup (asked for " + asked + ")";
  } else {
    line += ", media " + asked + " asked for";
  }
  return line + (handleOpened_ ? "" : ", no handle opened");
}

void Report::PrintReadable(std::FILE* out, std::FILE* err) const {
  // The phone and connection are how the answer came about: for --verbose, and for a
  // failure to open a handle, which is about them.
  const std::string phoneLine = PhoneLine();
  if (!phoneLine.empty() && !headerPrinted_) {
    if (verbose_) {
      std::fprintf(out, "%s\n", phoneLine.c_str());
    } else if (!succeeded() && opensHandle_ && !handleOpened_) {
      // Goes to err, so that out holds nothing but answers when --verbose is off.
      std::fprintf(err, "%s\n", phoneLine.c_str());
    }
  }
  // "label:" then the value, aligned: the colon ends the label, so that "state:" is not
  // "state detail:" to grep '^state:' or to awk's $1.
  auto shown = [&](const Field& field) { return field.readable && (!field.note || verbose_); };
  // One more than the longest label, for the colon: "state" beside "state detail" gives 13, so
  // both values start after 15 characters. Hidden fields do not widen the column.
  size_t width = 0;
  for (const Field& field : fields_) {
    if (shown(field)) width = std::max(width, field.label.size() + 1);
  }
  for (const Field& field : fields_) {
    if (!shown(field)) continue;
    if (field.label.empty()) {
      std::fputs(field.shown.c_str(), out);
    } else {
      std::fprintf(out, "%-*s  %s\n", static_cast<int>(width), (field.label + ":").c_str(), field.shown.c_str());
    }
  }
  if (!columns_.empty()) {
    // Column widths in characters (UTF-8 continuation bytes do not count).
    auto displayWidth = [](const std::string& text) {
      size_t n = 0;
      for (unsigned char c : text) n += (c & 0xC0) != 0x80;
      return n;
    };
    std::vector<size_t> widths;
    for (const Column& column : columns_) widths.push_back(displayWidth(column.heading));
    for (const auto& row : rows_)
      for (size_t c = 0; c < columns_.size() && c < row.size(); ++c) widths[c] = std::max(widths[c], displayWidth(row[c].shown));
    // cellText maps a column index to its text, which lets headings and rows share the layout. A
    // row shorter than the columns yields empty cells.
    auto printRow = [&](auto cellText) {
      std::string line;
      for (size_t c = 0; c < columns_.size(); ++c) {
        if (!columns_[c].readable) continue;
        std::string text = cellText(c);
        line += text;
        // Cannot go below zero, since widths already covers the headings and all cells. In a
        // column 6 wide, "Zoë" (3 characters, 4 bytes) gets 6 - 3 + 2 = 5 blanks.
        if (c + 1 < columns_.size()) line += std::string(widths[c] - displayWidth(text) + 2, ' ');
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      std::fprintf(out, "%s\n", line.c_str());
    };
    printRow([&](size_t c) { return std::string(columns_[c].heading); });
    for (const auto& row : rows_) printRow([&](size_t c) { return c < row.size() ? row[c].shown : std::string(); });
  }
  // A success is no news to a person: its result line is for --verbose only.
  if (result_ && (!result_->success || verbose_)) {
    const ResultCodeName name = DescribeResultCode(result_->code);
    std::fprintf(result_->success ? out : err, "%s: %s (0x%08X) %s\n", result_->shown.c_str(), name.name,
                 static_cast<unsigned>(name.code), result_->meaning.c_str());
    if (simulatorError_) std::fprintf(err, "simulator: %s\n", simulatorError_->c_str());
  }
  if (problem_) std::fprintf(err, "problem: %s\n", problem_->c_str());
  if (hint_) std::fprintf(err, "hint: %s\n", hint_->c_str());
}

void Report::PrintJson(std::FILE* out) const {
  std::string json = "{\"command\":" + JsonQuote(command_) + ",\"exit_status\":" + std::to_string(exitStatus());
  if (serial_) {
    json += ",\"serial\":" + JsonQuote(*serial_);
    if (opensHandle_) {
      json += ",\"media_requested\":" + std::to_string(mediaRequested_);
      json += ",\"media\":" + (mediaAfterOpen_ ? std::to_string(*mediaAfterOpen_) : std::string("null"));
      // The std::string is needed because two character pointers cannot be added.
      json += std::string(",\"handle_opened\":") + (handleOpened_ ? "true" : "false");
    }
  }
  json += ",\"values\":{";
  bool first = true;
  for (const Field& field : fields_) {
    // Notes and the single lines of a Record have no key. Fields hidden from the text are written
    // here all the same, and keys are not checked for repeats, so callers must keep them distinct.
    if (field.key.empty()) continue;
    json += (first ? "" : ",") + JsonQuote(field.key) + ":" + field.json;
    first = false;
  }
  json += "}";
  if (!columns_.empty()) {
    json += "," + JsonQuote(rowsKey_) + ":[";
    for (size_t r = 0; r < rows_.size(); ++r) {
      if (r > 0) json += ",";
      json += "{";
      // Columns hidden from the text are included; a short row simply lacks its last members.
      for (size_t c = 0; c < columns_.size() && c < rows_[r].size(); ++c) {
        if (c > 0) json += ",";
        json += JsonQuote(columns_[c].key) + ":" + rows_[r][c].json;
      }
      json += "}";
    }
    json += "]";
  }
  if (result_) {
    const ResultCodeName name = DescribeResultCode(result_->code);
    json += ",\"result\":{\"code\":" + JsonQuote(Hex32(result_->code)) + ",\"name\":" + JsonQuote(name.name) +
            ",\"meaning\":" + JsonQuote(result_->meaning);
    if (!result_->internal || verbose_) json += ",\"call\":" + JsonQuote(result_->call);
    if (simulatorError_) json += ",\"simulator_error\":" + JsonQuote(*simulatorError_);
    json += "}";
  }
  if (problem_) json += ",\"problem\":" + JsonQuote(*problem_);
  if (hint_) json += ",\"hint\":" + JsonQuote(*hint_);
  if (interruptedBy_) json += ",\"interrupted\":" + JsonQuote(*interruptedBy_);
  json += "}\n";
  std::fputs(json.c_str(), out);
}

}  // namespace phonectl
