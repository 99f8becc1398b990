#pragma once
// What one phonectl command found out, printed either for a person (aligned "label value"
// lines) or, with --json, as one JSON object for scripts. Commands add fields in the
// order they should appear and finish with the result of the call that decided the
// outcome.
//
// JSON shape:
//   {"command":"battery","exit_status":0,"serial":"3501","media_requested":1,"media":4,"handle_opened":true,
//    "values":{"first_battery_value":80,...},
//    "result":{"code":"0x00000000","name":"RC_OK","meaning":"success","call":"DIAPI_GetBatteryInfo"}}
// A text the phone did not supply is null; a number marked "not available" by the
// library (0xFFFFFFFF, or all bits set in 64 bits) is null as well. A command with rows
// of records (log) adds them as an array: "items":[{"time":"...",...},...]. A run that ends before a report (a command line
// not understood, a library that cannot be loaded) prints PrintJsonFailure's object:
//   {"command":"info","exit_status":2,"error":{"kind":"usage","message":"..."}}
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace phonectl {

class Report {
 public:
  Report(std::string command, bool json) : command_(std::move(command)), json_(json) {}

  // The phone the command talked to and the connection media: asked for, and as OpenHandle
  // left it (the device lookup writes back the media it chose, also when the open then
  // fails); absent when OpenHandle was not reached.
  void Phone(const std::wstring& serial, uint32_t mediaRequested, std::optional<uint32_t> mediaAfterOpen,
             bool handleOpened);
  // A text; null shows as `missing` (JSON null).
  void Text(const char* key, const char* label, const wchar_t* value, const char* missing = "(not available)");
  void Text(const char* key, const char* label, const std::string& utf8);
  // A 32-bit value as the phone reported it; PHONEAPI_VALUE_NOT_AVAILABLE shows as not available.
  void Number(const char* key, const char* label, uint32_t value);
  // A 32-bit value the user gave, shown as it stands (0xFFFFFFFF included).
  void Value(const char* key, const char* label, uint32_t value);
  // A value shown in hexadecimal (platform identifiers).
  void Hex(const char* key, const char* label, uint32_t value);
  // One cell of a table: as a person reads it and as a JSON value.
  struct Cell {
    std::string shown;
    std::string json;
  };
  static Cell TextCell(const wchar_t* text);                 // null: "-" / null
  static Cell NumberCell(uint32_t value);                    // 0xFFFFFFFF: "n/a" / null
  static Cell Number64Cell(uint64_t value);                  // all bits set: "n/a" / null
  static Cell PlainCell(const std::string& shown, const std::string& json) { return {shown, json}; }
  // A column of a table; `readable` false keeps it out of the aligned table (JSON only).
  struct Column {
    const char* key;
    const char* heading;
    bool readable = true;
  };
  // Rows of records (log items, ...): printed after the values as aligned columns under a
  // heading line; in JSON the array `key` of objects with one member per column.
  void Rows(const char* key, std::vector<Column> columns, std::vector<std::vector<Cell>> rows);

  // A line for a person reading the output, between the fields (not in JSON).
  void Note(const std::string& text);
  // A block of readable lines and, under key, its JSON value (an object or an array).
  void Block(const char* key, const std::string& readable, const std::string& json);
  // The result of the call named `call` that decided the command's outcome.
  void Result(const char* call, uint32_t code);

  // A failure found by phonectl itself, after the library reported success.
  void Problem(std::string text) { problem_ = std::move(text); }

  bool json() const { return json_; }
  bool succeeded() const { return result_.has_value() && result_->code == 0 && !problem_; }

  // Writes the whole report: as JSON to out; readable, with the values on out and a
  // failed result or a problem on err.
  void Print(std::FILE* out, std::FILE* err) const;

 private:
  struct Field {
    std::string key;    // empty: a note or block shown only to a person
    std::string label;  // empty: `shown` is printed as it stands
    std::string shown;  // as a person reads it
    std::string json;   // as a JSON value
  };
  void Missing(const char* key, const char* label, const char* shown = "(not available)");
  struct Outcome {
    std::string call;
    uint32_t code;
  };

  void PrintReadable(std::FILE* out, std::FILE* err) const;
  void PrintJson(std::FILE* out) const;

  std::string command_;
  bool json_;
  std::optional<std::string> serial_;
  uint32_t mediaRequested_ = 0;
  std::optional<uint32_t> mediaAfterOpen_;
  bool handleOpened_ = false;
  std::vector<Field> fields_;
  std::string rowsKey_;
  std::vector<Column> columns_;
  std::vector<std::vector<Cell>> rows_;
  std::optional<Outcome> result_;
  std::optional<std::string> problem_;
  std::optional<std::string> simulatorError_;
};

// The JSON object of a run that ended without a report; kind is "usage" or "library".
void PrintJsonFailure(std::FILE* out, const std::string& command, int exitStatus, const char* kind,
                      const std::string& message);

// UTF-16 to UTF-8 for output.
std::string ToUtf8(const wchar_t* text);
// A JSON string literal for utf8 (quotes included).
std::string JsonQuote(const std::string& utf8);

}  // namespace phonectl
