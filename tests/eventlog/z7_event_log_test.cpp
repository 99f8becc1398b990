// The event log of a Z7 phone as a client sees it: the walk over three folders, the items
// of an entry's sub-blocks, the newest-first order, the ends of a walk, change notices,
// malformed replies and two threads reading one handle, over the simulated phone.
#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "event_log_test.h"

namespace phonetest {
namespace {

constexpr uint32_t kFolderMessage = kKelElogFolder;
constexpr uint32_t kNA = PHONEAPI_VALUE_NOT_AVAILABLE;

// Folder 1 holds the entry with three time stamps and two values (A=111, then B=222) and
// an entry without time stamps; folder 2 an entry without identifier at position 17;
// folder 3 an entry with the same time stamp as folder 1's newest.
constexpr char kWorld[] =
    "[phone ELZ1]\n"
    "platform = 0x1000001\n"
    "connection = media=2 text1=\"Bluetooth\" value1=1\n"
    "kellog = folder=1 id=501 text1=\"+4930555111\" text2=\"Ida Marek\" time=2026-11-05T10:00:00 "
    "time=2026-11-04T09:00:00 time=2026-11-01T08:00:00 value=111 value=222\n"
    "kellog = folder=1 id=502 text1=\"+4930555112\" text2=\"No stamps\" value=5\n"
    "kellog = folder=2 pos=17 id=0 text1=\"+4930555113\" time=2026-11-04T12:00:00\n"
    "kellog = folder=3 id=503 text2=\"Only second\" time=2026-11-05T10:00:00\n"
    "kellog = folder=3 id=504 time=2026-11-02T00:00:00 value=9\n"
    "[phone ELZ0]\n"
    "platform = 0x1000001\n"
    "connection = media=2 text1=\"Bluetooth\" value1=1\n";

// What identifies an item in these tests.
using ItemKey = std::tuple<uint32_t, uint32_t, uint32_t, std::string, std::wstring, std::wstring>;

ItemKey KeyOf(const ReadItem& i) {
  return {i.raw.entryId, i.raw.kind, i.raw.value, TimeOf(i.raw), i.hasText1 ? i.text1 : L"<null>",
          i.hasText2 ? i.text2 : L"<null>"};
}

std::vector<ItemKey> KeysOf(const std::vector<ReadItem>& items) {
  std::vector<ItemKey> keys;
  for (const ReadItem& i : items) keys.push_back(KeyOf(i));
  return keys;
}

class Z7EventLogTest : public EventLogTest {
 protected:
  Z7EventLogTest() : EventLogTest({L"ELZ1", kWorld}) {}

  // The folder records of the sends of the journal, in order.
  static std::vector<std::vector<uint8_t>> FolderRequests() {
    std::vector<std::vector<uint8_t>> records;
    for (uint32_t index : KelSendsOf(kFolderMessage)) records.push_back(RecordOf(index));
    return records;
  }
};

TEST_F(Z7EventLogTest, ThreeFoldersMergeNewestFirstWithTheItemsOfEverySubBlock) {
  ReadResult r = ReadWholeLog(handle_);
  ASSERT_EQ(RC_OK, r.begin);
  EXPECT_EQ(RC_NO_MORE_ITEMS, r.end);
  const std::vector<ItemKey> expected = {
      // The entry's first time stamp takes the last value (B), the second A, the third none.
      {501, 2, 222, "2026-11-05T10:00:00", L"+4930555111", L"Ida Marek"},
      // Same time stamp, inserted later (folder 3 after folder 1): after it.
      {503, 1, kNA, "2026-11-05T10:00:00", L"<null>", L"Only second"},
      // Identifier 0: the position instead.
      {17, 3, kNA, "2026-11-04T12:00:00", L"+4930555113", L"<null>"},
      {501, 2, 111, "2026-11-04T09:00:00", L"+4930555111", L"Ida Marek"},
      {504, 1, 9, "2026-11-02T00:00:00", L"<null>", L"<null>"},
      {501, 2, kNA, "2026-11-01T08:00:00", L"+4930555111", L"Ida Marek"},
  };
  EXPECT_EQ(expected, KeysOf(r.items));
  for (const ReadItem& i : r.items) {
    EXPECT_EQ(80u, i.raw.size);
    EXPECT_EQ(1u, i.raw.category);
    EXPECT_EQ(~0ull, i.raw.data1);
    EXPECT_EQ(~0ull, i.raw.data2);
    EXPECT_EQ(0u, i.raw.extra);
    EXPECT_EQ(kNA, i.raw.reserved1);
    EXPECT_EQ(kNA, i.raw.reserved2);
  }
}

TEST_F(Z7EventLogTest, EachFolderIsWalkedFromItsBoundsWithOneRecordPerSeries) {
  PHONEAPI_HANDLE read = nullptr;
  ASSERT_EQ(RC_OK, ELOGAPI_ReadBegin(handle_, 0, &read));
  std::vector<std::vector<uint8_t>> requests = FolderRequests();
  // Per folder: first bound (position 0), last bound, first entry (0xFFFF), then one NEXT
  // per entry; folder 2's single entry is first and last, so its walk ends on the reply
  // after it; the others end on the phone's 0x33B past the end.
  struct Request {
    uint8_t operation, folder;
    uint16_t position;
    bool zeroed;  // the first request of a series: everything but the request fields zero
  } expected[] = {
      {2, 1, 0, true}, {3, 1, 1, false}, {2, 1, 0xFFFF, true}, {4, 1, 1, false}, {4, 1, 2, false},
      {2, 2, 0, true}, {3, 2, 17, false}, {2, 2, 0xFFFF, true}, {4, 2, 17, false},
      {2, 3, 0, true}, {3, 3, 1, false}, {2, 3, 0xFFFF, true}, {4, 3, 1, false}, {4, 3, 2, false},
  };
  ASSERT_EQ(std::size(expected), requests.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    const std::vector<uint8_t>& r = requests[i];
    ASSERT_EQ(32u, r.size()) << "request " << i;
    EXPECT_EQ(32, r[0] | r[1] << 8 | r[2] << 16 | r[3] << 24) << "request " << i;
    EXPECT_EQ(expected[i].operation, r[4]) << "request " << i;
    EXPECT_EQ(1, r[5]) << "request " << i;
    EXPECT_EQ(0, r[6]) << "request " << i;
    EXPECT_EQ(expected[i].folder, r[7]) << "request " << i;
    EXPECT_EQ(expected[i].position, r[8] | r[9] << 8) << "request " << i;
    if (expected[i].zeroed) EXPECT_EQ(std::vector<uint8_t>(22, 0), std::vector<uint8_t>(r.begin() + 10, r.end())) << i;
  }
  // Every reply that attached sub-blocks was released before ReadBegin returned.
  const SIM_COUNTERS counters = Counters();
  EXPECT_EQ(0u, counters.outstanding_blocks + counters.outstanding_strings);
  EXPECT_EQ(RC_OK, ELOGAPI_ReadEnd(handle_));
}

TEST_F(Z7EventLogTest, ReadNextNeverSendsAndRepeatsTheEndCode) {
  PHONEAPI_HANDLE read = nullptr;
  ASSERT_EQ(RC_OK, ELOGAPI_ReadBegin(handle_, 0, &read));
  const uint32_t sends = static_cast<uint32_t>(KelSendsOf(kFolderMessage).size());
  uint32_t end = 0;
  EXPECT_EQ(6u, ReadRest(handle_, &end).size());
  EXPECT_EQ(RC_NO_MORE_ITEMS, end);
  ELOG_ITEM item = {sizeof item};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RC_NO_MORE_ITEMS, ELOGAPI_ReadNext(handle_, 0, &item));
  EXPECT_EQ(nullptr, item.text1);
  EXPECT_EQ(sends, KelSendsOf(kFolderMessage).size()) << "ReadNext sent a message";
  EXPECT_EQ(RC_OK, ELOGAPI_ReadEnd(handle_));
  EXPECT_EQ(RC_NO_MORE_ITEMS, ELOGAPI_ReadNext(handle_, 0, &item)) << "nothing stored after ReadEnd";
}

TEST_F(Z7EventLogTest, OnlyAPhoneWhoseFoldersAllAnswer0x330HasNoLog) {
  struct Case {
    const char* name;
    const char* entries;  // kellog lines for ELZ0
    uint32_t begin;
    size_t items;
  } cases[] = {
      {"three empty folders", "", RC_LOG_NOT_AVAILABLE, 0},
      {"two empty folders and one read", "kellog = folder=2 id=9 time=2026-01-01T00:00:00\n", RC_OK, 1},
  };
  PHONEAPI_HANDLE phone = Open(L"ELZ0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SIM_OK, Sim().load_world_text((std::string("[phone ELZ0]\n") + c.entries).c_str()));
    ReadResult r = ReadWholeLog(phone);
    EXPECT_EQ(c.begin, r.begin);
    EXPECT_EQ(RC_NO_MORE_ITEMS, r.end);
    EXPECT_EQ(c.items, r.items.size());
  }
}

TEST_F(Z7EventLogTest, AFolderThatCannotBeReadLeavesTheOthers) {
  struct Case {
    const char* name;
    SIM_FAULT fault;
    size_t items;                 // of the six
    size_t folderOneRequests = 0;  // folder 1's requests, bounds included (0: not counted)
  } cases[] = {
      // Folder 1's last bound fails: the folder is skipped.
      {"bounds request fails", LibraryFault(SIM_LIB_KEL, "KelSendMessage", kFolderMessage, 1, SIM_FAULT_FAIL, 0x80110077, 0, 2), 3},
      // Folder 3's walk: its first entry request fails (bounds are the first two calls).
      {"all of folder 3 fails", LibraryFault(SIM_LIB_KEL, "KelSendMessage", kFolderMessage, 3, SIM_FAULT_FAIL, 0x330, 0, 0), 4},
      // The count says more sub-blocks than the array holds: folder 1's walk ends there.
      {"sub-block count larger than the array",
       LibraryFault(SIM_LIB_KEL, "KelSendMessage", kFolderMessage, 1, SIM_FAULT_MALFORMED, 0, 3, 0), 3},
      // The same array in the heap, with readable memory that is not the reply's after it.
      {"sub-block count larger than the array, in the heap",
       LibraryFault(SIM_LIB_KEL, "KelSendMessage", kFolderMessage, 1, SIM_FAULT_MALFORMED_IN_HEAP, 0, 3, 0), 3},
      // A sub-block count without an array: the folder's first entry ends its walk (two
      // bounds requests and that one), as a count the array cannot hold does.
      {"sub-blocks counted but missing",
       LibraryFault(SIM_LIB_KEL, "KelSendMessage", kFolderMessage, 1, SIM_FAULT_NULL_PAYLOAD, 0, 0, 0), 3, 3},
      {"sub-blocks missing everywhere",
       LibraryFault(SIM_LIB_KEL, "KelSendMessage", kFolderMessage, 0, SIM_FAULT_NULL_PAYLOAD, 0, 0, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddFault(c.fault);
    Sim().journal_clear();
    ReadResult r = ReadWholeLog(handle_);
    EXPECT_EQ(RC_OK, r.begin);
    EXPECT_EQ(RC_NO_MORE_ITEMS, r.end);
    EXPECT_EQ(c.items, r.items.size());
    if (c.folderOneRequests != 0) {
      size_t folderOne = 0;
      for (uint32_t index : KelSendsOf(kFolderMessage)) folderOne += RecordOf(index).at(7) == 1 ? 1 : 0;
      EXPECT_EQ(c.folderOneRequests, folderOne);
    }
    ASSERT_EQ(SIM_OK, Sim().fault_clear());
    const SIM_COUNTERS counters = Counters();
    EXPECT_EQ(0u, counters.outstanding_blocks + counters.outstanding_strings);
  }
}

TEST_F(Z7EventLogTest, UnreadableOrUnterminatedTextsGiveNullTexts) {
  for (uint32_t action : {SIM_FAULT_UNREADABLE_POINTER, SIM_FAULT_UNTERMINATED_TEXT}) {
    SCOPED_TRACE(action);
    AddFault(LibraryFault(SIM_LIB_KEL, "KelSendMessage", kFolderMessage, 0, action, 0, 0, 0));
    ReadResult r = ReadWholeLog(handle_);
    EXPECT_EQ(RC_OK, r.begin);
    ASSERT_EQ(6u, r.items.size());
    for (const ReadItem& i : r.items) {
      EXPECT_FALSE(i.hasText1);
      EXPECT_FALSE(i.hasText2);
    }
    EXPECT_EQ(222u, r.items[0].raw.value) << "the rest of the entry is read as usual";
    ASSERT_EQ(SIM_OK, Sim().fault_clear());
  }
}

TEST_F(Z7EventLogTest, AWalkThatComesBackToAReadPositionEnds) {
  // The first bound fails, so the walk never meets it, and the phone answers the entry
  // after the last with the first again: only the return to a read position ends it.
  ASSERT_EQ(SIM_OK, Sim().load_world_text("[phone ELZ0]\nkellog.wrap = 1\n"
                                          "kellog = folder=1 pos=5 id=1 time=2026-01-01T00:00:01\n"
                                          "kellog = folder=1 pos=6 id=2 time=2026-01-01T00:00:02\n"
                                          "kellog = folder=1 pos=7 id=3 time=2026-01-01T00:00:03\n"));
  PHONEAPI_HANDLE phone = Open(L"ELZ0");
  Sim().journal_clear();
  AddFault(LibraryFault(SIM_LIB_KEL, "KelSendMessage", kFolderMessage, 1, SIM_FAULT_FAIL, 0x80110077, 0, 1));
  ReadResult r = ReadWholeLog(phone);
  EXPECT_EQ(RC_OK, r.begin);
  std::vector<uint32_t> ids;
  for (const ReadItem& i : r.items) ids.push_back(i.raw.entryId);
  EXPECT_EQ((std::vector<uint32_t>{3, 2, 1}), ids) << "each entry once";
  std::vector<uint32_t> folder1;
  for (uint32_t index : KelSendsOf(kFolderMessage))
    if (RecordOf(index)[7] == 1) folder1.push_back(index);
  EXPECT_EQ(6u, folder1.size()) << "two bounds, then positions 5, 6, 7 and the wrap to 5";
}

// The order the one-by-one insertion gives: before the first stored item with an older
// time stamp, else at the end.
void InsertByWalk(std::vector<ItemKey>& stored, const ItemKey& item) {
  auto at = stored.begin();
  while (at != stored.end() && std::get<3>(*at) >= std::get<3>(item)) ++at;
  stored.insert(at, item);
}

TEST_F(Z7EventLogTest, TheOrderIsExactlyTheOneByOneInsertionOnRandomLogs) {
  std::mt19937 random(20261224);
  const char* stamps[] = {"2026-03-01T10:00:00", "2026-03-01T10:00:01", "2026-03-01T09:59:59",
                          "2025-12-31T23:59:59", "2026-03-02T00:00:00"};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::ostringstream world;
    world << "[phone ELR" << round << "]\nplatform = 0x1000001\nconnection = media=2 value1=1\n";
    // What the walk gives, entry by entry in folder and position order.
    struct Entry {
      uint32_t id;
      std::vector<std::string> times;
      std::vector<uint32_t> values;
    };
    std::vector<Entry> folders[4];
    uint32_t nextId = 1, nextValue = 1000;
    for (int folder = 1; folder <= 3; ++folder) {
      const int count = 20 + static_cast<int>(random() % 40);
      for (int e = 0; e < count; ++e) {
        Entry entry{nextId++, {}, {}};
        world << "kellog = folder=" << folder << " id=" << entry.id << " text1=\"n" << entry.id << "\"";
        for (int t = static_cast<int>(random() % 4); t > 0; --t) {
          entry.times.push_back(stamps[random() % std::size(stamps)]);
          world << " time=" << entry.times.back();
        }
        for (int v = static_cast<int>(random() % 4); v > 0; --v) {
          entry.values.push_back(nextValue++);
          world << " value=" << entry.values.back();
        }
        world << "\n";
        folders[folder].push_back(entry);
      }
    }
    ASSERT_EQ(SIM_OK, Sim().load_world_text(world.str().c_str())) << Sim().last_error();
    std::vector<ItemKey> walk;
    auto walkAll = [&] {
      for (int folder = 1; folder <= 3; ++folder) {
        const uint32_t kind = folder == 1 ? 2 : folder == 2 ? 3 : 1;
        for (const Entry& e : folders[folder]) {
          std::vector<uint32_t> stack = e.values;
          for (const std::string& t : e.times) {
            uint32_t value = kNA;
            if (!stack.empty()) {
              value = stack.back();
              stack.pop_back();
            }
            const std::wstring text = L"n" + std::to_wstring(e.id);
            InsertByWalk(walk, {e.id, kind, value, t, text, L"<null>"});
          }
        }
      }
    };
    walkAll();
    wchar_t serial[8];
    swprintf(serial, 8, L"ELR%d", round);
    PHONEAPI_HANDLE phone = Open(serial);
    ReadResult r = ReadWholeLog(phone);
    ASSERT_EQ(RC_OK, r.begin);
    EXPECT_EQ(walk, KeysOf(r.items));

    // A second ReadBegin without ReadEnd: the stored items take part in the order.
    PHONEAPI_HANDLE read = nullptr;
    ASSERT_EQ(RC_OK, ELOGAPI_ReadBegin(phone, 0, &read));
    ASSERT_EQ(RC_OK, ELOGAPI_ReadBegin(phone, 0, &read));
    walkAll();
    uint32_t end = 0;
    EXPECT_EQ(walk, KeysOf(ReadRest(phone, &end)));
    EXPECT_EQ(RC_OK, ELOGAPI_ReadEnd(phone));
    Close(phone);
  }
}

TEST_F(Z7EventLogTest, ChangeMessagesAndLinkNoticesReachTheClient) {
  RecordingLogSink sink;
  ASSERT_EQ(RC_OK, ELOGAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &sink));
  struct Case {
    uint32_t entryId, change, position;
    bool queued;
    uint32_t expectedChange, expectedEntry;
  } cases[] = {
      {0, 3, 17, true, 2, 17},   // change byte 3 is change 2; identifier 0: the position
      {99, 1, 4, true, 1, 99},
      {99, 2, 4, false, 0, 0},   // other change bytes are ignored
      {98, 0, 4, false, 0, 0},
  };
  for (const Case& c : cases) ASSERT_EQ(SIM_OK, Sim().event_log_change("ELZ1", c.entryId, c.change, c.position));
  ASSERT_EQ(SIM_OK, Sim().event_link_notice("ELZ1"));
  std::vector<RecordingLogSink::Notice> notices = sink.WaitFor(3);
  ASSERT_EQ(SIM_OK, Sim().wait_idle(kBoundedWait));
  ASSERT_EQ(3u, notices.size());
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_FALSE(notices[i].link);
    EXPECT_EQ(12u, notices[i].change.size);
    EXPECT_EQ(cases[i].expectedChange, notices[i].change.change) << i;
    EXPECT_EQ(cases[i].expectedEntry, notices[i].change.entryId) << i;
  }
  EXPECT_TRUE(notices[2].link);
  ASSERT_EQ(RC_OK, ELOGAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, &sink));
  EXPECT_EQ(3u, sink.Notices().size());
}

TEST_F(Z7EventLogTest, CloseUnsubscribesBeforeItUnregisters) {
  Close(handle_);
  std::vector<uint32_t> unsubscribe, unregister;
  for (uint32_t index : CallsOf("KelRegisterNotification")) {
    SIM_JOURNAL_ENTRY e = Journal(index);
    if (e.args[1] == 0x20 && e.args[2] == 0x31E) unsubscribe.push_back(index);
  }
  for (uint32_t index : CallsOf("KelRegisterNotificationIF"))
    if (Journal(index).args[1] == 0x20) unregister.push_back(index);
  ASSERT_EQ(1u, unsubscribe.size());
  ASSERT_EQ(1u, unregister.size());
  EXPECT_LT(unsubscribe[0], unregister[0]);
  ASSERT_EQ(1u, CallsOf("KelCloseConnection").size());
  EXPECT_LT(unregister[0], CallsOf("KelCloseConnection")[0]);
}

TEST_F(Z7EventLogTest, TwoThreadsReadingOneHandleCorruptNothing) {
  ReadResult reference = ReadWholeLog(handle_);
  const std::vector<ItemKey> keys = KeysOf(reference.items);
  const std::set<ItemKey> known(keys.begin(), keys.end());
  std::atomic<int> unknownItems{0}, unexpectedResults{0};
  auto reader = [&] {
    for (int round = 0; round < 25; ++round) {
      PHONEAPI_HANDLE read = nullptr;
      if (ELOGAPI_ReadBegin(handle_, 0, &read) != RC_OK) ++unexpectedResults;
      for (int i = 0; i < 40; ++i) {
        ELOG_ITEM item = {sizeof item};
        const uint32_t rc = ELOGAPI_ReadNext(handle_, 0, &item);
        if (rc == RC_NO_MORE_ITEMS) break;
        if (rc != RC_OK) {
          ++unexpectedResults;
          break;
        }
        if (!known.count(KeyOf(TakeItem(item)))) ++unknownItems;
      }
      if (ELOGAPI_ReadEnd(handle_) != RC_OK) ++unexpectedResults;
    }
  };
  std::thread a(reader), b(reader);
  a.join();
  b.join();
  EXPECT_EQ(0, unknownItems.load());
  EXPECT_EQ(0, unexpectedResults.load());
  EXPECT_EQ(keys, KeysOf(ReadWholeLog(handle_).items)) << "the handle reads as before";
}

// The texts of the stored items, and those of replies with texts the library cannot read,
// are released whatever way the read ends: by ReadEnd, or by closing the handle with the
// read still open. (Strings only: the spy sees system strings, not heap records.)
TEST_F(Z7EventLogTest, NoTextOutlivesTheReadOrTheHandle) {
  Close(handle_);
  ExpectNoTextOutlivesTheReadOrTheHandle(SIM_LIB_KEL, L"ELZ1");
}

}  // namespace
}  // namespace phonetest
