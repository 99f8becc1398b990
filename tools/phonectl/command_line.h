#pragma once
// The one command-line parser of phonectl. Each command declares what it takes as two
// small tables, its options and its operands; the parser checks a command line against
// them and hands the command its values, already converted and checked against their
// ranges (value_ranges.h). A command line it cannot use throws UsageError with a message
// that names the offending word.
//
// Typical usage (in a commands file):
//   constexpr Option kWatchOptions[] = {
//       NumberOption("--seconds", "N", "how long to watch", kAnyNumber),
//       FlagOption("--answer", "answer each call that rings"),
//   };
//   constexpr Operand kDialOperands[] = {TextOperand("NUMBER", "the number to call")};
//   ... Command{"watch", PhoneUse::kPhone, {}, kWatchOptions, ...}
//   // in the run function:
//   std::optional<uint32_t> seconds = invocation.line.Number("--seconds");
//   bool answer = invocation.line.Has("--answer");
//   const std::wstring& number = invocation.line.OperandText(0);
//
// The rules, the same for every command:
//   - numbers are decimal or hexadecimal after 0x, never negative, never with a leading
//     zero (so never read as octal), and within the value's range;
//   - a number may also be given by the names its range takes ("--media any",
//     "control 1 hold"), without regard to case;
//   - a text value or operand is never empty (an empty serial, path or number is refused
//     here rather than passed on);
//   - an option that takes a value takes the next word or the part after "=" (--opt=value);
//     another option in that place is refused (a value that starts with "-" is written
//     --opt=-value); words of a minus sign and digits ("-1") are values, not options;
//   - an option may be given once; an unknown option is named in the error;
//   - "--" ends the options: every later word is an operand;
//   - operands are counted: a missing one is named, and so is each extra one.
// A refused number's message ends with "give " and the range's RangeText, the words the
// help shows after "values: ".
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "table.h"
#include "value_ranges.h"

namespace phonectl {

// Thrown for a command line that cannot be used; main prints it with the usage line.
struct UsageError {
  std::string message;
};

// What an option or operand holds.
enum class ValueKind {
  kFlag,    // an option without a value
  kText,    // any text, passed on as given
  kNumber,  // an unsigned number within its range
};

// One option of a command: "--name", or "--name VALUE".
struct Option {
  const char* name;            // with its dashes: "--seconds"
  const char* valueName;       // as shown in the usage: "N"; null for a flag
  ValueKind kind;
  const char* help;            // its lines in the command's help; continuation lines start with a newline
  const NumberRange* range;    // numbers only: the values it takes
};

constexpr Option FlagOption(const char* name, const char* help) {
  return {name, nullptr, ValueKind::kFlag, help, nullptr};
}
constexpr Option TextOption(const char* name, const char* valueName, const char* help) {
  return {name, valueName, ValueKind::kText, help, nullptr};
}
constexpr Option NumberOption(const char* name, const char* valueName, const char* help, const NumberRange& range) {
  return {name, valueName, ValueKind::kNumber, help, &range};
}

// One operand of a command, in the order they are given. Optional operands come last.
struct Operand {
  const char* name;          // as shown in the usage: "PATH"
  ValueKind kind;            // kText or kNumber
  const char* help;          // its line in the command's help
  const NumberRange* range;  // numbers only: the values it takes
  bool optional;
};

constexpr Operand TextOperand(const char* name, const char* help, bool optional = false) {
  return {name, ValueKind::kText, help, nullptr, optional};
}
constexpr Operand NumberOperand(const char* name, const char* help, const NumberRange& range, bool optional = false) {
  return {name, ValueKind::kNumber, help, &range, optional};
}

// A command line checked against a command's tables: the options given and the operands.
class CommandLine {
 public:
  // Checks args (the words after the command name) against the options and operands;
  // throws UsageError for the first problem found.
  static CommandLine Parse(const std::vector<std::wstring>& args, const std::vector<const Option*>& options,
                           Table<Operand> operands);

  // Whether the option was given.
  bool Has(const char* option) const { return values_.count(option) != 0; }
  // The text of an option that was given; empty when it was not.
  const std::wstring& Text(const char* option) const;
  // The number of a number option, or nothing when it was not given.
  std::optional<uint32_t> Number(const char* option) const;
  uint32_t NumberOr(const char* option, uint32_t fallback) const { return Number(option).value_or(fallback); }

  size_t OperandCount() const { return operands_.size(); }
  const std::vector<std::wstring>& Operands() const { return operands_; }
  // Operand i as given (i below OperandCount()).
  const std::wstring& OperandText(size_t i) const { return operands_.at(i); }
  // Operand i of a number operand, converted when the line was parsed.
  uint32_t OperandNumber(size_t i) const { return operandNumbers_.at(i); }

 private:
  struct Value {
    std::wstring text;
    uint32_t number = 0;
  };
  std::map<std::string, Value> values_;
  std::vector<std::wstring> operands_;
  std::vector<uint32_t> operandNumbers_;
};

// Reads text as a number or a name that range takes, by the rules above; throws
// UsageError whose message starts with `what` ("--media", "KIND").
uint32_t ParseNumber(const std::string& what, const std::wstring& text, const NumberRange& range);

// Whether a word of the command line is an option (and not a value such as "-1").
bool LooksLikeOption(const std::wstring& word);

}  // namespace phonectl
