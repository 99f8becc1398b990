// The DXIF event-log converters on their own, fed replies the test builds: a read reply's
// entries into stored items, and the change message into a change notice. The end-to-end
// tests (dxif_event_log_test.cpp) drive the same through the simulated library.
#include "eventlog/dxif_log_replies.h"

#include "log_replies_test_support.h"

namespace phonetest {
namespace {

using namespace phoneapi;

DxifLogEntry Entry(uint32_t id, const wchar_t* text1) {
  DxifLogEntry entry = {};
  entry.entryId = id;
  entry.category = 2;
  entry.kind = 1;
  entry.value = 409;
  entry.data1 = 7;
  entry.text1 = text1;
  entry.year = 2026;
  entry.month = 12;
  entry.second = 59;
  return entry;
}

DxifLogReadMessage ReadReply(const DxifLogEntry* entries, uint32_t count) {
  DxifLogReadMessage reply = {};
  reply.entryCount = count;
  reply.entries = entries;
  return reply;
}

TEST(DxifLogReplies, EntriesBecomeItemsInReplyOrderWithCopiesOfTheirTexts) {
  HeapEntries<DxifLogEntry> entries(2);
  entries[0] = Entry(11, L"Pizza Roma");
  entries[1] = Entry(12, nullptr);
  StoredLogItems store;
  ASSERT_EQ(StoreEntries(ReadReply(entries.get(), 2), store), RC_OK);
  const std::vector<DeliveredItem> items = DeliveredItems(store);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].raw.entryId, 11u);
  EXPECT_EQ(items[0].raw.category, 2u);
  EXPECT_EQ(items[0].raw.value, 409u);
  EXPECT_EQ(items[0].raw.data1, 7u);
  EXPECT_EQ(items[0].raw.year, 2026);
  EXPECT_EQ(items[0].raw.second, 59);
  EXPECT_EQ(items[0].text1, L"Pizza Roma");
  EXPECT_EQ(items[0].raw.reserved1, 0xFFFFu);
  EXPECT_EQ(items[1].raw.entryId, 12u);
  EXPECT_EQ(items[1].text1, L"<null>");
}

// A count beyond the reply's heap block: the entries inside it are stored, then the read
// ends with the code of a malformed reply. A null array is no entries.
TEST(DxifLogReplies, ACountBeyondTheArrayKeepsTheEntriesInsideIt) {
  HeapEntries<DxifLogEntry> entries(2);
  entries[0] = Entry(21, nullptr);
  entries[1] = Entry(22, nullptr);
  StoredLogItems store;
  EXPECT_EQ(StoreEntries(ReadReply(entries.get(), 5), store), RC_UNEXPECTED_EXCEPTION);
  EXPECT_EQ(DeliveredItems(store).size(), 2u);

  StoredLogItems empty;
  EXPECT_EQ(StoreEntries(ReadReply(nullptr, 3), empty), RC_OK);
  EXPECT_FALSE(empty.HasItemAtReadPosition());
}

TEST(DxifLogReplies, TheChangeMessageBecomesANoticeAndZeroMeansNotAvailable) {
  DxifLogChangedMessage changed = {{16, kDxifElogChanged}, 117, 2};
  _ELOG_NOTIFY_DATA* notice = ConvertLogChange(&changed.header);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->kind, ELOG_NTF_CHANGE);
  EXPECT_EQ(notice->data->change, 2u);
  EXPECT_EQ(notice->data->entryId, 117u);
  ReleaseNotificationRecord(notice);

  DxifLogChangedMessage unknown = {{16, kDxifElogChanged}, 0, 0};
  notice = ConvertLogChange(&unknown.header);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->data->change, PHONEAPI_VALUE_NOT_AVAILABLE);
  EXPECT_EQ(notice->data->entryId, PHONEAPI_VALUE_NOT_AVAILABLE);
  ReleaseNotificationRecord(notice);

  DxifLogChangedMessage other = {{16, 0x4FF}, 117, 2};
  EXPECT_EQ(ConvertLogChange(&other.header), nullptr);
  EXPECT_EQ(ConvertLogChange(nullptr), nullptr);
}

}  // namespace
}  // namespace phonetest
