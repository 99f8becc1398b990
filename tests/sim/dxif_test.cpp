// DXIF messages answered in place: device information, call control, event log,
// device control; and what DXIFAPI_FreeMessage releases.
#include <cstring>

#include "sim_test_support.h"

namespace simtest {
namespace {

// Opens one link for each test. Tests that end with everything released call Finish; those that
// close the link or terminate the library themselves do not.
class DxifTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    link = OpenDxif();
    ASSERT_NE(link, nullptr);
  }
  void Finish() {
    CloseDxif(link);
    ExpectCleanEnd();
  }
  // Sends a device information request and returns the record, which the simulator has answered in
  // place. The payload it points to belongs to the library until the caller passes the record to
  // dxifFree. Returning a copy is fine, because the tests free through the payload pointer it
  // carries.
  DxifDeviceInfoMessage Ask(uint16_t type) {
    DxifDeviceInfoMessage m{};
    m.size = sizeof m;
    m.identifier = 0x0B01;
    m.infoType = type;
    EXPECT_EQ(svc.dxifSend(link, &m, 0), SIM_OK) << "type " << type;
    return m;
  }
  // Fills in size and identifier, sends the record and returns it with the reply written into it.
  // T needs members of those two names. The caller still has to free whatever the reply attached,
  // and passes the expected result when a refusal is intended.
  template <class T>
  T Send(uint32_t id, T m, uint32_t expected = SIM_OK) {
    m.size = sizeof m;
    m.identifier = id;
    EXPECT_EQ(svc.dxifSend(link, &m, 0), expected) << std::hex << id;
    return m;
  }
  void* link = nullptr;
};

TEST_F(DxifTest, DeviceInformationPayloadsHaveTheLayoutsCallersRead) {
  auto text = [&](uint16_t t) {
    DxifDeviceInfoMessage m = Ask(t);
    EXPECT_EQ(m.infoType, t);
    // The text is copied before the free, because the payload is gone afterwards.
    std::wstring s = static_cast<const wchar_t*>(m.payload);
    EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK);
    return s;
  };
  EXPECT_EQ(text(1), L"Model T");
  EXPECT_EQ(text(3), L"Version 3");
  EXPECT_EQ(text(4), L"Serial 4");

  DxifDeviceInfoMessage m = Ask(2);
  // The payload holds a pointer to the address bytes at offset 8, not the bytes themselves, so it
  // takes one more dereference to reach them.
  const uint8_t* address = *reinterpret_cast<uint8_t* const*>(static_cast<uint8_t*>(m.payload) + 8);
  const uint8_t expectedAddress[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  EXPECT_EQ(memcmp(address, expectedAddress, 6), 0);
  EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK);

  m = Ask(5);
  auto* bytes = static_cast<uint8_t*>(m.payload);
  // Captures bytes by reference, so it reads whichever payload bytes points to at the time of the
  // call. After each new Ask, bytes must be set again before u16 is used, or it would read a freed
  // payload. The memcpy avoids any demand on alignment.
  auto u16 = [&](int off) { uint16_t v; memcpy(&v, bytes + off, 2); return v; };
  EXPECT_EQ(u16(4), 3);
  EXPECT_EQ(u16(6), 1);
  EXPECT_EQ(u16(10), 5);
  EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK);

  m = Ask(6);
  bytes = static_cast<uint8_t*>(m.payload);
  EXPECT_EQ(bytes[8], 82);
  EXPECT_EQ(bytes[9], 1);
  EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK);

  m = Ask(7);
  EXPECT_EQ(static_cast<uint8_t*>(m.payload)[8], 4);
  EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK);

  m = Ask(8);
  bytes = static_cast<uint8_t*>(m.payload);
  EXPECT_EQ(u16(8), 262);
  EXPECT_EQ(u16(10), 1);
  EXPECT_EQ(u16(12), 7);
  // The pointer has to be taken out now, since the payload that holds it is released by the next
  // line.
  BSTR op = *reinterpret_cast<BSTR*>(bytes + 16);
  EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK);
  // The operator text is the caller's after the free.
  EXPECT_EQ(std::wstring(op, SysStringLen(op)), L"Alvanet");
  // dxifFree left this string to the caller, so it is released with SysFreeString.
  SysFreeString(op);
  EXPECT_EQ(Counters().strings_handed_over, 1u);
  Finish();
}

TEST_F(DxifTest, CallTableFollowsCreateAnswerControlAndRelease) {
  // An outgoing call; the number block and its string are the caller's and are released
  // by the free of the record.
  auto* number = HeapZero<DxifNumberBlock>();
  number->size = 16;
  number->numberKind = 1;
  number->numberAttribute = 0x11;
  number->numberType = 7;
  number->number = SysAllocString(L"+4930123456");
  DxifCreateMessage create{};
  create.callType = 2;
  create.number = number;
  // The reply replaces the request, so create now carries the call identifier and the cause, and
  // still the number block that dxifFree releases below.
  create = Send(0x401, create);
  EXPECT_EQ(create.callId, 1);
  EXPECT_EQ(create.cause, 0);
  // Request bytes as they arrived, then the number block and the string.
  auto record = RecordOf(-1);
  ASSERT_EQ(record.size(), 32u);
  EXPECT_EQ(record[8], 2);
  EXPECT_EQ(record[24], 0);
  auto block = BlockOf(-1, 0);
  ASSERT_EQ(block.size(), 16u);
  // The bytes follow the fields set above: kind 1 at offset 4, attribute 0x11 at 6 and type 7 at
  // 7.
  EXPECT_EQ(block[4], 1);
  EXPECT_EQ(block[6], 0x11);
  EXPECT_EQ(block[7], 7);
  auto text = BlockOf(-1, 1);
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(text.data())), L"+4930123456");
  EXPECT_EQ(svc.dxifFree(link, &create), SIM_OK);
  // The two blocks are the number block and its string, both allocated by this test and released
  // by the library.
  EXPECT_EQ(Counters().foreign_blocks_released, 2u);

  // The phone's table: status reports the newest call; hold needs an active call.
  DxifStatusMessage status = Send(0x405, DxifStatusMessage{});
  EXPECT_EQ(status.noCall, 0);
  EXPECT_EQ(status.callId, 1);
  EXPECT_EQ(status.callType, 2);
  EXPECT_EQ(status.callState, 1);
  EXPECT_EQ(status.numberAttribute, 0x11);
  EXPECT_EQ(status.numberType, 7);
  EXPECT_EQ(W(status.number), L"+4930123456");
  // A status reply with a call brings a number string and has to be freed. The last status of this
  // test has a null number and needs no free.
  EXPECT_EQ(svc.dxifFree(link, &status), SIM_OK);

  // The steps share one call and depend on their order. The three refusals leave it in state 1,
  // operation 7 is accepted and recorded without changing the state, the first 0x403 removes the
  // call, and the second finds none.
  struct Step {
    uint32_t id;
    uint8_t callId, operation;
    uint32_t result;
    uint16_t cause;
    const char* state;
  } steps[] = {
      {0x402, 1, 0, SIM_DXIF_REJECTED, SIM_CAUSE_CALL_STATE, "state=1"},  // not ringing
      {0x404, 1, 1, SIM_DXIF_REJECTED, SIM_CAUSE_CALL_STATE, "state=1"},  // hold needs active
      {0x402, 5, 0, SIM_DXIF_REJECTED, SIM_CAUSE_NO_CALL, nullptr},
      {0x404, 1, 7, SIM_OK, 0, "state=1 detail=0 op=7"},
      {0x403, 1, 0, SIM_OK, 0, nullptr},
      {0x403, 1, 0, SIM_DXIF_REJECTED, SIM_CAUSE_NO_CALL, nullptr},
  };
  for (const Step& s : steps) {
    DxifCallMessage m{};
    m.callId = s.callId;
    m.operation = s.operation;
    // A value no step expects, so that a cause of 0 shows the reply wrote the field and did not
    // just leave it alone.
    m.cause = 0xEEEE;
    m = Send(s.id, m, s.result);
    EXPECT_EQ(m.cause, s.cause) << std::hex << s.id;
    // Steps without a state skip the lookup: one names call 5, which does not exist, and the last
    // two run while call 1 is being removed or is already gone.
    if (s.state) {
      char buf[128];
      ASSERT_EQ(sim.phone_get(kDxifSerial, "call.1", buf, sizeof buf), SIM_OK);
      EXPECT_NE(strstr(buf, s.state), nullptr) << buf;
    }
  }
  status = Send(0x405, DxifStatusMessage{});
  EXPECT_EQ(status.noCall, 1);
  EXPECT_EQ(status.number, nullptr);
  Finish();
}

// The counterpart to the refusals above: on an incoming call 0x402 is accepted and leads to state
// 3, from which operation 1 holds (state 4) and operation 2 retrieves (state 3 again).
TEST_F(DxifTest, IncomingCallIsAnsweredHeldAndRetrieved) {
  uint32_t id = 0;
  ASSERT_EQ(sim.event_incoming_call(kDxifSerial, "+49170", 0, &id), SIM_OK);
  struct Step {
    uint32_t msg;
    uint8_t operation;
    const char* state;
  } steps[] = {{0x402, 0, "state=3"}, {0x404, 1, "state=4"}, {0x404, 2, "state=3"}};
  for (const Step& s : steps) {
    DxifCallMessage m{};
    // The simulator chooses the identifier. The message field has 8 bits, hence the cast.
    m.callId = static_cast<uint8_t>(id);
    m.operation = s.operation;
    Send(s.msg, m);
    char buf[128];
    ASSERT_EQ(sim.phone_get(kDxifSerial, ("call." + std::to_string(id)).c_str(), buf, sizeof buf), SIM_OK);
    EXPECT_NE(strstr(buf, s.state), nullptr) << buf;
  }
  Finish();
}

TEST_F(DxifTest, EventLogComesInBatchesEndingWithTheConfiguredResult) {
  // The identifier, the day and the first text all derive from i, so a mixed-up entry shows when
  // the day is compared with the identifier below.
  for (int i = 1; i <= 5; ++i)
    ASSERT_EQ(sim.phone_set(kDxifSerial, "log", ("id=" + std::to_string(i) + " category=1 kind=2 value=30 data1=7 text1=\"+49 " +
                                                 std::to_string(i) + "\" text2=<null> extra=3 time=2026-12-0" +
                                                 std::to_string(i) + "T10:11:12").c_str()),
              SIM_OK)
        << sim.last_error();
  ASSERT_EQ(sim.phone_set(kDxifSerial, "log.batch", "2"), SIM_OK);

  std::vector<uint32_t> ids;
  uint32_t id = 0x1002;
  // The first round sends 0x1002, which starts at the beginning; the loop's step then switches to
  // 0x1001, which continues. With five entries and a batch of 2 the rounds return 2, 2 and 1.
  for (int round = 0; round < 3; ++round, id = 0x1001) {
    DxifLogReadMessage m = Send(id, DxifLogReadMessage{});
    ASSERT_EQ(m.entryCount, round < 2 ? 2u : 1u);
    for (uint32_t i = 0; i < m.entryCount; ++i) {
      const DxifLogEntryRecord& e = m.entries[i];
      // Identifiers are collected across the batches, since each batch is freed at the end of its
      // round; their order is checked after the loop.
      ids.push_back(e.entryId);
      EXPECT_EQ(e.category, 1);
      EXPECT_EQ(e.kind, 2);
      EXPECT_EQ(e.value, 30u);
      EXPECT_EQ(e.data1, 7u);
      EXPECT_EQ(e.text2, nullptr);
      EXPECT_EQ(e.extra, 3u);
      EXPECT_EQ(e.year, 2026);
      EXPECT_EQ(e.day, e.entryId);
      EXPECT_EQ(e.second, 12);
    }
    EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK);
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  // Past the end: no entries by default, or the configured result.
  DxifLogReadMessage end = Send(0x1001, DxifLogReadMessage{});
  EXPECT_EQ(end.entryCount, 0u);
  EXPECT_EQ(end.entries, nullptr);
  // The setting is given as text and comes back as the result of dxifSend, not as a field of the
  // record.
  ASSERT_EQ(sim.phone_set(kDxifSerial, "log.end", "0x80100030"), SIM_OK);
  Send(0x1001, DxifLogReadMessage{}, 0x80100030);
  // A new first read starts over.
  DxifLogReadMessage again = Send(0x1002, DxifLogReadMessage{});
  // Holds although the read before it ended with the configured result: the position is reset by
  // 0x1002 itself.
  EXPECT_EQ(again.entries[0].entryId, 1u);
  EXPECT_EQ(svc.dxifFree(link, &again), SIM_OK);
  Finish();
}

TEST_F(DxifTest, WallpaperAndRingingTonesAreRecordedPerPhone) {
  DxifWallpaperMessage wp{};
  wp.path = L"C:\\pictures\\sea.jpg";
  Send(0x0C01, wp);
  // The recorded path includes its terminator: 19 characters and the null make 40 bytes.
  EXPECT_EQ(BlockOf(-1, 0).size(), sizeof(L"C:\\pictures\\sea.jpg"));
  DxifRingingToneMessage tone{};
  tone.toneKind = 3;
  tone.path = L"tones/bell.mid";
  Send(0x0C02, tone);
  auto record = RecordOf(-1);
  ASSERT_EQ(record.size(), 24u);
  EXPECT_EQ(record[8], 3);
  char buf[64];
  ASSERT_EQ(sim.phone_get(kDxifSerial, "wallpaper", buf, sizeof buf), SIM_OK);
  EXPECT_STREQ(buf, "C:\\pictures\\sea.jpg");
  // The tone kind is part of the key, so each kind keeps its own path.
  ASSERT_EQ(sim.phone_get(kDxifSerial, "ringtone.3", buf, sizeof buf), SIM_OK);
  EXPECT_STREQ(buf, "tones/bell.mid");
  // A kind outside the accepted ones is refused as a bad record and counted, although size and
  // path are as before.
  tone.toneKind = 5;
  Send(0x0C02, tone, SIM_E_BAD_RECORD);
  EXPECT_EQ(Counters().bad_requests, 1u);
}

TEST_F(DxifTest, WrongSizesUnknownMessagesAndClosedLinksAreAnsweredNotCrashed) {
  DxifDeviceInfoMessage shortRecord{};
  // Claims 16 bytes where a device information record has 24. The size field is what gets checked,
  // not the memory behind it.
  shortRecord.size = 16;
  shortRecord.identifier = 0x0B01;
  shortRecord.infoType = 1;
  EXPECT_EQ(svc.dxifSend(link, &shortRecord, 0), SIM_E_BAD_RECORD);
  DxifHeader unknown{8, 0x0777};
  EXPECT_EQ(svc.dxifSend(link, &unknown, 0), SIM_E_UNKNOWN_MESSAGE);
  EXPECT_EQ(svc.dxifSend(link, nullptr, 0), SIM_E_BAD_ARGUMENT);
  DxifDeviceInfoMessage m{24, 0x0B01, 1, {}, nullptr};
  EXPECT_EQ(svc.dxifSend(link, &m, 1), SIM_E_BAD_ARGUMENT);
  EXPECT_EQ(svc.dxifSend(reinterpret_cast<void*>(0x99), &m, 0), SIM_E_CLOSED_LINK);
  // A free with nothing attached is harmless; of a pointer never handed out it is reported.
  EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK);
  static wchar_t notOurs[] = L"x";
  m.payload = notOurs;
  EXPECT_EQ(svc.dxifFree(link, &m), SIM_E_BAD_FREE);
  // A double free.
  DxifDeviceInfoMessage reply = Ask(1);
  EXPECT_EQ(svc.dxifFree(link, &reply), SIM_OK);
  // dxifFree leaves the payload pointer in the record. Had it been cleared, this call would be a
  // free with nothing attached and return SIM_OK like the one above.
  EXPECT_EQ(svc.dxifFree(link, &reply), SIM_E_BAD_FREE);
  SIM_COUNTERS c = Counters();
  // Four sends are refused before the one on the closed link, yet three are counted here, so this
  // counter is not a tally of every failed send.
  EXPECT_EQ(c.bad_requests, 3u);
  EXPECT_EQ(c.closed_link_calls, 1u);
  EXPECT_EQ(c.bad_frees, 1u);
  EXPECT_EQ(c.double_frees, 1u);
  EXPECT_EQ(c.outstanding_payloads, 0u);
  CloseDxif(link);
  // CloseDxif ends the library as well as the link, so the answer is about the missing
  // initialization and not about a closed link.
  EXPECT_EQ(svc.dxifClose(link), SIM_E_NOT_INITIALIZED);
}

// The media argument goes both ways: asking for 1 succeeds and comes back as 4, the media actually
// opened, while a refused open leaves the value as it was passed.
TEST_F(DxifTest, OpenSelectsTheMediaAndRefusesOthers) {
  struct Case {
    const wchar_t* serial;
    uint32_t media, result, after;
  } cases[] = {
      {kDxifSerialW, 1, SIM_OK, 4},
      {kDxifSerialW, 4, SIM_OK, 4},
      {kDxifSerialW, 2, SIM_E_NO_CONNECTION, 2},
      {L"unknown", 1, SIM_E_UNKNOWN_PHONE, 1},
  };
  for (const Case& c : cases) {
    uint32_t media = c.media;
    void* other = nullptr;
    EXPECT_EQ(svc.dxifOpen(c.serial, &media, &other), c.result) << c.media;
    EXPECT_EQ(media, c.after);
    // A successful case opens a second link beside the fixture's own. It must be closed before
    // Finish checks for leftovers.
    if (c.result == SIM_OK) EXPECT_EQ(svc.dxifClose(other), SIM_OK);
  }
  Finish();
}

TEST_F(DxifTest, LinksLiveUntilTheLastTerminate) {
  // A second, nested initialization keeps the link when one of them terminates.
  ASSERT_EQ(svc.dxifInitialize(10, 0), SIM_OK);
  // Takes the count from two back to one: the first Initialize came with OpenDxif in SetUp.
  ASSERT_EQ(svc.dxifTerminate(0), SIM_OK);
  // There is no call on this phone, so the status reply brings no number string and nothing has to
  // be freed.
  DxifStatusMessage m{32, 0x405};
  EXPECT_EQ(svc.dxifSend(link, &m, 0), SIM_OK);
  // The last Terminate lets go of the phone: the old link is closed for good, also after
  // a new Initialize (a reloaded library does not reopen links).
  ASSERT_EQ(svc.dxifTerminate(0), SIM_OK);
  ASSERT_EQ(svc.dxifInitialize(10, 0), SIM_OK);
  EXPECT_EQ(svc.dxifSend(link, &m, 0), SIM_E_CLOSED_LINK);
  EXPECT_EQ(svc.dxifClose(link), SIM_E_CLOSED_LINK);
  SIM_COUNTERS c = Counters();
  EXPECT_EQ(c.open_dxif_links, 0u);
  // The send and the close on the old link each count once.
  EXPECT_EQ(c.closed_link_calls, 2u);
  // The three are OpenDxif, the nested one and the one after the last Terminate. The counters are
  // read before the final Terminate, hence 2 below.
  EXPECT_EQ(c.initialize_calls[SIM_LIB_DXIF], 3u);
  EXPECT_EQ(c.terminate_calls[SIM_LIB_DXIF], 2u);
  EXPECT_EQ(svc.dxifTerminate(0), SIM_OK);
}

// Exchanges on several threads while events are delivered: every reply is released
// exactly once and nothing is left over.
TEST_F(DxifTest, ConcurrentExchangesAndEventsLeaveNothingOutstanding) {
  struct CountingSink : IDXIFAPINotification {
    uint32_t MessageArrived(void*) override { return 0; }
    // The & 0 makes the callback return 0 while the count still goes up.
    uint32_t LinkNotice() override { return static_cast<uint32_t>(InterlockedIncrement(&notices)) & 0; }
    volatile LONG notices = 0;
  } sink;
  ASSERT_EQ(svc.dxifRegister(link, 0x10, &sink), SIM_OK);
  constexpr int kThreads = 4, kRounds = 100;
  // Each thread has its own element and counts failures there instead of using test macros. The
  // test thread reads the counts after all threads have ended, so no lock is needed.
  struct Args {
    Services* svc;
    void* link;
    uint32_t failures;
  } args[kThreads] = {};
  std::vector<std::unique_ptr<OwnedHandle>> threads;
  // Must be a reference: the address of a goes to the thread and has to point into args, not at a
  // loop copy that ends with the pass.
  for (auto& a : args) {
    a.svc = &svc;
    a.link = link;
    threads.push_back(std::make_unique<OwnedHandle>(CreateThread(nullptr, 0, [](void* p) -> DWORD {
      auto* a = static_cast<Args*>(p);
      for (int i = 0; i < kRounds; ++i) {
        // Cycles through types 1 to 7: round 0 asks for 1, round 6 for 7, round 7 for 1 again.
        // Type 8 stays out, because its operator string would pass to the caller and need a free
        // of its own.
        DxifDeviceInfoMessage m{24, 0x0B01, static_cast<uint16_t>(1 + i % 7), {}, nullptr};
        if (a->svc->dxifSend(a->link, &m, 0) != SIM_OK) ++a->failures;
        if (m.payload && a->svc->dxifFree(a->link, &m) != SIM_OK) ++a->failures;
      }
      return 0;
    }, &a, 0, nullptr)));
  }
  for (int i = 0; i < 50; ++i) ASSERT_EQ(sim.event_link_notice(kDxifSerial), SIM_OK);
  for (auto& t : threads) ASSERT_EQ(WaitForSingleObject(t->get(), 5000), WAIT_OBJECT_0);
  for (auto& a : args) EXPECT_EQ(a.failures, 0u);
  // Notices are delivered on another thread, so the count is final only once the simulator is
  // idle.
  ASSERT_EQ(sim.wait_idle(5000), SIM_OK);
  EXPECT_EQ(sink.notices, 50);
  // Unregisters before sink goes out of scope and before the link closes, so no callback can reach
  // a destroyed object.
  ASSERT_EQ(svc.dxifRegister(link, 0x20, &sink), SIM_OK);
  Finish();
}

}  // namespace
}  // namespace simtest
