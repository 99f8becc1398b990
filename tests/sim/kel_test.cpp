// Kel messages: call control with block arrays and the event-log folders; and what
// KelFreeMessage releases.
#include <cstring>

#include "sim_test_support.h"

namespace simtest {
namespace {

// Every test starts with an open connection and is meant to close it through Finish. This is not
// done in TearDown: two tests end without Finish, after calls that raise the bad-request,
// double-free and closed-link counters on purpose.
class KelTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    conn = OpenKel();
    ASSERT_NE(conn, nullptr);
  }
  void Finish() {
    CloseKel(conn);
    ExpectCleanEnd();
  }
  // Builds a call-creation request as a caller does: blocks from the process heap, the
  // number as a system string.
  KelCreateMessage CreateRequest(uint8_t callType, const wchar_t* number) {
    KelCreateMessage m{};
    m.size = sizeof m;
    m.blockCount = 2;
    // The array, each data block and the number string are separate allocations, because
    // KelFreeMessage releases them one by one. Memory from new or from the stack cannot be used
    // here.
    m.blocks = static_cast<KelBlock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 2 * sizeof(KelBlock)));
    auto* call = HeapZero<KelCallBlockData>();
    *call = KelCallBlockData{8, callType, 1, 0, 0};
    auto* num = HeapZero<KelNumberBlockData>();
    num->size = 16;
    num->byte4 = 0x10;
    num->byte5 = 3;
    num->number = SysAllocString(number);
    m.blocks[0] = KelBlock{16, 7, 0, call};
    m.blocks[1] = KelBlock{16, 3, 0, num};
    return m;
  }
  // Makes an outgoing call and returns its id. The free releases only what the record points to;
  // the record itself stays on this stack, so callId can still be read afterwards.
  uint8_t Dial(const wchar_t* number) {
    KelCreateMessage m = CreateRequest(0, number);
    EXPECT_EQ(svc.kelSend(conn, 0x101, &m), SIM_OK);
    EXPECT_EQ(svc.kelFree(conn, 0x101, &m), SIM_OK);
    return m.callId;
  }
  // Hands back the raw result instead of checking it, so that the step table can expect refusals
  // as well.
  uint32_t CallMessage(uint32_t id, uint8_t callId) {
    KelCallMessage m{};
    m.size = sizeof m;
    m.callId = callId;
    return svc.kelSend(conn, id, &m);
  }
  // Sets only the request fields and leaves the reply fields of an earlier call in place. After
  // SIM_OK the caller must free m before using it again. The returned copy shares the subBlocks
  // pointer with m, so only one of the two may be freed.
  KelFolderMessage Folder(KelFolderMessage& m, uint8_t op, uint8_t folder, uint16_t position, uint32_t expected) {
    m.size = sizeof m;
    m.operation = op;
    m.fixed1 = 1;
    m.folder = folder;
    m.position = position;
    EXPECT_EQ(svc.kelSend(conn, 0x303, &m), expected) << "op " << int(op) << " folder " << int(folder);
    return m;
  }
  void* conn = nullptr;
};

TEST_F(KelTest, CreateTakesOverTheCallersBlocksAndJournalsThem) {
  KelCreateMessage m = CreateRequest(2, L"+358401234567");
  ASSERT_EQ(svc.kelSend(conn, 0x101, &m), SIM_OK);
  EXPECT_EQ(m.callId, 1);
  // Record, descriptor array, the two data blocks, the number string.
  SIM_JOURNAL_ENTRY e = Journal(-1);
  EXPECT_EQ(e.message, 0x101u);
  // The record is not counted among the four: block 0 is already the descriptor array.
  ASSERT_EQ(e.block_count, 4u);
  auto descriptors = BlockOf(-1, 0);
  // Two descriptors of 16 bytes each, so the type of the first is at byte 4 and that of the second
  // at 16 + 4 = 20.
  ASSERT_EQ(descriptors.size(), 32u);
  EXPECT_EQ(descriptors[4], 7);
  EXPECT_EQ(descriptors[20], 3);
  auto callBlock = BlockOf(-1, 1);
  ASSERT_EQ(callBlock.size(), 8u);
  // Byte 4 holds the call type given to CreateRequest, byte 5 the constant 1 that follows it
  // there.
  EXPECT_EQ(callBlock[4], 2);
  EXPECT_EQ(callBlock[5], 1);
  auto numberBlock = BlockOf(-1, 2);
  EXPECT_EQ(numberBlock[4], 0x10);
  EXPECT_EQ(numberBlock[5], 3);
  auto number = BlockOf(-1, 3);
  // No length is passed, so the journaled bytes must include the terminating null.
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(number.data())), L"+358401234567");
  EXPECT_EQ(svc.kelFree(conn, 0x101, &m), SIM_OK);
  EXPECT_EQ(Counters().foreign_blocks_released, 4u);  // array, two data blocks, string
  Finish();
}

TEST_F(KelTest, StatusAnswersBySelectorWithBlocksReleasedByTheFree) {
  uint8_t id = Dial(L"+3585551");
  // State 3, detail 1 and cause 0x102 set here must come back in the blocks checked below.
  ASSERT_EQ(sim.event_call_state(kZ7Serial, id, 3, 1, 0x102), SIM_OK);
  // The selector decides which blocks the reply carries and in what order: 2 gives a call block of
  // type 11 and the cause, 1 gives type 7, the number and the cause.
  struct Case {
    uint8_t selector;
    std::vector<uint16_t> types;
  } cases[] = {{2, {11, 8}}, {1, {7, 3, 8}}};
  for (const Case& c : cases) {
    KelStatusMessage m{};
    m.size = sizeof m;
    m.callId = id;
    m.selector = c.selector;
    ASSERT_EQ(svc.kelSend(conn, 0x104, &m), SIM_OK);
    EXPECT_EQ(m.callId, id);
    // Must stop the test on a mismatch, because the loop below indexes the reply by the expected
    // count.
    ASSERT_EQ(m.blockCount, c.types.size());
    for (size_t i = 0; i < c.types.size(); ++i) {
      const KelBlock& b = m.blocks[i];
      EXPECT_EQ(b.size, 16u);
      EXPECT_EQ(b.type, c.types[i]);
      if (b.type == 7 || b.type == 11) {
        auto* d = static_cast<KelCallBlockData*>(b.data);
        EXPECT_EQ(d->callState, 3);
        EXPECT_EQ(d->callStateDetail, 1);
      }
      if (b.type == 3) EXPECT_EQ(W(static_cast<KelNumberBlockData*>(b.data)->number), L"+3585551");
      if (b.type == 8) EXPECT_EQ(static_cast<KelCauseBlockData*>(b.data)->cause, 0x102u);
    }
    EXPECT_GT(Counters().outstanding_blocks, 0u);
    EXPECT_EQ(svc.kelFree(conn, 0x104, &m), SIM_OK);
  }
  // No call with id 9 exists. The request is refused, so there is nothing to free.
  KelStatusMessage none{16, 9, 2, 0, 0, nullptr};
  EXPECT_EQ(svc.kelSend(conn, 0x104, &none), SIM_E_NO_CALL);
  // A scripted cause replaces the call's own in the cause block.
  AddFault(SIM_LIB_KEL, "KelSendMessage", 0x104, 2, SIM_FAULT_CAUSE, 1, SIM_OK, 0x10C);
  KelStatusMessage scripted{16, id, 2, 0, 0, nullptr};
  ASSERT_EQ(svc.kelSend(conn, 0x104, &scripted), SIM_OK);
  // Selector 2 puts the cause second, so blocks[1] is read only once two blocks are certain.
  ASSERT_EQ(scripted.blockCount, 2);
  EXPECT_EQ(static_cast<KelCauseBlockData*>(scripted.blocks[1].data)->cause, 0x10Cu);
  EXPECT_EQ(svc.kelFree(conn, 0x104, &scripted), SIM_OK);
  Finish();
}

// Walks one incoming call from ringing to release. The steps depend on their order, as each starts
// from the state the one before it left: 0x107 is refused in state 2 but moves the call from 3 to
// 4.
TEST_F(KelTest, CallMessagesChangeTheCallTable) {
  uint32_t incoming = 0;
  ASSERT_EQ(sim.event_incoming_call(kZ7Serial, "+3581", 0, &incoming), SIM_OK);
  uint8_t in = static_cast<uint8_t>(incoming);
  struct Step {
    uint32_t id;
    uint32_t result;
    // Text that the call's listing must contain after the step, or null when the call must be
    // gone. A refused step leaves the state as it was. The message id is listed in decimal: 0x10A
    // shows as op=266.
    const char* state;
  } steps[] = {
      {0x107, SIM_E_CALL_STATE, "state=2"},  // hold before answer
      {0x102, SIM_OK, "state=3"},
      {0x102, SIM_E_CALL_STATE, "state=3"},
      {0x107, SIM_OK, "state=4"},
      {0x108, SIM_OK, "state=3"},
      {0x10A, SIM_OK, "op=266"},
      {0x103, SIM_OK, nullptr},
      {0x103, SIM_E_NO_CALL, nullptr},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(CallMessage(s.id, in), s.result) << std::hex << s.id;
    char buf[128] = {};
    uint32_t rc = sim.phone_get(kZ7Serial, ("call." + std::to_string(in)).c_str(), buf, sizeof buf);
    if (s.state) {
      ASSERT_EQ(rc, SIM_OK);
      EXPECT_NE(strstr(buf, s.state), nullptr) << buf;
    } else {
      EXPECT_NE(rc, SIM_OK) << "released call still listed: " << buf;
    }
  }
  KelCallMessage shortRecord{};
  shortRecord.size = 16;
  EXPECT_EQ(svc.kelSend(conn, 0x102, &shortRecord), SIM_E_BAD_RECORD);
  // The same short record now gives a different code, so an unknown message id is reported ahead
  // of the wrong size.
  EXPECT_EQ(svc.kelSend(conn, 0x10B, &shortRecord), SIM_E_UNKNOWN_MESSAGE);
  // Five calls were refused in this test but only one counts as a bad request, so the two refusals
  // for a wrong call state are not counted.
  EXPECT_EQ(Counters().bad_requests, 1u);
}

TEST_F(KelTest, FoldersAnswerFirstLastNextWithSubBlocks) {
  const char* entries[] = {
      "folder=1 pos=3 id=30 text1=\"Anna\" text2=\"+3581\" time=2026-12-01T10:00:00 time=2026-12-02T11:00:00 value=5 value=6",
      "folder=1 pos=7 id=0 text1=<null> time=2026-12-03T12:30:45",
      "folder=3 id=90 text2=\"Bob\"",
  };
  for (const char* e : entries) ASSERT_EQ(sim.phone_set(kZ7Serial, "kellog", e), SIM_OK) << sim.last_error();

  KelFolderMessage m{};
  // The position passed in does not choose the entry for a first or last request: 0xFFFF here
  // still finds position 3.
  Folder(m, kFolderFirst, 1, 0xFFFF, SIM_OK);
  EXPECT_EQ(m.position, 3);
  EXPECT_EQ(m.entryId, 30u);
  // One block for each text, time and value: 1 + 1 + 2 + 2 = 6.
  ASSERT_EQ(m.subBlockCount, 6);
  const uint8_t expectedTypes[] = {kSubBlockText1, kSubBlockText2, kSubBlockTime, kSubBlockTime, kSubBlockValue, kSubBlockValue};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(m.subBlocks[i].size, 72u);
    EXPECT_EQ(m.subBlocks[i].type, expectedTypes[i]) << i;
  }
  EXPECT_EQ(W(m.subBlocks[0].data.text), L"Anna");
  EXPECT_EQ(W(m.subBlocks[1].data.text), L"+3581");
  // The second time, whose fields start 16 bytes into the sub-block. The year is little-endian:
  // 0xEA + 0x07 * 256 = 2026. Month, day and hour follow as single bytes.
  const uint8_t* t = reinterpret_cast<const uint8_t*>(&m.subBlocks[3]) + 16;
  EXPECT_EQ(t[0] | (t[1] << 8), 2026);
  EXPECT_EQ(t[2], 12);
  EXPECT_EQ(t[3], 2);
  EXPECT_EQ(t[4], 11);
  EXPECT_EQ(m.subBlocks[5].data.value, 6u);
  EXPECT_EQ(svc.kelFree(conn, 0x303, &m), SIM_OK);

  // The same record goes on: reply fields are not cleared by the caller.
  Folder(m, kFolderNext, 1, m.position, SIM_OK);
  EXPECT_EQ(m.position, 7);
  EXPECT_EQ(m.entryId, 0u);
  // Only the time gives a sub-block; a text of <null> gives none.
  EXPECT_EQ(m.subBlockCount, 1);
  EXPECT_EQ(svc.kelFree(conn, 0x303, &m), SIM_OK);
  Folder(m, kFolderNext, 1, m.position, SIM_KEL_PAST_END);
  // A request past the end leaves no array behind, so no free follows it.
  EXPECT_EQ(m.subBlocks, nullptr);
  Folder(m, kFolderLast, 1, 0, SIM_OK);
  EXPECT_EQ(m.position, 7);
  EXPECT_EQ(svc.kelFree(conn, 0x303, &m), SIM_OK);
  // A folder without entries has its own result, distinct from running past the last entry.
  Folder(m, kFolderFirst, 2, 0, SIM_KEL_FOLDER_EMPTY);
  Folder(m, kFolderFirst, 3, 0, SIM_OK);
  EXPECT_EQ(m.position, 1);  // positions count from 1 when not given
  EXPECT_EQ(svc.kelFree(conn, 0x303, &m), SIM_OK);

  // Both end results are configurable; a wrapping phone answers the first entry again.
  ASSERT_EQ(sim.phone_set(kZ7Serial, "kellog.empty", "0x331"), SIM_OK);
  Folder(m, kFolderFirst, 2, 0, 0x331);
  ASSERT_EQ(sim.phone_set(kZ7Serial, "kellog.wrap", "1"), SIM_OK);
  // Position 7 is the last in folder 1, so going on from it wraps to position 3 instead of giving
  // SIM_KEL_PAST_END.
  Folder(m, kFolderNext, 1, 7, SIM_OK);
  EXPECT_EQ(m.position, 3);
  EXPECT_EQ(svc.kelFree(conn, 0x303, &m), SIM_OK);
  Finish();
}

// Calls that break the ownership and handle rules get an error code and are counted, and they
// leave nothing outstanding.
TEST_F(KelTest, DoubleFreeAndClosedConnectionAreCounted) {
  KelFolderMessage m{};
  ASSERT_EQ(sim.phone_set(kZ7Serial, "kellog", "folder=1 text1=A time=2026-01-01"), SIM_OK);
  Folder(m, kFolderFirst, 1, 0xFFFF, SIM_OK);
  EXPECT_EQ(svc.kelFree(conn, 0x303, &m), SIM_OK);
  EXPECT_EQ(svc.kelFree(conn, 0x303, &m), SIM_E_BAD_FREE);
  // 0x77 is not a handle that any open returned. The send and the close below each count once,
  // which makes the two closed-link calls.
  EXPECT_EQ(svc.kelSend(reinterpret_cast<void*>(0x77), 0x303, &m), SIM_E_CLOSED_LINK);
  EXPECT_EQ(svc.kelClose(reinterpret_cast<void*>(0x77)), SIM_E_CLOSED_LINK);
  SIM_COUNTERS c = Counters();
  EXPECT_EQ(c.double_frees, 1u);
  EXPECT_EQ(c.closed_link_calls, 2u);
  EXPECT_EQ(c.outstanding_blocks + c.outstanding_strings, 0u);
}

}  // namespace
}  // namespace simtest
