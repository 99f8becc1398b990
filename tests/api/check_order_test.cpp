// The reference's lists of checks against the bad-input matrix: each export's doc block in
// phoneapi.h lists its argument checks in the order it makes them ("Checks, in this
// order", each item "`argument` condition: RC_CODE"). For every row of the matrix that a
// check refuses, the first listed check on an argument the row makes bad must give the
// row's code; every listed check must decide at least one row; and every export with
// rows must have a list.
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "bad_input_matrix.h"

// include/phoneapi.h of the source tree, as Windows names it (header_path.cpp, written
// by CMake).
extern const char kPhoneApiHeaderPath[];

namespace phonetest {
namespace matrix {
namespace {

// One listed check: the arguments it names (in backquotes), its words, its code.
struct ListedCheck {
  std::vector<std::string> arguments;
  std::string text;
  uint32_t code;
  int decided = 0;
};

// An argument a row makes bad, and (for an argument with several checks) the words that
// pick the check that refuses its value.
struct BadArgument {
  std::string argument;
  std::string words;  // a regular expression the check's text must match; empty: any
};

const std::map<std::string, uint32_t>& CodesByName() {
  static const std::map<std::string, uint32_t> codes = {
      {"RC_INVALID_HANDLE", RC_INVALID_HANDLE},
      {"RC_INVALID_PARAMETER", RC_INVALID_PARAMETER},
      {"RC_INVALID_POINTER", RC_INVALID_POINTER},
      {"RC_VERSION_NOT_SUPPORTED", RC_VERSION_NOT_SUPPORTED},
  };
  return codes;
}

// Each export's listed checks, read from the header's doc blocks.
std::map<std::string, std::vector<ListedCheck>> ReadListedChecks(const std::string& header) {
  std::map<std::string, std::vector<ListedCheck>> lists;
  std::istringstream lines(header);
  std::vector<ListedCheck> pending;
  bool inList = false;
  const std::regex item(R"(^ \* -# (.*): (RC_[A-Z_]+)( \*/)?$)");
  const std::regex argument("`([^`]+)`");
  const std::regex declaration(R"(^(PHONEAPI_API uint32_t|long) ([A-Za-z_]+)\()");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (line.find("\\par Checks, in this order") != std::string::npos) {
      pending.clear();
      inList = true;
    } else if (inList && std::regex_match(line, m, item)) {
      ListedCheck check;
      check.text = m[1];
      auto code = CodesByName().find(m[2]);
      check.code = code == CodesByName().end() ? 0 : code->second;
      for (std::sregex_iterator a(check.text.begin(), check.text.end(), argument), end; a != end; ++a)
        check.arguments.push_back((*a)[1]);
      pending.push_back(check);
    } else if (inList && line.rfind(" * -#", 0) != 0) {
      inList = false;
    }
    if (std::regex_search(line, m, declaration)) {
      if (!pending.empty()) lists[m[2]] = pending;
      pending.clear();
    }
  }
  return lists;
}

// The arguments a part of a row's case name makes bad ("reserved 1", "status null",
// "live handle of CCAPI on DX100"...), for the export `name`; false when the test does
// not know the part.
bool BadArgumentsOf(const std::string& name, const std::string& part, std::vector<BadArgument>* bad) {
  const bool versionQuery = name.size() > 14 && name.compare(name.size() - 14, 14, "_GetAPIVersion") == 0;
  const std::string record = versionQuery ? "version" : name.rfind("ELOGAPI", 0) == 0 ? "item" : "info";
  struct Rule {
    const char* pattern;
    std::vector<BadArgument> arguments;
  };
  const std::vector<Rule> rules = {
      {"(null|unreadable) handle|readable non-handle|non-handle at the last readable byte|closed handle|"
       "small integer|all bits set|non-canonical address|live handle of .*|one past the live handle of .*",
       {{"handle", ""}}},
      {"sound arguments|version 10", {}},
      // Faults past the checks (the checks pass): only a bad handle decides such a row.
      {".*(cut|first byte readable|size field readable|read-only|without a readable terminator).*", {}},
      {"reserved (readable|unreadable|-?[0-9]+)", {{"reserved", ""}}},
      {"version 0(x0)?", {{"version", ""}}},
      {"version .*", {{"version", "not 10|above 10"}}},
      {"serial number (null|unreadable)", {{"serialNumber", "null"}}},
      {"serial number empty", {{"serialNumber", "empty"}}},
      {"media (null|unreadable)", {{"media", ""}}},
      {"media value .*", {{"*media", ""}}},
      {"handle variable (null|unreadable)", {{"handle", ""}}},
      {"record (null|unreadable)|null|unreadable", {{record, ""}}},
      {"number size .*|size wrong", {{"number->size", ""}}},
      {"size .*", {{record + "->size", ""}}},
      {"both values null", {{"battery1", ""}, {"battery2", ""}}},
      {"first value (null|unreadable)", {{"battery1", ""}}},
      {"second value (null|unreadable)", {{"battery2", ""}}},
      {"second unreadable", {{"battery2", ""}}},
      {"level (null|unreadable)", {{"level", ""}}},
      {"interface (null|unreadable)", {{"notify", ""}}},
      {"kind and flag wrong", {{"kind", ""}, {"flag", ""}}},
      {"flag wrong|flag .*", {{"flag", ""}}},
      {"flags wrong|flags .*", {{"flags", ""}}},
      {"kind .*", {{"kind", ""}}},
      {"every pointer null", {{"number", ""}, {"callId", "null"}, {"status", ""}}},
      {"number (null|unreadable)", {{"number", ""}}},
      {"number type .*", {{"number->numberType", ""}}},
      {"call id (null|unreadable)", {{"callId", "null"}}},
      {"call id 0", {{name == "CCAPI_GetCallStatus" ? "info->callId" : "callId", "is 0"}}},
      {"status (null|unreadable)", {{"status", ""}}},
      {"operation 0", {{"operation", "is 0"}}},
      {"operation [1-9][0-9]*", {{"operation", "6"}}},
      {"info (null|unreadable)", {{"info", ""}}},
      {"info size .*", {{"info->size", ""}}},
      {"item (null|unreadable)", {{"item", ""}}},
      {"item size .*", {{"item->size", ""}}},
      {"read handle (null|unreadable)", {{"readHandle", ""}}},
      {"path (null|unreadable)", {{"path", "null"}}},
      {"path empty", {{"path", "empty"}}},
      {"tone kind .*", {{"toneKind", ""}}},
  };
  for (const Rule& rule : rules) {
    if (std::regex_match(part, std::regex(rule.pattern))) {
      bad->insert(bad->end(), rule.arguments.begin(), rule.arguments.end());
      return true;
    }
  }
  return false;
}

std::string ReadHeader() {
  std::ifstream file(kPhoneApiHeaderPath, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST_F(BadInputMatrixTest, TheReferenceListsEachExportsChecksInTheOrderTheyDecide) {
  const std::string header = ReadHeader();
  ASSERT_FALSE(header.empty()) << "cannot read " << kPhoneApiHeaderPath;
  std::map<std::string, std::vector<ListedCheck>> lists = ReadListedChecks(header);
  AddAllRows();
  const std::set<uint32_t> checkCodes = {RC_INVALID_HANDLE, RC_INVALID_PARAMETER, RC_INVALID_POINTER,
                                         RC_VERSION_NOT_SUPPORTED};
  int compared = 0;
  for (const Row& row : rows_) {
    if (row.reach != Reach::kNothing || !checkCodes.count(row.expected)) continue;
    SCOPED_TRACE(row.exportName + ": " + row.caseName);
    auto list = lists.find(row.exportName);
    ASSERT_NE(lists.end(), list) << "the reference lists no checks of " << row.exportName;
    // The case name without the live handle it ran on, then its parts.
    std::string name = std::regex_replace(row.caseName, std::regex(R"( \([A-Z]+ on [A-Z0-9]+\)$)"), "");
    std::vector<BadArgument> bad;
    std::stringstream parts(name);
    for (std::string part; std::getline(parts, part, ',');) {
      if (!part.empty() && part[0] == ' ') part.erase(0, 1);
      ASSERT_TRUE(BadArgumentsOf(row.exportName, part, &bad)) << "a case this test does not know: " << part;
    }
    if (bad.empty()) continue;
    ListedCheck* deciding = nullptr;
    for (ListedCheck& check : list->second) {
      for (const BadArgument& argument : bad) {
        bool names = std::find(check.arguments.begin(), check.arguments.end(), argument.argument) !=
                     check.arguments.end();
        if (names && (argument.words.empty() || std::regex_search(check.text, std::regex(argument.words))))
          deciding = &check;
      }
      if (deciding) break;
    }
    ASSERT_NE(nullptr, deciding) << "no listed check of " << row.exportName << " is on what the case makes bad";
    EXPECT_EQ(Hex(row.expected), Hex(deciding->code))
        << "the first listed check on what the case makes bad is \"" << deciding->text << "\"";
    ++deciding->decided;
    ++compared;
  }
  EXPECT_GT(compared, 300) << "rows compared";
  for (const auto& [exportName, checks] : lists) {
    for (const ListedCheck& check : checks) {
      EXPECT_GT(check.decided, 0) << exportName << ": the listed check \"" << check.text
                                  << "\" decides no row of the matrix";
    }
  }
  ExpectEveryTerminateAtOnce();  // the fixture's handles, closed by each family's last Terminate
}

}  // namespace
}  // namespace matrix
}  // namespace phonetest
