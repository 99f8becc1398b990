/*
 * Turns the words after a command's name into checked values. One pass sorts the words into
 * options and operands and converts option values as it meets them; operands are converted
 * afterwards, once their count is known to fit. Numbers of both kinds go through ParseNumber, so
 * "--phone 2" and an operand obey the same rules. The first problem leaves by throwing UsageError,
 * so the lookups at the end only read values that have passed.
 */
#include "command_line.h"

#include <cstring>
#include <cwctype>

#include "report.h"

namespace phonectl {
namespace {

// A word as the error message quotes it.
std::string Quoted(const std::wstring& word) { return "\"" + ToUtf8(word.c_str()) + "\""; }

// The declared option called name, or null.
const Option* FindOption(const std::vector<const Option*>& options, const std::string& name) {
  for (const Option* option : options) {
    if (name == option->name) return option;
  }
  return nullptr;
}

}  // namespace

bool LooksLikeOption(const std::wstring& word) {
  // A lone "-" is a value. "--" counts as an option here, which brings it to its own test in Parse
  // and stops it being taken as the value of the option before it.
  return word.size() > 1 && word[0] == L'-' && !std::iswdigit(word[1]);
}

uint32_t ParseNumber(const std::string& what, const std::wstring& text, const NumberRange& range) {
  // Names are tried first, so a named value skips the digit and range checks below.
  if (std::optional<uint32_t> named = NumberNamed(range.names, text)) return *named;
  const std::string give = "; give " + RangeText(range);
  const std::string shown = Quoted(text);
  // What the text is not: a number, nor (when the range has names) one of its names.
  const std::string notANumber = std::string(range.names.empty() ? " is not a number" : " is neither a number") +
                                 " (decimal, or hexadecimal after 0x)" + (range.names.empty() ? "" : " nor a name it takes") +
                                 give;
  if (!text.empty() && text[0] == L'-') throw UsageError{what + ": " + shown + " is negative" + give};
  bool hex = text.size() >= 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X');
  size_t first = hex ? 2 : 0;
  if (text.size() == first) throw UsageError{what + ": " + shown + notANumber};
  // Only decimal is held to this: "0" passes and "010" is refused, while "0x0010" is read as 16.
  if (!hex && text.size() > 1 && text[0] == L'0') {
    throw UsageError{what + ": " + shown + " has a leading zero; write it in decimal without one, or in hexadecimal after 0x"};
  }
  uint64_t value = 0;
  bool tooLarge = false;
  // The loop runs on after tooLarge is set, so a bad character further along is still reported as
  // not a number. The value is at most 0xFFFFFFFF before each step, so times 16 plus 15 fits 64
  // bits.
  for (size_t i = first; i < text.size(); ++i) {
    wchar_t c = text[i];
    unsigned digit;
    if (c >= L'0' && c <= L'9') {
      digit = static_cast<unsigned>(c - L'0');
    } else if (hex && c >= L'a' && c <= L'f') {
      digit = static_cast<unsigned>(c - L'a' + 10);
    } else if (hex && c >= L'A' && c <= L'F') {
      digit = static_cast<unsigned>(c - L'A' + 10);
    } else {
      throw UsageError{what + ": " + shown + notANumber};
    }
    // Stop adding before the sum can wrap: anything above 32 bits is refused anyway.
    if (!tooLarge) value = value * (hex ? 16 : 10) + digit;
    tooLarge = tooLarge || value > 0xFFFFFFFFu;
  }
  // tooLarge has to be tested before the cast: 4294967296 cut to 32 bits would be 0 and might pass
  // as in range.
  if (tooLarge || !Takes(range, static_cast<uint32_t>(value))) {
    throw UsageError{what + ": " + shown + " is out of range" + give};
  }
  return static_cast<uint32_t>(value);
}

CommandLine CommandLine::Parse(const std::vector<std::wstring>& args, const std::vector<const Option*>& options,
                               Table<Operand> operands) {
  CommandLine line;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& word = args[i];
    if (optionsEnded || !LooksLikeOption(word)) {
      line.operands_.push_back(word);
      continue;
    }
    if (word == L"--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" carries its value; a single-dash word never does.
    size_t equals = word.rfind(L"--", 0) == 0 ? word.find(L'=') : std::wstring::npos;
    // Without "=", equals is npos and substr takes the whole word. For "--phone=2" equals is 7,
    // leaving "--phone" here and "2" as the value.
    std::string name = ToUtf8(word.substr(0, equals).c_str());
    const Option* option = FindOption(options, name);
    if (option == nullptr) throw UsageError{"unknown option " + Quoted(word.substr(0, equals))};
    if (line.values_.count(option->name)) throw UsageError{std::string(option->name) + " is given more than once"};
    Value value;
    if (option->kind == ValueKind::kFlag) {
      if (equals != std::wstring::npos) throw UsageError{std::string(option->name) + " takes no value"};
    } else {
      if (equals != std::wstring::npos) {
        value.text = word.substr(equals + 1);
      } else if (i + 1 == args.size()) {
        throw UsageError{std::string(option->name) + " needs a value (" + option->valueName + ")"};
      } else if (LooksLikeOption(args[i + 1])) {
        throw UsageError{std::string(option->name) + " needs a value (" + option->valueName + "), not the option " +
                         Quoted(args[i + 1]) + " (write " + option->name + "=VALUE for a value that starts with -)"};
      } else {
        // Moving i on keeps the value from being read again as an operand.
        value.text = args[++i];
      }
      // An empty number is left to ParseNumber, which refuses it for having no digits.
      if (value.text.empty() && option->kind == ValueKind::kText) {
        throw UsageError{std::string(option->name) + " needs a value (" + option->valueName + "), not an empty text"};
      }
      if (option->kind == ValueKind::kNumber) {
        value.number = ParseNumber(option->name, value.text, *option->range);
      }
    }
    line.values_.emplace(option->name, std::move(value));
  }

  size_t least = 0;
  for (const Operand& operand : operands) least += operand.optional ? 0 : 1;
  // Optional operands come last, so the missing ones are the entries from the count given up to
  // least. With two required and one given, only entry 1 is named.
  if (line.operands_.size() < least) {
    std::string missing;
    for (size_t i = line.operands_.size(); i < least; ++i) missing += std::string(" ") + operands.entries[i].name;
    throw UsageError{std::string(least - line.operands_.size() > 1 ? "missing operands" : "missing operand") + missing};
  }
  if (line.operands_.size() > operands.count) {
    std::string extra;
    for (size_t i = operands.count; i < line.operands_.size(); ++i) extra += " " + Quoted(line.operands_[i]);
    throw UsageError{std::string(line.operands_.size() - operands.count > 1 ? "unexpected operands" : "unexpected operand") +
                     extra};
  }
  for (size_t i = 0; i < line.operands_.size(); ++i) {
    const Operand& operand = operands.entries[i];
    if (line.operands_[i].empty()) throw UsageError{std::string(operand.name) + " is empty"};
    // A text operand gets a 0 to keep both lists in step, so OperandNumber(i) and OperandText(i)
    // mean the same operand.
    line.operandNumbers_.push_back(operand.kind == ValueKind::kNumber
                                       ? ParseNumber(operand.name, line.operands_[i], *operand.range)
                                       : 0);
  }
  return line;
}

const std::wstring& CommandLine::Text(const char* option) const {
  // Static, because the caller receives a reference that must outlive this call.
  static const std::wstring kNone;
  auto found = values_.find(option);
  return found == values_.end() ? kNone : found->second.text;
}

std::optional<uint32_t> CommandLine::Number(const char* option) const {
  auto found = values_.find(option);
  if (found == values_.end()) return std::nullopt;
  return found->second.number;
}

}  // namespace phonectl
