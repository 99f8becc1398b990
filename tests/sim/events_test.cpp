// Events reach registered interfaces on the simulator's delivery thread, only while
// registered (DXIF) or registered and subscribed (Kel).
#include <cstring>
#include <mutex>

#include "sim_test_support.h"

namespace simtest {
namespace {

// Records what arrives: identifier, a copy of the first bytes, the thread.
struct Arrival {
  // True for a LinkNotice, in which case identifier is 0 and bytes and numbers are empty.
  bool notice;
  uint32_t identifier;
  std::vector<uint8_t> bytes;
  // Numbers are copied as strings, since bytes holds only the pointers of the message. Nothing in
  // an Arrival refers to the message, so it can be read after the callback has returned.
  std::vector<std::wstring> numbers;
  DWORD thread;
};

// Filled by callbacks on the delivery thread and emptied by the test thread, hence the lock around
// both.
class Recorder {
 public:
  void Add(Arrival a) {
    std::lock_guard<std::mutex> g(mutex_);
    arrivals_.push_back(std::move(a));
  }
  std::vector<Arrival> Take() {
    std::lock_guard<std::mutex> g(mutex_);
    // Moving the vector out leaves the member empty, so each Take returns what arrived since the
    // one before. The result is built before the lock is released.
    return std::move(arrivals_);
  }

 private:
  std::mutex mutex_;
  std::vector<Arrival> arrivals_;
};

class DxifSink : public IDXIFAPINotification {
 public:
  uint32_t MessageArrived(void* message) override {
    auto* h = static_cast<DxifHeader*>(message);
    Arrival a{false, h->identifier, {}, {}, GetCurrentThreadId()};
    // The header states the size of the record, so the whole message is copied and can be compared
    // byte by byte with the journal.
    a.bytes.assign(static_cast<uint8_t*>(message), static_cast<uint8_t*>(message) + h->size);
    // These two messages carry an array of numbers behind a pointer, which has to be followed
    // while the callback is still running.
    if (h->identifier == 0x4FF || h->identifier == 0x4FA) {
      auto* m = static_cast<DxifCallInfoMessage*>(message);
      for (int i = 0; i < m->numberCount; ++i) a.numbers.push_back(m->numbers[i].number);
    }
    recorder.Add(std::move(a));
    return 0;
  }
  uint32_t LinkNotice() override {
    recorder.Add({true, 0, {}, {}, GetCurrentThreadId()});
    return 0;
  }
  Recorder recorder;
};

// Works like DxifSink, except that the identifier arrives as an argument and the number of bytes
// to copy is fixed.
class KelSink : public IKelNotify {
 public:
  uint32_t LinkNotice() override {
    recorder.Add({true, 0, {}, {}, GetCurrentThreadId()});
    return 0;
  }
  uint32_t MessageArrived(uint32_t identifier, void* message) override {
    Arrival a{false, identifier, {}, {}, GetCurrentThreadId()};
    // Takes the first 16 bytes whatever the message is. For a call indication the type of each
    // block is appended after them, so the tests read the block types from index 16 on.
    a.bytes.assign(static_cast<uint8_t*>(message), static_cast<uint8_t*>(message) + 16);
    if (identifier == 0x10C) {
      auto* m = static_cast<KelCallIndication*>(message);
      for (int i = 0; i < m->blockCount; ++i) {
        a.bytes.push_back(static_cast<uint8_t>(m->blocks[i].type));
        // The data of a block depends on its type, so the cast to a number block is made for type
        // 1 alone.
        if (m->blocks[i].type == 1) a.numbers.push_back(static_cast<KelNumberBlockData*>(m->blocks[i].data)->number);
      }
    }
    recorder.Add(std::move(a));
    return 0;
  }
  Recorder recorder;
};

using EventsTest = SimTest;

TEST_F(EventsTest, DxifEventsArriveOnTheDeliveryThreadWhileRegistered) {
  void* link = OpenDxif();
  DxifSink sink;
  ASSERT_EQ(svc.dxifRegister(link, 0x10, &sink), SIM_OK);
  uint32_t id = 0;
  ASSERT_EQ(sim.event_incoming_call(kDxifSerial, "+4917012", 0, &id), SIM_OK);
  ASSERT_EQ(sim.event_call_state(kDxifSerial, id, 3, 2, 0x21), SIM_OK);
  ASSERT_EQ(sim.event_dxif_call_message(kDxifSerial, 0x4FE, 0x13, 0x05, 0x102), SIM_OK);
  ASSERT_EQ(sim.event_link_notice(kDxifSerial), SIM_OK);
  ASSERT_EQ(sim.event_log_change(kDxifSerial, 77, 5, 0), SIM_OK);
  // The event calls return before delivery is certain. Waiting for idle makes all five arrivals
  // visible to Take, in the order they were raised.
  ASSERT_EQ(sim.wait_idle(5000), SIM_OK);

  std::vector<Arrival> got = sink.recorder.Take();
  ASSERT_EQ(got.size(), 5u);
  SIM_COUNTERS c = Counters();
  for (const Arrival& a : got) {
    // Checks against both sides: not the test's own thread, and the same thread the simulator
    // reports as its delivery thread.
    EXPECT_NE(a.thread, GetCurrentThreadId());
    EXPECT_EQ(a.thread, c.delivery_thread_id);
  }
  EXPECT_EQ(c.deliveries_on_foreign_thread, 0u);
  EXPECT_EQ(got[0].identifier, 0x4FFu);
  EXPECT_EQ(got[0].bytes[12], id);       // call identifier
  EXPECT_EQ(got[0].bytes[15], 2);        // ringing
  EXPECT_EQ(got[0].bytes[16], 1);        // one number
  EXPECT_EQ(got[0].numbers, std::vector<std::wstring>{L"+4917012"});
  EXPECT_EQ(got[1].identifier, 0x4FAu);
  EXPECT_EQ(got[1].bytes[14], 2);        // detail
  EXPECT_EQ(got[1].bytes[15], 3);        // state
  EXPECT_EQ(got[1].bytes[32], 0x21);     // cause
  EXPECT_EQ(got[2].identifier, 0x4FEu);
  // The whole message in little-endian order: size 12, identifier 0x4FE as FE 04, then the
  // arguments 0x13 and 0x05, and 0x102 as 02 01.
  EXPECT_EQ(got[2].bytes, (std::vector<uint8_t>{12, 0, 0, 0, 0xFE, 4, 0, 0, 0x13, 0x05, 0x02, 0x01}));
  EXPECT_TRUE(got[3].notice);
  EXPECT_EQ(got[4].identifier, 0x10FFu);
  // 77 and 5 are the first two values passed to event_log_change.
  EXPECT_EQ(got[4].bytes[8], 77);
  EXPECT_EQ(got[4].bytes[12], 5);

  // The journal records each delivery with its thread and the bytes delivered.
  SIM_JOURNAL_ENTRY last = Journal(-1);
  EXPECT_EQ(last.kind, SIM_JOURNAL_DELIVERY);
  EXPECT_STREQ(last.entry, "IDXIFAPINotification::MessageArrived");
  EXPECT_EQ(last.thread_id, c.delivery_thread_id);
  // The log change was the last delivery, so the newest journal entry must match the last arrival
  // in full.
  EXPECT_EQ(RecordOf(-1), got[4].bytes);

  // Unregistered: nothing more arrives.
  ASSERT_EQ(svc.dxifRegister(link, 0x20, &sink), SIM_OK);
  ASSERT_EQ(sim.event_link_notice(kDxifSerial), SIM_OK);
  ASSERT_EQ(sim.wait_idle(5000), SIM_OK);
  // The earlier Take emptied the recorder, so anything found here would have arrived after
  // unregistering.
  EXPECT_TRUE(sink.recorder.Take().empty());
  CloseDxif(link);
  ExpectCleanEnd();
}

TEST_F(EventsTest, KelMessagesArriveOnlyWhileSubscribedAndNoticesWhileRegistered) {
  void* conn = OpenKel();
  KelSink sink;
  ASSERT_EQ(svc.kelRegisterIF(conn, 0x10, &sink), SIM_OK);
  uint32_t id = 0;
  // The message is not delivered, but the call exists on the phone, and its id is used for the
  // state change further down.
  ASSERT_EQ(sim.event_incoming_call(kZ7Serial, "+358401", 0, &id), SIM_OK);  // not subscribed yet
  ASSERT_EQ(sim.event_link_notice(kZ7Serial), SIM_OK);
  ASSERT_EQ(sim.wait_idle(5000), SIM_OK);
  std::vector<Arrival> got = sink.recorder.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].notice);

  // Subscriptions are per message identifier and come on top of the registration. Both are needed
  // before 0x10C or 0x31E arrives.
  ASSERT_EQ(svc.kelSubscribe(conn, 0x10, 0x10C), SIM_OK);
  ASSERT_EQ(svc.kelSubscribe(conn, 0x10, 0x31E), SIM_OK);
  EXPECT_EQ(Counters().kel_subscriptions, 2u);
  ASSERT_EQ(sim.event_call_state(kZ7Serial, id, 3, 0, 0x113), SIM_OK);
  ASSERT_EQ(sim.event_incoming_call(kZ7Serial, "+358402", 0, nullptr), SIM_OK);
  ASSERT_EQ(sim.event_log_change(kZ7Serial, 0, 3, 17), SIM_OK);
  ASSERT_EQ(sim.wait_idle(5000), SIM_OK);
  got = sink.recorder.Take();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].identifier, 0x10Cu);
  EXPECT_EQ(got[0].bytes[4], id);
  EXPECT_EQ(got[0].bytes[5], 3);  // call, number, cause blocks
  // The state change carries blocks of types 7, 3 and 8. The incoming call below has types 7 and
  // 1, and type 1 is where its number comes from.
  EXPECT_EQ(std::vector<uint8_t>(got[0].bytes.begin() + 16, got[0].bytes.end()), (std::vector<uint8_t>{7, 3, 8}));
  EXPECT_EQ(std::vector<uint8_t>(got[1].bytes.begin() + 16, got[1].bytes.end()), (std::vector<uint8_t>{7, 1}));
  EXPECT_EQ(got[1].numbers, std::vector<std::wstring>{L"+358402"});
  EXPECT_EQ(got[2].identifier, 0x31Eu);
  // The values 17 and 3 passed to event_log_change arrive at offsets 12 and 14.
  EXPECT_EQ(got[2].bytes[12], 17);
  EXPECT_EQ(got[2].bytes[14], 3);

  // Ends the subscription to 0x10C alone; 0x31E stays subscribed until it is cancelled separately
  // below.
  ASSERT_EQ(svc.kelSubscribe(conn, 0x20, 0x10C), SIM_OK);
  ASSERT_EQ(sim.event_incoming_call(kZ7Serial, "+358403", 0, nullptr), SIM_OK);
  ASSERT_EQ(sim.wait_idle(5000), SIM_OK);
  EXPECT_TRUE(sink.recorder.Take().empty());
  EXPECT_EQ(svc.kelSubscribe(conn, 0x20, 0x10C), SIM_E_BAD_ARGUMENT);  // not subscribed

  // The remaining subscription and the registration are taken back before the connection closes
  // and before sink is destroyed.
  ASSERT_EQ(svc.kelSubscribe(conn, 0x20, 0x31E), SIM_OK);
  ASSERT_EQ(svc.kelRegisterIF(conn, 0x20, &sink), SIM_OK);
  CloseKel(conn);
  EXPECT_EQ(sim.wait_idle(5000), SIM_OK);
  EXPECT_EQ(sim.outstanding(), 0u);
}

// A sink that blocks in its first callback until released, to show that unregistering
// waits for a delivery in progress.
class BlockingSink : public IDXIFAPINotification {
 public:
  uint32_t MessageArrived(void*) override { return 0; }
  uint32_t LinkNotice() override {
    // Tells the test that the callback is running. The wait after it is limited to 5 seconds, so a
    // failing test cannot hold the delivery thread for good.
    SetEvent(entered.get());
    WaitForSingleObject(release.get(), 5000);
    InterlockedIncrement(&finished);
    return 0;
  }
  // Both are manual-reset events that start unset: once set they stay set, so a later wait on them
  // returns at once.
  OwnedHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OwnedHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  volatile LONG finished = 0;
};

TEST_F(EventsTest, UnregisterWaitsForTheDeliveryInProgress) {
  void* link = OpenDxif();
  BlockingSink sink;
  ASSERT_EQ(svc.dxifRegister(link, 0x10, &sink), SIM_OK);
  ASSERT_EQ(sim.event_link_notice(kDxifSerial), SIM_OK);
  // Unregistering has to start while the callback is inside LinkNotice. Without this wait it could
  // get ahead of the delivery and there would be nothing to wait for.
  ASSERT_EQ(WaitForSingleObject(sink.entered.get(), 5000), WAIT_OBJECT_0);
  struct Args {
    Services* svc;
    void* link;
    BlockingSink* sink;
    uint32_t result;
  } args{&svc, link, &sink, 1};
  // The call is expected to block, so it gets its own thread; the test thread must stay free to
  // set the release event.
  OwnedHandle t(CreateThread(nullptr, 0, [](void* p) -> DWORD {
    auto* a = static_cast<Args*>(p);
    a->result = a->svc->dxifRegister(a->link, 0x20, a->sink);
    return 0;
  }, &args, 0, nullptr));
  // The unregistering thread cannot finish before the callback has returned.
  EXPECT_EQ(WaitForSingleObject(t.get(), 200), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(sink.release.get());
  ASSERT_EQ(WaitForSingleObject(t.get(), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(args.result, SIM_OK);
  // The callback counts itself finished after its wait, so a 1 here, after the unregistering
  // thread has ended, shows that the delivery ran to its end.
  EXPECT_EQ(sink.finished, 1);
  CloseDxif(link);
  ExpectCleanEnd();
}

TEST_F(EventsTest, ScenarioAnnouncesAnIncomingCallAfterTheLinkOpens) {
  // The scenario must be set before OpenDxif, because opening the link is what starts it. The
  // delay puts the event after the open, so that the sink can be registered first.
  ASSERT_EQ(sim.phone_set(kDxifSerial, "on_open", "incoming number=+4911 type=0 delay=10"), SIM_OK);
  void* link = OpenDxif();
  DxifSink sink;
  ASSERT_EQ(svc.dxifRegister(link, 0x10, &sink), SIM_OK);
  ASSERT_EQ(sim.wait_idle(5000), SIM_OK);
  std::vector<Arrival> got = sink.recorder.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].identifier, 0x4FFu);
  EXPECT_EQ(got[0].numbers, std::vector<std::wstring>{L"+4911"});
  char buf[8];
  // The announced call is also in the phone's table; the number of calls is returned as text.
  ASSERT_EQ(sim.phone_get(kDxifSerial, "calls", buf, sizeof buf), SIM_OK);
  EXPECT_STREQ(buf, "1");
  ASSERT_EQ(svc.dxifRegister(link, 0x20, &sink), SIM_OK);
  CloseDxif(link);
  ExpectCleanEnd();
}

TEST_F(EventsTest, ScenarioAnnouncesALogChangeAfterTheLinkOpens) {
  ASSERT_EQ(sim.phone_set(kDxifSerial, "on_open", "logchange id=117 change=2 delay=10"), SIM_OK);
  void* link = OpenDxif();
  DxifSink sink;
  ASSERT_EQ(svc.dxifRegister(link, 0x10, &sink), SIM_OK);
  ASSERT_EQ(sim.wait_idle(5000), SIM_OK);
  std::vector<Arrival> got = sink.recorder.Take();
  ASSERT_EQ(got.size(), 1u);
  // The same path as the incoming call scenario, but the log change arrives as message 0x10FF and
  // carries no numbers.
  EXPECT_EQ(got[0].identifier, 0x10FFu);
  ASSERT_EQ(svc.dxifRegister(link, 0x20, &sink), SIM_OK);
  CloseDxif(link);
  // A scenario is parsed when it is set, so an unknown key is refused here at once and not at the
  // next open.
  EXPECT_EQ(sim.phone_set(kDxifSerial, "on_open", "logchange id=1 colour=red"), SIM_E_SYNTAX);
  ExpectCleanEnd();
}

}  // namespace
}  // namespace simtest
