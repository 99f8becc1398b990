#pragma once
// What one phonectl command found out, printed either for a person or, with --json, as
// one JSON object for scripts. Commands add fields in the order they should appear and
// finish with the result of the call that decided the outcome.
//
// Readable form: the answer only, one "label:  value" line per value (labels aligned, no
// indent, the colon ending the label, so that grep '^state:' and awk's $1 take the lines
// as they are), a value with a name as "name (number)"; rows of records as a table under
// a heading line. With --verbose also
// the phone line first ("phone SN, media 16 chosen (asked for any (1))"), notes on what
// the values mean, and the result line last ("DIAPI_GetBatteryInfo: RC_OK (0x00000000)
// success"). A failure goes to stderr: the result line, the simulator's text, a problem
// phonectl found, a hint, and the phone line when no handle could be opened.
//
// JSON shape:
//   {"command":"battery","exit_status":0,"serial":"3501","media_requested":1,"media":4,"handle_opened":true,
//    "values":{"battery1":80,"battery2":1,"battery2_name":"charging"},
//    "result":{"code":"0x00000000","name":"RC_OK","meaning":"success","call":"DIAPI_GetBatteryInfo"}}
// then, where they apply, "hint" (what to try next), "problem" (a failure phonectl found)
// and "interrupted" ("Ctrl-C", "Ctrl-Break", "SIGTERM", "SIGHUP"). A command that talks
// to a phone without opening a handle (the console) gives "serial" alone. A value with a
// name is "key":number beside "key_name":"name" (null when the number has none). A text
// the phone did not supply is null; a number marked "not available" by the library
// (0xFFFFFFFF, or all bits set in 64 bits) is null as well. A command with rows of
// records (log) adds them as an array: "items":[{"time":"...",...},...]. A run that ends
// before a report (a command line not understood, a library that cannot be loaded)
// prints PrintJsonFailure's object:
//   {"command":"info","exit_status":2,"error":{"kind":"usage","message":"..."}}
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "output_text.h"
#include "value_names.h"

namespace phonectl {

// A label and its text: one readable line of a record that is shown field by field.
struct LabelledText {
  std::string label;
  std::string text;
};

class Report {
 public:
  // verbose: also show the phone line, the notes and the result line of a success, and
  // name the internal functions behind results (see InternalResult).
  Report(std::string command, bool json, bool verbose = false)
      : command_(std::move(command)), json_(json), verbose_(verbose) {}

  // The phone the command talked to and the connection media: asked for, and as OpenHandle
  // left it (the device lookup writes back the media it chose, also when the open then
  // fails); absent when OpenHandle was not reached.
  void Phone(const std::wstring& serial, uint32_t mediaRequested, std::optional<uint32_t> mediaAfterOpen,
             bool handleOpened);
  // The phone of a command that opens no handle on it (the console).
  void Phone(const std::wstring& serial);
  // A text; null shows as `missing` (JSON null).
  void Text(const char* key, const char* label, const wchar_t* value, const char* missing = "(not available)");
  void Text(const char* key, const char* label, const std::string& utf8);
  // A 32-bit value as the phone reported it; PHONEAPI_VALUE_NOT_AVAILABLE shows as not available.
  void Number(const char* key, const char* label, uint32_t value);
  // The same for a value with names: "charging (1)", and "<key>_name" beside it in JSON.
  void Number(const char* key, const char* label, uint32_t value, Table<NamedNumber> names);
  // A 32-bit value the user gave, shown as it stands (0xFFFFFFFF included); with names as above.
  void Value(const char* key, const char* label, uint32_t value);
  void Value(const char* key, const char* label, uint32_t value, Table<NamedNumber> names);
  // A value for scripts only: "key":json in JSON, nothing in the readable form.
  void JsonOnly(const char* key, std::string json);
  // A value shown in hexadecimal (platform identifiers).
  void Hex(const char* key, const char* label, uint32_t value);
  // A value shown to a person as `shown` and given to a script as the JSON value `json`
  // (a duration in words and its milliseconds).
  void Shown(const char* key, const char* label, std::string shown, std::string json);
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

  // A line for a person on what the values mean, between the fields: with --verbose only,
  // never in JSON.
  void Note(const std::string& text);
  // A text on how the answer came about (which library listed the phones): shown to a
  // person with --verbose only, always in JSON.
  void Context(const char* key, const char* label, const std::string& utf8);
  // A block of readable lines and, under key, its JSON value (an object or an array).
  void Block(const char* key, const std::string& readable, const std::string& json);
  // A record shown as aligned label lines and, under key, its JSON value.
  void Record(const char* key, const std::vector<LabelledText>& lines, const std::string& json);
  // The result of the export named `call` that decided the command's outcome.
  void Result(const char* call, uint32_t code);
  // A code that is this command's normal answer although it is not RC_OK (an empty Z7
  // log): the command succeeds, and the result says what the code means here.
  void ResultMeaning(const char* call, uint32_t code, const char* meaning);
  // The same for a call that is phonectl's own business (the simulator's control
  // interface): shown as `what`, and by the function's name only with --verbose.
  void InternalResult(const char* what, const char* call, uint32_t code);
  // What the user may try next, shown after the result.
  void Hint(std::string text) { hint_ = std::move(text); }
  // The run was ended early: `by` names what ended it ("Ctrl-C", "SIGTERM"), and
  // `exitStatus` is the run's (130, 143, ...).
  void Interrupted(std::string by, int exitStatus) {
    interruptedBy_ = std::move(by);
    interruptedStatus_ = exitStatus;
  }

  // A failure found by phonectl itself, after the library reported success.
  void Problem(std::string text) { problem_ = std::move(text); }

  bool json() const { return json_; }
  bool verbose() const { return verbose_; }
  bool succeeded() const { return result_.has_value() && result_->success && !problem_; }
  // 0 success, 1 a failure, or the status of an interrupted run.
  int exitStatus() const { return interruptedBy_ ? interruptedStatus_ : succeeded() ? 0 : 1; }

  // Prints the phone line now (with --verbose), for a command whose output runs while it
  // works (watch); Print then leaves it out. Nothing in JSON, whose object comes at the end.
  void PrintHeader(std::FILE* out);
  // Writes the whole report: as JSON to out; readable, with the values on out and a
  // failed result or a problem on err.
  void Print(std::FILE* out, std::FILE* err) const;

 private:
  struct Field {
    std::string key;     // empty: a note or block shown only to a person
    std::string label;   // empty: `shown` is printed as it stands
    std::string shown;   // as a person reads it
    std::string json;    // as a JSON value
    bool readable = true;  // false: in JSON only
    bool note = false;     // shown with --verbose only
  };
  void Missing(const char* key, const char* label, const char* shown = "(not available)");
  void NameBeside(const char* key, const char* name);
  struct Outcome {
    std::string call;     // the function that returned the code
    std::string shown;    // how the readable line names it: the call, or what was done
    bool internal;        // the call is phonectl's own business: named only when verbose
    uint32_t code;
    bool success;         // RC_OK, or a code that is the normal answer here
    std::string meaning;  // what the code means here
  };

  std::string PhoneLine() const;
  void PrintReadable(std::FILE* out, std::FILE* err) const;
  void PrintJson(std::FILE* out) const;

  std::string command_;
  bool json_;
  bool verbose_;
  bool headerPrinted_ = false;
  std::optional<std::string> serial_;
  bool opensHandle_ = false;
  uint32_t mediaRequested_ = 0;
  std::optional<uint32_t> mediaAfterOpen_;
  bool handleOpened_ = false;
  std::vector<Field> fields_;
  std::string rowsKey_;
  std::vector<Column> columns_;
  std::vector<std::vector<Cell>> rows_;
  std::optional<Outcome> result_;
  std::optional<std::string> problem_;
  std::optional<std::string> hint_;
  std::optional<std::string> interruptedBy_;
  int interruptedStatus_ = 0;
  std::optional<std::string> simulatorError_;
};

// The JSON object of a run that ended without a report; kind is "usage", "library" or
// "phone" (no phone could be chosen); `extra` adds members to the error object
// (",\"phones\":[...]").
void PrintJsonFailure(std::FILE* out, const std::string& command, int exitStatus, const char* kind,
                      const std::string& message, const std::string& extra = std::string());

}  // namespace phonectl
