#pragma once
// phonectl.exe run as a user would, and what its tests need to read the output: the
// first line, the output with the times of watch's lines masked, and a check that a text
// is exactly one JSON object.
//
// Typical usage:
//   ChildRun run = RunPhonectl(L"status --serial DX100 1");
//   EXPECT_EQ("...", run.out);
//   EXPECT_TRUE(IsOneJsonObject(RunPhonectl(L"--json --help").out));
#include <windows.h>

#include <regex>
#include <string>

#include "captured_run.h"

namespace phonetest {

// Runs bin\phonectl.exe with `arguments` (or `program` instead, a copy elsewhere).
inline ChildRun RunPhonectl(const std::wstring& arguments, std::wstring program = std::wstring()) {
  if (program.empty()) program = ProgramInBin(L"phonectl.exe");
  return RunCaptured(program, arguments);
}

// A test's arguments as UTF-8 for its messages.
inline std::string Narrow(const std::wstring& text) {
  int length = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length > 0 ? length - 1 : 0), '\0');
  if (length > 1) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// The first line of text.
inline std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// The output of a watch with its times masked, readable ("[ 1.512 s]" as "[t]") and JSON
// ("time_ms":1512 as "time_ms":0), so that it can be compared whole.
inline std::string WithoutTimes(const std::string& text) {
  static const std::regex readable(R"(\[ *[0-9]+\.[0-9]{3} s\])");
  static const std::regex json(R"("time_ms":[0-9]+)");
  return std::regex_replace(std::regex_replace(text, readable, "[t]"), json, "\"time_ms\":0");
}

// Whether text is one JSON value of the grammar's kinds, whitespace around it allowed.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}
  bool OneObject() {
    Space();
    if (Peek() != '{' || !Value()) return false;
    Space();
    return at_ == text_.size();
  }

 private:
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void Space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) ++at_;
  }
  bool Literal(const char* word) {
    const std::string w = word;
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }
  bool String() {
    if (Peek() != '"') return false;
    for (++at_; at_ < text_.size(); ++at_) {
      const unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        const char e = at_ + 1 < text_.size() ? text_[++at_] : '\0';
        if (e == 'u') {
          for (int i = 0; i < 4; ++i) {
            if (!std::isxdigit(static_cast<unsigned char>(at_ + 1 < text_.size() ? text_[++at_] : 'x'))) return false;
          }
        } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos || e == '\0') {
          return false;
        }
      }
    }
    return false;
  }
  bool Number() {
    const size_t start = at_;
    if (Peek() == '-') ++at_;
    while (std::isdigit(static_cast<unsigned char>(Peek())) || Peek() == '.' || Peek() == 'e' || Peek() == 'E' ||
           Peek() == '+' || (Peek() == '-' && at_ > start))
      ++at_;
    return at_ > start && std::isdigit(static_cast<unsigned char>(text_[at_ - 1]));
  }
  // A list of items between open and close, each read by item, separated by commas.
  template <typename Item>
  bool List(char open, char close, Item item) {
    if (Peek() != open) return false;
    ++at_;
    Space();
    if (Peek() == close) return ++at_, true;
    for (;;) {
      Space();
      if (!item()) return false;
      Space();
      if (Peek() == close) return ++at_, true;
      if (Peek() != ',') return false;
      ++at_;
    }
  }
  bool Value() {
    Space();
    switch (Peek()) {
      case '{':
        return List('{', '}', [this] {
          if (!String()) return false;
          Space();
          if (Peek() != ':') return false;
          ++at_;
          return Value();
        });
      case '[': return List('[', ']', [this] { return Value(); });
      case '"': return String();
      case 't': return Literal("true");
      case 'f': return Literal("false");
      case 'n': return Literal("null");
      default: return Number();
    }
  }

  const std::string& text_;
  size_t at_ = 0;
};

inline bool IsOneJsonObject(const std::string& text) { return JsonReader(text).OneObject(); }

}  // namespace phonetest
