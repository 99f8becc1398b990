// The queue of the notification channel on its own, drained on the test's thread (no
// worker): push order, the walk of each record over the registry, and who releases what.
#include <memory>
#include <utility>
#include <vector>

#include "notify/record_queue.h"
#include "notify_test_support.h"
#include "page_edge.h"

namespace notify_test {
namespace {

using phoneapi::InterfaceRegistry;
using phoneapi::RecordQueue;

void DeliverOne(void* sink, const TestRecord& r) { static_cast<ITestNotify*>(sink)->OnRecord(r.producer, r.sequence); }

class RecordQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { releasedRecords = 0; }

  std::shared_ptr<InterfaceRegistry> registry = std::make_shared<InterfaceRegistry>();
  RecordQueue<TestRecord> queue{registry, &DeliverOne};
};

TEST_F(RecordQueueTest, AppendSaysWhenTheQueueTurnsNonEmptyAndTheDrainDeliversInPushOrder) {
  ScriptedSink sink;
  std::vector<uint32_t> seen;
  sink.react = [&](uint32_t, uint32_t sequence) { seen.push_back(sequence); };
  registry->Register(AsInterface(sink));
  EXPECT_TRUE(queue.Append(new TestRecord{0, 0}));
  EXPECT_FALSE(queue.Append(new TestRecord{0, 1})) << "a queue that held records has a wake-up pending";
  EXPECT_FALSE(queue.Append(new TestRecord{0, 2}));
  EXPECT_EQ(queue.Size(), 3u);
  queue.OnWorkEvent();
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_EQ(releasedRecords, 3);
  EXPECT_TRUE(queue.Append(new TestRecord{0, 3})) << "empty again";
}

// Each record goes to every interface in ascending address order, then is released; an
// interface that registers another during the delivery is heard only from the next
// record on; one that throws or faults does not keep the next from its call.
TEST_F(RecordQueueTest, ARecordReachesEveryInterfaceInAddressOrderThenIsReleased) {
  ScriptedSink sinks[3];  // in address order
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) sinks[i].react = [&order, i](uint32_t, uint32_t) { order.push_back(i); };
  sinks[0].react = [&](uint32_t, uint32_t sequence) {
    order.push_back(0);
    if (sequence == 0) registry->Register(AsInterface(sinks[1]));
    if (sequence == 1) throw 7;
  };
  registry->Register(AsInterface(sinks[2]));
  registry->Register(AsInterface(sinks[0]));
  EXPECT_EQ(queue.DeliverAndRelease(new TestRecord{0, 0}), RC_OK);
  EXPECT_EQ(order, (std::vector<int>{0, 2})) << "1 was registered during the delivery";
  order.clear();
  EXPECT_EQ(queue.DeliverAndRelease(new TestRecord{0, 1}), RC_OK);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2})) << "the throwing interface kept the others from their calls";
  EXPECT_EQ(releasedRecords, 2);
  EXPECT_EQ(queue.DeliverAndRelease(nullptr), RC_INVALID_POINTER);
  EXPECT_EQ(releasedRecords, 2) << "a null record is neither delivered nor released";
}

// The drain moves from one record to the next in one step of the registry: an interface
// registered during a record's last call hears from the next record on, one unregistered
// during it from none after it, and every record is released.
TEST_F(RecordQueueTest, TheDrainSeesRegistrationsMadeDuringARecordFromTheNextRecordOn) {
  ScriptedSink sinks[2];  // in address order
  std::vector<std::pair<int, uint32_t>> heard;
  sinks[0].react = [&](uint32_t, uint32_t sequence) {
    heard.push_back({0, sequence});
    if (sequence == 0) registry->Register(AsInterface(sinks[1]));
    if (sequence == 2) registry->Unregister(AsInterface(sinks[1]), 0);
  };
  sinks[1].react = [&](uint32_t, uint32_t sequence) { heard.push_back({1, sequence}); };
  registry->Register(AsInterface(sinks[0]));
  for (uint32_t s = 0; s < 4; ++s) queue.Append(new TestRecord{0, s});
  queue.OnWorkEvent();
  const std::vector<std::pair<int, uint32_t>> expected = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {0, 3}};
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(releasedRecords, 4);
  EXPECT_EQ(queue.Size(), 0u);
}

// An interface that became unreadable while registered is skipped, every record on, and
// stays registered; the readable ones around it hear every record, and each is released.
TEST_F(RecordQueueTest, AnUnreadableInterfaceIsSkippedAndTheOthersHearEveryRecord) {
  phonetest::PageEdge edge;
  ASSERT_TRUE(edge);
  void* unreadable = const_cast<void*>(edge.Unreadable());
  ScriptedSink sinks[2];
  registry->Register(AsInterface(sinks[0]));
  registry->Register(unreadable);
  registry->Register(AsInterface(sinks[1]));
  for (uint32_t s = 0; s < 3; ++s) queue.Append(new TestRecord{0, s});
  queue.OnWorkEvent();
  EXPECT_EQ(sinks[0].calls, 3);
  EXPECT_EQ(sinks[1].calls, 3);
  EXPECT_EQ(releasedRecords, 3);
  EXPECT_TRUE(registry->Contains(unreadable));
}

TEST_F(RecordQueueTest, RecordsNotDeliveredAreReleasedWithTheQueue) {
  ScriptedSink sink;
  registry->Register(AsInterface(sink));
  {
    RecordQueue<TestRecord> other(registry, &DeliverOne);
    other.Append(new TestRecord{0, 0});
    other.Append(new TestRecord{0, 1});
    queue.Append(new TestRecord{0, 2});
    queue.ReleaseAll();
    EXPECT_EQ(releasedRecords, 1);
    EXPECT_EQ(queue.Size(), 0u);
  }
  EXPECT_EQ(releasedRecords, 3);
  EXPECT_EQ(sink.calls, 0) << "nothing released undelivered reached an interface";
}

}  // namespace
}  // namespace notify_test
