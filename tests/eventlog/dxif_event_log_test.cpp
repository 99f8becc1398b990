// The event log of a DXIF phone as a client sees it: batches, items, ends, change notices
// and malformed replies, over the simulated phone.
#include <cstring>

#include "event_log_test.h"

namespace phonetest {
namespace {

constexpr uint32_t kReadFirst = kMsgElogReadFirst;
constexpr uint32_t kReadMore = kMsgElogReadMore;
constexpr wchar_t kPhone[] = L"ELD1";

// Five entries in batches of three: the reply order is the delivery order (not sorted).
constexpr char kWorld[] =
    "[phone ELD1]\n"
    "platform = 0x2000020\n"
    "connection = media=4 text1=\"USB\" value1=1\n"
    "log.batch = 3\n"
    "log = id=11 category=2 kind=1 value=409 data1=85319 data2=0x1122334455667788 text1=\"+4930111222\" "
    "text2=\"Mara Lind\" extra=5 time=2026-11-03T08:09:10\n"
    "log = id=12 category=1 kind=3 value=64 data1=1 data2=2 text1=<null> text2=\"Voicebox\" extra=0 "
    "time=2026-11-04T23:59:58\n"
    "log = id=13 category=1 kind=2 value=0 data1=0 data2=0 text1=\"+4930111333\" text2=<null> extra=0 "
    "time=2025-01-01T00:00:00\n"
    "log = id=14 category=2 kind=2 value=7 data1=0 data2=0 text1=\"+4930111444\" text2=\"Ole\" extra=0 "
    "time=2026-11-05T12:00:00\n"
    "log = id=15 category=1 kind=1 value=8 data1=0 data2=0 text1=\"+4930111555\" text2=\"Pia\" extra=0 "
    "time=2026-11-02T06:30:00\n"
    "[phone ELD0]\n"
    "platform = 0x2000020\n"
    "connection = media=4 text1=\"USB\" value1=1\n";

std::vector<uint32_t> IdsOf(const std::vector<ReadItem>& items) {
  std::vector<uint32_t> ids;
  for (const ReadItem& i : items) ids.push_back(i.raw.entryId);
  return ids;
}

class DxifEventLogTest : public EventLogTest {
 protected:
  DxifEventLogTest() : EventLogTest({kPhone, kWorld}) {}
};

TEST_F(DxifEventLogTest, BatchesOfThreeThenTwoWithReadMoreBeforeTheFourthItem) {
  PHONEAPI_HANDLE read = nullptr;
  ASSERT_EQ(RC_OK, ELOGAPI_ReadBegin(handle_, 0, &read));
  EXPECT_EQ(handle_, read);
  std::vector<uint32_t> first = SendsOf(kReadFirst);
  ASSERT_EQ(1u, first.size());
  // The request on the wire: size 24, the identifier, everything else zero.
  std::vector<uint8_t> expected(24, 0);
  expected[0] = 24;
  expected[4] = 0x02;
  expected[5] = 0x10;
  EXPECT_EQ(expected, RecordOf(first[0]));

  std::vector<uint32_t> ids;
  for (int i = 0; i < 5; ++i) {
    ELOG_ITEM item = {sizeof item};
    ASSERT_EQ(RC_OK, ELOGAPI_ReadNext(handle_, 0, &item)) << "item " << i;
    EXPECT_EQ(i < 3 ? 0u : 1u, SendsOf(kReadMore).size()) << "READ_MORE sends up to item " << i;
    ids.push_back(TakeItem(item).raw.entryId);
  }
  EXPECT_EQ((std::vector<uint32_t>{11, 12, 13, 14, 15}), ids) << "reply order, each item once";
  std::vector<uint32_t> more = SendsOf(kReadMore);
  ASSERT_EQ(1u, more.size());
  expected[4] = 0x01;
  EXPECT_EQ(expected, RecordOf(more[0]));

  // The batch after the last one is empty: the read ends with 0x80100010, every time.
  ELOG_ITEM item = {sizeof item};
  item.entryId = 0xABCD;
  EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, ELOGAPI_ReadNext(handle_, 0, &item));
  EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, ELOGAPI_ReadNext(handle_, 0, &item));
  EXPECT_EQ(0xABCDu, item.entryId) << "a failed ReadNext leaves the record as it was";
  EXPECT_EQ(3u, SendsOf(kReadMore).size());
  EXPECT_EQ(RC_OK, ELOGAPI_ReadEnd(handle_));
  // Every successful exchange had its reply released.
  EXPECT_EQ(4u, CallsOf("DXIFAPI_FreeMessage").size());
}

TEST_F(DxifEventLogTest, TheReadEndsWithTheLibrarysResultPastTheLastBatch) {
  struct Case {
    const char* end;
    uint32_t expected;
  } cases[] = {
      {"0", RC_UNEXPECTED_EXCEPTION},          // an empty batch
      {"0x80110042", 0x80110042u},             // a failure of the library reaches the client
      {"0x42", RC_UNEXPECTED_EXCEPTION},       // a non-negative result with no entry is an empty batch
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SIM_OK, Sim().phone_set("ELD1", "log.end", c.end));
    ReadResult r = ReadWholeLog(handle_);
    EXPECT_EQ(RC_OK, r.begin);
    EXPECT_EQ(c.expected, r.end) << "log.end " << c.end;
    EXPECT_EQ((std::vector<uint32_t>{11, 12, 13, 14, 15}), IdsOf(r.items)) << "log.end " << c.end;
  }
}

TEST_F(DxifEventLogTest, EveryFieldOfAnItemComesFromItsEntry) {
  ReadResult r = ReadWholeLog(handle_);
  ASSERT_EQ(5u, r.items.size());
  const ELOG_ITEM& a = r.items[0].raw;
  EXPECT_EQ(80u, a.size);
  EXPECT_EQ(11u, a.entryId);
  EXPECT_EQ(2u, a.category);
  EXPECT_EQ(1u, a.kind);
  EXPECT_EQ(409u, a.value);
  EXPECT_EQ(85319u, a.data1);
  EXPECT_EQ(0x1122334455667788ull, a.data2);
  EXPECT_EQ(L"+4930111222", r.items[0].text1);
  EXPECT_EQ(L"Mara Lind", r.items[0].text2);
  EXPECT_EQ(5u, a.extra);
  EXPECT_EQ("2026-11-03T08:09:10", TimeOf(a));
  EXPECT_EQ(0xFFFFu, a.reserved1);
  EXPECT_EQ(0xFFFFu, a.reserved2);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&a);
  for (size_t pad : {20u, 21u, 22u, 23u, 67u, 76u, 77u, 78u, 79u}) EXPECT_EQ(0, bytes[pad]) << "padding byte " << pad;

  EXPECT_FALSE(r.items[1].hasText1) << "a null first text gives a null text1";
  EXPECT_EQ(L"Voicebox", r.items[1].text2);
  EXPECT_EQ("2026-11-04T23:59:58", TimeOf(r.items[1].raw));
  EXPECT_TRUE(r.items[2].hasText1);
  EXPECT_FALSE(r.items[2].hasText2);
}

TEST_F(DxifEventLogTest, AnEmptyFirstBatchSendsReadMoreAtTheFirstReadNext) {
  // A reply without an entry array counts as no entries; the phone goes on after it.
  AddFault(LibraryFault(SIM_LIB_DXIF, "DXIFAPI_SendMessage", kReadFirst, 0, SIM_FAULT_NULL_PAYLOAD, 0));
  PHONEAPI_HANDLE read = nullptr;
  ASSERT_EQ(RC_OK, ELOGAPI_ReadBegin(handle_, 0, &read));
  EXPECT_EQ(0u, SendsOf(kReadMore).size());
  uint32_t end = 0;
  std::vector<ReadItem> items = ReadRest(handle_, &end);
  EXPECT_EQ((std::vector<uint32_t>{14, 15}), IdsOf(items));
  EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, end);
  EXPECT_EQ(RC_OK, ELOGAPI_ReadEnd(handle_));

  // A phone without entries: ReadBegin succeeds, the first ReadNext asks for more.
  PHONEAPI_HANDLE empty = Open(L"ELD0");
  Sim().journal_clear();
  ReadResult r = ReadWholeLog(empty);
  EXPECT_EQ(RC_OK, r.begin);
  EXPECT_EQ(RC_UNEXPECTED_EXCEPTION, r.end);
  EXPECT_TRUE(r.items.empty());
  EXPECT_EQ(1u, SendsOf(kReadMore).size());
}

TEST_F(DxifEventLogTest, CopiesOfTheTextsOutliveReadEndUntilFreeLogItem) {
  PHONEAPI_HANDLE read = nullptr;
  ASSERT_EQ(RC_OK, ELOGAPI_ReadBegin(handle_, 0, &read));
  ELOG_ITEM first = {sizeof first}, second = {sizeof second};
  ASSERT_EQ(RC_OK, ELOGAPI_ReadNext(handle_, 0, &first));
  ASSERT_EQ(RC_OK, ELOGAPI_ReadNext(handle_, 0, &second));
  EXPECT_EQ(RC_OK, ELOGAPI_ReadEnd(handle_));
  EXPECT_EQ(RC_OK, ELOGAPI_ReadEnd(handle_)) << "a second ReadEnd finds nothing to release";
  ASSERT_NE(nullptr, first.text1);
  EXPECT_EQ(std::wstring(L"+4930111222"), std::wstring(first.text1, SysStringLen(first.text1)));
  EXPECT_EQ(std::wstring(L"Mara Lind"), std::wstring(first.text2, SysStringLen(first.text2)));
  EXPECT_EQ(std::wstring(L"Voicebox"), std::wstring(second.text2, SysStringLen(second.text2)));
  EXPECT_EQ(RC_OK, ELOGAPI_FreeLogItem(&first));
  EXPECT_EQ(nullptr, first.text1);
  EXPECT_EQ(nullptr, first.text2);
  EXPECT_EQ(RC_OK, ELOGAPI_FreeLogItem(&first)) << "a second free releases nothing";
  EXPECT_EQ(RC_OK, ELOGAPI_FreeLogItem(&second));

  // After ReadEnd the next read starts from the phone's first batch again.
  ReadResult r = ReadWholeLog(handle_);
  EXPECT_EQ((std::vector<uint32_t>{11, 12, 13, 14, 15}), IdsOf(r.items));
}

TEST_F(DxifEventLogTest, ABeginWithoutEndKeepsTheStoredItemsBeforeTheNewBatch) {
  PHONEAPI_HANDLE read = nullptr;
  ASSERT_EQ(RC_OK, ELOGAPI_ReadBegin(handle_, 0, &read));
  ASSERT_EQ(RC_OK, ELOGAPI_ReadBegin(handle_, 0, &read));
  uint32_t end = 0;
  std::vector<ReadItem> items = ReadRest(handle_, &end);
  EXPECT_EQ((std::vector<uint32_t>{11, 12, 13, 11, 12, 13, 14, 15}), IdsOf(items));
  EXPECT_EQ(RC_OK, ELOGAPI_ReadEnd(handle_));
}

TEST_F(DxifEventLogTest, ChangeMessagesAndLinkNoticesReachTheClientOnTheWorker) {
  RecordingLogSink sink;
  ASSERT_EQ(RC_OK, ELOGAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &sink));
  struct Case {
    uint32_t entryId, change;
    uint32_t expectedChange, expectedEntry;
  } cases[] = {
      {42, 5, 5, 42},
      {0, 0, 0xFFFFFFFF, 0xFFFFFFFF},  // zeros are reported as not available
      {7, 0, 0xFFFFFFFF, 7},
      {0, 2, 2, 0xFFFFFFFF},
  };
  for (const Case& c : cases) ASSERT_EQ(SIM_OK, Sim().event_log_change("ELD1", c.entryId, c.change, 0));
  // Another message of the library is not a change notice.
  uint8_t other[16] = {16, 0, 0, 0, 0xFE, 0x10, 0, 0, 9, 0, 0, 0, 1};
  ASSERT_EQ(SIM_OK, Sim().event_raw("ELD1", SIM_LIB_DXIF, 0x10FE, other, sizeof other));
  ASSERT_EQ(SIM_OK, Sim().event_link_notice("ELD1"));
  std::vector<RecordingLogSink::Notice> notices = sink.WaitFor(5);
  ASSERT_EQ(SIM_OK, Sim().wait_idle(kBoundedWait));
  ASSERT_EQ(5u, notices.size());
  for (size_t i = 0; i < 4; ++i) {
    const auto& n = notices[i];
    EXPECT_FALSE(n.link);
    EXPECT_EQ(0u, n.reserved);
    EXPECT_EQ(12u, n.change.size);
    EXPECT_EQ(cases[i].expectedChange, n.change.change) << "case " << i;
    EXPECT_EQ(cases[i].expectedEntry, n.change.entryId) << "case " << i;
    EXPECT_NE(::GetCurrentThreadId(), n.thread);
  }
  EXPECT_TRUE(notices[4].link);
  ASSERT_EQ(RC_OK, ELOGAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, &sink));
  EXPECT_EQ(5u, sink.Notices().size());
}

TEST_F(DxifEventLogTest, MalformedBatchesNeitherCrashNorLeak) {
  struct Case {
    const char* name;
    uint32_t action;
    uint32_t begin;         // ReadBegin's result
    bool firstBatchTexts;   // the first batch's items keep their texts
  } cases[] = {
      // The count says five, the array holds three and ends at a no-access page.
      {"count larger than the array", SIM_FAULT_MALFORMED, RC_UNEXPECTED_EXCEPTION, true},
      // The same array in the heap, with readable memory that is not the reply's after it.
      {"count larger than the array, in the heap", SIM_FAULT_MALFORMED_IN_HEAP, RC_UNEXPECTED_EXCEPTION, true},
      {"texts in unreadable memory", SIM_FAULT_UNREADABLE_POINTER, RC_OK, false},
      {"texts without terminator", SIM_FAULT_UNTERMINATED_TEXT, RC_OK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddFault(LibraryFault(SIM_LIB_DXIF, "DXIFAPI_SendMessage", kReadFirst, 0, c.action, 0, 2));
    PHONEAPI_HANDLE read = nullptr;
    EXPECT_EQ(c.begin, ELOGAPI_ReadBegin(handle_, 0, &read));
    EXPECT_EQ(c.begin == RC_OK ? handle_ : nullptr, read);
    // What was converted before the failure stays stored; the next batch is normal.
    uint32_t end = 0;
    std::vector<ReadItem> items = ReadRest(handle_, &end);
    EXPECT_EQ(RC_OK, ELOGAPI_ReadEnd(handle_));
    ASSERT_EQ((std::vector<uint32_t>{11, 12, 13, 14, 15}), IdsOf(items));
    EXPECT_EQ(c.firstBatchTexts, items[0].hasText1);
    EXPECT_EQ(c.firstBatchTexts, items[0].hasText2);
    EXPECT_EQ(L"Ole", items[3].text2);
    const SIM_COUNTERS counters = Counters();
    EXPECT_EQ(0u, counters.outstanding_payloads + counters.outstanding_strings + counters.outstanding_blocks);
    ASSERT_EQ(SIM_OK, Sim().fault_clear());
  }
}

// The texts of the stored items, and those of replies with texts the library cannot read,
// are released whatever way the read ends: by ReadEnd, or by closing the handle with the
// read still open. (Strings only: the spy sees system strings, not heap records.)
TEST_F(DxifEventLogTest, NoTextOutlivesTheReadOrTheHandle) {
  Close(handle_);
  ExpectNoTextOutlivesTheReadOrTheHandle(SIM_LIB_DXIF, kPhone);
}

}  // namespace
}  // namespace phonetest
