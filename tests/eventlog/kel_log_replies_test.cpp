// The Z7 event-log converters on their own, fed folder replies the test builds: one entry's
// sub-blocks into items (the value stack, the texts, the time stamps), what a malformed
// sub-block array costs, and the change message into a change notice. The end-to-end tests
// (z7_event_log_test.cpp) drive the same through the simulated library.
#include "eventlog/kel_log_replies.h"

#include "log_replies_test_support.h"

namespace phonetest {
namespace {

using namespace phoneapi;

KelSubBlock Text(uint8_t type, const wchar_t* text) {
  KelSubBlock block = {};
  block.type = type;
  block.data.text = text;
  return block;
}
KelSubBlock Time(uint8_t day) {
  KelSubBlock block = {};
  block.type = kSubBlockTime;
  block.data.time = KelTimeStamp{2026, 5, day, 8, 0, 0};
  return block;
}
KelSubBlock Value(uint32_t value) {
  KelSubBlock block = {};
  block.type = kSubBlockValue;
  block.data.value = value;
  return block;
}

KelFolderMessage FolderReply(const KelSubBlock* blocks, uint8_t count, uint16_t position, uint32_t entryId) {
  KelFolderMessage reply = {};
  reply.position = position;
  reply.entryId = entryId;
  reply.subBlockCount = count;
  reply.subBlocks = blocks;
  return reply;
}

// Values are a stack: the last value goes with the first time stamp, and a time stamp
// beyond the values has none. The last text of each type counts; an entry without an
// identifier is known by its position. Items are kept newest first.
TEST(KelLogReplies, AnEntryMakesOneItemPerTimeStampWithTheValuesLastInFirstOut) {
  HeapEntries<KelSubBlock> blocks(7);
  blocks[0] = Text(kSubBlockText1, L"first name");
  blocks[1] = Time(1);
  blocks[2] = Value(100);
  blocks[3] = Time(3);
  blocks[4] = Value(200);
  blocks[5] = Time(2);
  blocks[6] = Text(kSubBlockText1, L"last name");
  StoredLogItems store;
  ASSERT_EQ(StoreFolderEntry(FolderReply(blocks.get(), 7, 0x31, 0), 2, store), RC_OK);
  store.SettleTimeOrder();
  const std::vector<DeliveredItem> items = DeliveredItems(store);
  ASSERT_EQ(items.size(), 3u);
  // Newest first: day 3 (the second stamp), day 2 (the third), day 1 (the first).
  EXPECT_EQ(items[0].raw.day, 3);
  EXPECT_EQ(items[0].raw.value, 100u);
  EXPECT_EQ(items[1].raw.day, 2);
  EXPECT_EQ(items[1].raw.value, PHONEAPI_VALUE_NOT_AVAILABLE);
  EXPECT_EQ(items[2].raw.day, 1);
  EXPECT_EQ(items[2].raw.value, 200u);
  for (const DeliveredItem& item : items) {
    EXPECT_EQ(item.raw.entryId, 0x31u);
    EXPECT_EQ(item.raw.kind, 3u) << "folder 2 holds received calls";
    EXPECT_EQ(item.raw.category, 1u);
    EXPECT_EQ(item.text1, L"last name");
    EXPECT_EQ(item.text2, L"<null>");
    EXPECT_EQ(item.raw.data1, PHONEAPI_VALUE64_NOT_AVAILABLE);
  }
}

TEST(KelLogReplies, ASubBlockArrayThatEndsBeforeItsCountMakesNoItem) {
  HeapEntries<KelSubBlock> blocks(1);
  blocks[0] = Time(1);
  StoredLogItems store;
  EXPECT_EQ(StoreFolderEntry(FolderReply(blocks.get(), 3, 0, 9), 1, store), RC_UNEXPECTED_EXCEPTION);
  store.SettleTimeOrder();
  EXPECT_FALSE(store.HasItemAtReadPosition());
  EXPECT_EQ(StoreFolderEntry(FolderReply(nullptr, 3, 0, 9), 1, store), RC_UNEXPECTED_EXCEPTION);
}

TEST(KelLogReplies, FoldersGiveTheirKinds) {
  const uint32_t kinds[] = {0, 2, 3, 1, 0};
  for (uint8_t folder = 0; folder <= 4; ++folder) EXPECT_EQ(KindOfFolder(folder), kinds[folder]) << int(folder);
}

TEST(KelLogReplies, ChangeBytesOneAndThreeBecomeNoticesAndOthersAreIgnored) {
  const struct {
    uint8_t change;
    uint32_t entryId;
    bool delivered;
    uint32_t code, id;
  } cases[] = {{1, 1009, true, 1, 1009}, {3, 0, true, 2, 0x12}, {2, 1009, false, 0, 0}};
  for (const auto& c : cases) {
    KelLogChangedMessage message = {};
    message.entryId = c.entryId;
    message.position = 0x12;
    message.change = c.change;
    _ELOG_NOTIFY_DATA* notice = ConvertLogChange(kKelElogChanged, &message);
    ASSERT_EQ(notice != nullptr, c.delivered) << int(c.change);
    if (notice == nullptr) continue;
    EXPECT_EQ(notice->data->change, c.code);
    EXPECT_EQ(notice->data->entryId, c.id);
    ReleaseNotificationRecord(notice);
  }
  KelLogChangedMessage message = {};
  message.change = 1;
  EXPECT_EQ(ConvertLogChange(0x10C, &message), nullptr);
}

}  // namespace
}  // namespace phonetest
