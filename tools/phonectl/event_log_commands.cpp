// Event log commands: the phone's log, read item by item and shown newest first.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "phone_session.h"
#include "result_codes.h"
#include "value_names.h"

namespace phonectl {

namespace {

// Items read before phonectl gives up on a read that does not end.
constexpr size_t kMostItems = 1000000;

// What the code that ended a read means when it is the end of the log: a Z7 phone says so
// with RC_NO_MORE_ITEMS; a DXIF phone's library answers the request for further entries
// with none, which the library reports as RC_UNEXPECTED_EXCEPTION. Null for other codes,
// which are the phone's own answer.
const char* EndOfLogMeaning(uint32_t end) {
  if (end == RC_NO_MORE_ITEMS) return "end of log (no further item)";
  if (end == RC_UNEXPECTED_EXCEPTION) return "end of log (the phone has no further entry)";
  return nullptr;
}

// The six time-stamp fields as one number, for the newest-first order.
uint64_t TimeKey(const ELOG_ITEM& item) {
  return static_cast<uint64_t>(item.year) << 40 | static_cast<uint64_t>(item.month) << 32 |
         static_cast<uint64_t>(item.day) << 24 | static_cast<uint64_t>(item.hour) << 16 |
         static_cast<uint64_t>(item.minute) << 8 | item.second;
}

std::string TimeText(const ELOG_ITEM& item) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", item.year, item.month, item.day, item.hour,
                item.minute, item.second);
  return text;
}

// The kind column and its name beside it, in the order of kColumns: a Z7 phone's kinds
// are the library's and have names, a DXIF phone's are the phone's own.
constexpr size_t kKindCell = 1;
constexpr size_t kKindNameCell = 2;

// One item as a row of the table, in the order of kColumns, its kind as a number.
std::vector<Report::Cell> RowOf(const ELOG_ITEM& item) {
  const std::string time = TimeText(item);
  return {Report::PlainCell(time, JsonQuote(time)), Report::NumberCell(item.kind),
          Report::PlainCell("", "null"),            Report::NumberCell(item.category),
          Report::NumberCell(item.entryId),         Report::NumberCell(item.value),
          Report::Number64Cell(item.data1),         Report::Number64Cell(item.data2),
          Report::NumberCell(item.extra),           Report::TextCell(item.text1),
          Report::TextCell(item.text2)};
}

// The row's kind by the name the library gives it on a Z7 phone.
void NameZ7Kind(std::vector<Report::Cell>& row, uint32_t kind) {
  const char* name = NameOf(kZ7LogKinds, kind);
  row[kKindCell].shown = Named(name, kind);
  row[kKindNameCell].json = NameJson(name);
}

const std::vector<Report::Column> kColumns = {
    {"time", "time"},         {"kind", "kind"},         {"kind_name", "", false}, {"category", "category"},
    {"entry", "entry"},       {"value", "value"},       {"data1", "data1", false}, {"data2", "data2", false},
    {"extra", "extra", false}, {"text1", "text 1"},      {"text2", "text 2"}};

// What ReadBegin's RC_LOG_NOT_AVAILABLE means: the library answers it only for a Z7 phone
// whose three folders hold no entry, which is a log with nothing in it, not a failure.
constexpr char kEmptyLog[] = "the log is empty (the phone's three folders hold no entry)";

// Reads the whole log (ReadBegin, ReadNext until it fails, ReadEnd), releasing each
// item's texts once its row is made, and shows the newest items first.
void RunLog(const Invocation& invocation) {
  PhoneSession<EventLogFamily> session(invocation);
  if (!session.open()) return;
  const PhoneLibrary& library = invocation.library;
  auto readBegin = PHONECTL_ENTRY(library, ELOGAPI_ReadBegin);
  auto readNext = PHONECTL_ENTRY(library, ELOGAPI_ReadNext);
  auto readEnd = PHONECTL_ENTRY(library, ELOGAPI_ReadEnd);
  auto freeLogItem = PHONECTL_ENTRY(library, ELOGAPI_FreeLogItem);

  PHONEAPI_HANDLE read = nullptr;
  const uint32_t begun = readBegin(session.handle(), 0, &read);
  if (begun == RC_LOG_NOT_AVAILABLE) {
    readEnd(session.handle());
    invocation.report.Value("items", "items in the log", 0);
    invocation.report.Record("read_end", {{"read ended with", kEmptyLog}},
                             "{\"code\":" + JsonQuote(Hex32(begun)) + ",\"name\":" +
                                 JsonQuote(DescribeResultCode(begun).name) + ",\"meaning\":" + JsonQuote(kEmptyLog) + "}");
    invocation.report.Rows("items", kColumns, {});
    invocation.report.ResultMeaning("ELOGAPI_ReadBegin", begun, kEmptyLog);
    return;
  }
  if (begun != 0) {
    readEnd(session.handle());  // items converted before the failure are stored until here
    invocation.report.Result("ELOGAPI_ReadBegin", begun);
    return;
  }
  struct Row {
    uint64_t time;
    uint32_t kind;
    std::vector<Report::Cell> cells;
  };
  std::vector<Row> rows;
  uint32_t end = 0;
  while (rows.size() < kMostItems) {
    ELOG_ITEM item = {};
    item.size = sizeof item;
    end = readNext(read, 0, &item);
    if (end != 0) break;
    rows.push_back({TimeKey(item), item.kind, RowOf(item)});
    freeLogItem(&item);
  }
  readEnd(read);
  // Only a Z7 phone ends its read with RC_NO_MORE_ITEMS.
  if (end == RC_NO_MORE_ITEMS) {
    for (Row& row : rows) NameZ7Kind(row.cells, row.kind);
  }

  // A DXIF phone delivers its log in the order of its replies; show it newest first too.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.time > b.time; });
  const size_t total = rows.size();
  if (auto limit = invocation.line.Number("--limit"); limit && rows.size() > *limit) rows.resize(*limit);

  invocation.report.Value("items", "items in the log", static_cast<uint32_t>(total));
  if (rows.size() != total) invocation.report.Value("shown", "items shown", static_cast<uint32_t>(rows.size()));
  if (end != 0) {
    const ResultCodeName name = DescribeResultCode(end);
    const char* endOfLog = EndOfLogMeaning(end);
    const std::string shown = endOfLog ? std::string(endOfLog)
                                       : std::string(name.name) + " (" + Hex32(end) + ") " + name.meaning;
    invocation.report.Record("read_end", {{"read ended with", shown}},
                             "{\"code\":" + JsonQuote(Hex32(end)) + ",\"name\":" + JsonQuote(name.name) +
                                 ",\"meaning\":" + JsonQuote(endOfLog ? endOfLog : name.meaning) + "}");
  } else {
    invocation.report.Problem("the read did not end after " + std::to_string(kMostItems) + " items");
  }
  std::vector<std::vector<Report::Cell>> cells;
  cells.reserve(rows.size());
  for (Row& row : rows) cells.push_back(std::move(row.cells));
  invocation.report.Rows("items", kColumns, std::move(cells));
  invocation.report.Result("ELOGAPI_ReadBegin", begun);
}

constexpr Option kLogOptions[] = {
    NumberOption("--limit", "N", "show only the N newest items", kAnyNumber),
};

constexpr Command kCommands[] = {
    {"log", PhoneUse::kConnection, {}, kLogOptions, "the phone's event log, newest first",
     "Reads the phone's whole event log (ELOGAPI_ReadBegin, ELOGAPI_ReadNext until it reports\n"
     "the end, ELOGAPI_ReadEnd) and shows it newest first: time stamp, kind, category, entry\n"
     "identifier, value and the two texts; with --json also the two 64-bit values and the\n"
     "further value of every item. A Z7 phone's kinds are named (missed call (1), dialled\n"
     "call (2), received call (3)); a DXIF phone's kinds and every category are the phone's.\n"
     "A value the phone did not supply shows as n/a (JSON null), a missing text as - (JSON\n"
     "null). How the read ended is shown as well: at the end of the log (Z7 phones say so with\n"
     "RC_NO_MORE_ITEMS, DXIF phones with RC_UNEXPECTED_EXCEPTION when the phone has no further\n"
     "entry; JSON gives the code beside that meaning), or with the code the phone answered.\n"
     "An empty log is no failure: a Z7 phone whose folders are all empty answers\n"
     "RC_LOG_NOT_AVAILABLE, shown as an empty log (exit status 0).\n",
     RunLog},
};

}  // namespace

CommandFamily EventLogCommands() { return {"event log", kCommands}; }

}  // namespace phonectl
