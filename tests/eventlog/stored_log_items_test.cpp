// The time order of the items a Z7 read stores: the same as inserting each item, in turn,
// before the first stored item with an older time stamp. Checked against that one-by-one
// insertion itself on random logs with many equal time stamps, and on the edges of the
// time key's fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "eventlog/stored_log_items.h"

namespace phoneapi {
namespace {

struct Stamp {
  uint16_t year;
  uint8_t month, day, hour, minute, second;
};

OwnedLogItem ItemAt(const Stamp& s, uint32_t id) {
  OwnedLogItem item = NewLogItem();
  item->entryId = id;
  item->year = s.year;
  item->month = s.month;
  item->day = s.day;
  item->hour = s.hour;
  item->minute = s.minute;
  item->second = s.second;
  return item;
}

bool Older(const Stamp& a, const Stamp& b) {
  auto key = [](const Stamp& s) {
    return static_cast<uint64_t>(s.year) << 40 | static_cast<uint64_t>(s.month) << 32 |
           static_cast<uint64_t>(s.day) << 24 | static_cast<uint64_t>(s.hour) << 16 |
           static_cast<uint64_t>(s.minute) << 8 | s.second;
  };
  return key(a) < key(b);
}

// The order that inserting one by one gives: before the first stored item that is older.
std::vector<uint32_t> InsertedOneByOne(const std::vector<Stamp>& stored, const std::vector<Stamp>& added) {
  std::vector<std::pair<Stamp, uint32_t>> order;
  for (uint32_t i = 0; i < stored.size(); ++i) order.push_back({stored[i], i});
  for (uint32_t i = 0; i < added.size(); ++i) {
    auto at = order.begin();
    while (at != order.end() && !Older(at->first, added[i])) ++at;
    order.insert(at, {added[i], static_cast<uint32_t>(stored.size() + i)});
  }
  std::vector<uint32_t> ids;
  for (const auto& entry : order) ids.push_back(entry.second);
  return ids;
}

// What the store delivers, by entry identifier.
std::vector<uint32_t> Delivered(StoredLogItems& store) {
  std::vector<uint32_t> ids;
  store.ResetReadPosition();
  while (store.HasItemAtReadPosition()) {
    ELOG_ITEM item = {};
    EXPECT_EQ(store.CopyOut(&item), 0u);
    ids.push_back(item.entryId);
  }
  return ids;
}

// Both ways of settling: by sorted keys, and in place (the way without memory for the keys).
enum class Settle { ByKeys, InPlace };
void SettleAs(StoredLogItems& store, Settle how) {
  if (how == Settle::ByKeys) store.SettleTimeOrder();
  else store.SettleTimeOrderInPlace();
}

TEST(StoredLogItems, TimeOrderIsThatOfInsertingEachItemInTurn) {
  for (Settle how : {Settle::ByKeys, Settle::InPlace}) {
  std::mt19937 random(20261224);  // fixed: the same logs every run
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(testing::Message() << (how == Settle::ByKeys ? "by keys" : "in place") << ", round " << round);
    // Few distinct values per field, so that equal stamps and shared bytes are common.
    auto stamp = [&] {
      return Stamp{static_cast<uint16_t>(2025 + random() % 2), static_cast<uint8_t>(1 + random() % 2),
                   static_cast<uint8_t>(1 + random() % 3), static_cast<uint8_t>(random() % 2),
                   static_cast<uint8_t>(random() % 60), static_cast<uint8_t>(random() % 2)};
    };
    std::vector<Stamp> stored(round % 3 == 0 ? 0 : random() % 20), added(random() % 300);
    for (Stamp& s : stored) s = stamp();
    for (Stamp& s : added) s = stamp();
    StoredLogItems store;
    // Items stored before (an earlier fetch's): already in time order among themselves.
    std::vector<Stamp> storedInOrder;
    for (uint32_t id : InsertedOneByOne({}, stored)) storedInOrder.push_back(stored[id]);
    for (uint32_t i = 0; i < storedInOrder.size(); ++i) store.Append(ItemAt(storedInOrder[i], i));
    for (uint32_t i = 0; i < added.size(); ++i) {
      store.InsertByTime(ItemAt(added[i], static_cast<uint32_t>(storedInOrder.size() + i)));
    }
    SettleAs(store, how);
    EXPECT_EQ(Delivered(store), InsertedOneByOne(storedInOrder, added));
    store.Release();
  }
  }
}

TEST(StoredLogItems, EveryFieldOfTheStampOrdersAtItsFullRange) {
  const Stamp stamps[] = {{0, 0, 0, 0, 0, 0},          {0xFFFF, 0, 0, 0, 0, 0},  {0, 0xFF, 0, 0, 0, 0},
                          {0, 0, 0xFF, 0, 0, 0},       {0, 0, 0, 0xFF, 0, 0},    {0, 0, 0, 0, 0xFF, 0},
                          {0, 0, 0, 0, 0, 0xFF},       {0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x100, 0, 0, 0, 0, 0},
                          {0, 0, 0, 0, 0, 0}};
  std::vector<Stamp> added(std::begin(stamps), std::end(stamps));
  for (Settle how : {Settle::ByKeys, Settle::InPlace}) {
    StoredLogItems store;
    for (uint32_t i = 0; i < added.size(); ++i) store.InsertByTime(ItemAt(added[i], i));
    SettleAs(store, how);
    EXPECT_EQ(Delivered(store), InsertedOneByOne({}, added));
    store.Release();
  }
}

// Items given to InsertByTime are not delivered before they are settled, and an item
// appended after them comes after them in the order they settle into.
TEST(StoredLogItems, UnsettledItemsWaitAndAnAppendSettlesThem) {
  StoredLogItems store;
  store.InsertByTime(ItemAt({2025, 1, 1, 0, 0, 0}, 1));
  store.InsertByTime(ItemAt({2026, 1, 1, 0, 0, 0}, 2));
  EXPECT_FALSE(store.HasItemAtReadPosition());
  store.Append(ItemAt({2024, 1, 1, 0, 0, 0}, 3));
  EXPECT_EQ((std::vector<uint32_t>{2, 1, 3}), Delivered(store));
  store.Release();
}

}  // namespace
}  // namespace phoneapi
