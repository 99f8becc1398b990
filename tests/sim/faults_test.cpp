// Scripted faults: failures, causes, other info types, null payloads, malformed and
// truncated replies, replies pointing into unreadable memory, delays and calls held at a
// gate until the test releases them.
#include <cstring>

#include "sim_test_support.h"

namespace simtest {
namespace {

// True when exactly `bytes` bytes from p are readable and the byte after them is not.
bool EndsAtNoAccess(const void* p, size_t bytes) {
  return !IsBadReadPtr(p, bytes) && IsBadReadPtr(static_cast<const uint8_t*>(p) + bytes, 1);
}

uint32_t HandedOut(const SIM_COUNTERS& c) { return c.outstanding_payloads + c.outstanding_blocks + c.outstanding_strings; }

class FaultsTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    link = OpenDxif();
  }

 public:
  uint32_t Ask(uint16_t type, DxifDeviceInfoMessage* m) {
    *m = DxifDeviceInfoMessage{24, 0x0B01, type, {}, nullptr};
    return svc.dxifSend(link, m, 0);
  }

 protected:
  void* link = nullptr;
};

TEST_F(FaultsTest, DeviceInformationRepliesAsScripted) {
  struct Case {
    const char* what;
    uint32_t action, count, code, value;
    uint32_t result;
    uint16_t replyType;
    bool payload;
  } cases[] = {
      {"fail", SIM_FAULT_FAIL, 1, 0x80100026, 0, 0x80100026, 6, false},
      {"other info type", SIM_FAULT_INFO_TYPE, 1, 0, 7, SIM_OK, 7, true},
      {"null payload", SIM_FAULT_NULL_PAYLOAD, 1, 0, 0, SIM_OK, 6, false},
      {"truncated", SIM_FAULT_TRUNCATED, 1, 0, 4, SIM_OK, 6, true},
      {"delay", SIM_FAULT_DELAY, 1, 0, 10, SIM_OK, 6, true},
  };
  for (const Case& c : cases) {
    AddFault(SIM_LIB_DXIF, "DXIFAPI_SendMessage", 0x0B01, 6, c.action, c.count, c.code, c.value);
    DxifDeviceInfoMessage m;
    EXPECT_EQ(Ask(6, &m), c.result) << c.what;
    EXPECT_EQ(m.infoType, c.replyType) << c.what;
    EXPECT_EQ(m.payload != nullptr, c.payload) << c.what;
    if (c.action == SIM_FAULT_TRUNCATED) EXPECT_TRUE(EndsAtNoAccess(m.payload, 4)) << c.what;
    if (m.payload) EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK) << c.what;
    // Used up: the next call is answered normally; other types were never affected.
    EXPECT_EQ(Ask(6, &m), SIM_OK) << c.what;
    EXPECT_EQ(static_cast<uint8_t*>(m.payload)[8], 82) << c.what;
    EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK);
  }
  CloseDxif(link);
  ExpectCleanEnd();
}

// Replies that a reader cannot follow safely: every byte the reply promises up to the
// defect is readable, the defect itself faults, and the free of the reply releases all
// that was allocated for it (nothing is handed over to the caller).
TEST_F(FaultsTest, DeviceInformationRepliesPointingIntoUnreadableMemory) {
  constexpr size_t kHeap = SIZE_MAX;  // an ordinary heap payload, not placed at an edge
  struct Case {
    const char* what;
    uint32_t action, value;
    uint16_t type;
    size_t readable;        // bytes readable from the payload pointer up to a no-access page
    bool innerUnreadable;   // the pointer inside the payload points into a no-access page
    const wchar_t* text;    // the characters of an unterminated text, else null
    uint32_t handedOut;     // payloads, blocks and strings outstanding until the free
  } cases[] = {
      {"payload into no-access memory", SIM_FAULT_UNREADABLE_PAYLOAD, 0, 6, 0, false, nullptr, 0},
      {"text payload into no-access memory", SIM_FAULT_UNREADABLE_PAYLOAD, 0, 1, 0, false, nullptr, 0},
      {"battery payload of nine bytes", SIM_FAULT_TRUNCATED, 9, 6, 9, false, nullptr, 1},
      {"payload truncated to nothing keeps one byte", SIM_FAULT_TRUNCATED, 0, 7, 1, false, nullptr, 1},
      {"address block in no-access memory", SIM_FAULT_UNREADABLE_POINTER, 0, 2, kHeap, true, nullptr, 1},
      {"operator text in no-access memory", SIM_FAULT_UNREADABLE_POINTER, 0, 8, kHeap, true, nullptr, 1},
      {"text without terminator", SIM_FAULT_UNTERMINATED_TEXT, 0, 3, 18, false, L"Version 3", 1},
      {"operator text without terminator", SIM_FAULT_UNTERMINATED_TEXT, 0, 8, kHeap, false, L"Alvanet", 2},
      {"no pointer to spoil: normal answer", SIM_FAULT_UNREADABLE_POINTER, 0, 7, kHeap, false, nullptr, 1},
  };
  const uint32_t handedOverBefore = Counters().strings_handed_over;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddFault(SIM_LIB_DXIF, "DXIFAPI_SendMessage", 0x0B01, c.type, c.action, 1, 0, c.value);
    DxifDeviceInfoMessage m;
    ASSERT_EQ(Ask(c.type, &m), SIM_OK);
    EXPECT_EQ(m.infoType, c.type);
    ASSERT_NE(m.payload, nullptr);
    if (c.readable != kHeap) EXPECT_TRUE(EndsAtNoAccess(m.payload, c.readable));
    if (c.readable == kHeap) EXPECT_FALSE(IsBadReadPtr(m.payload, 16));
    if (c.text && c.type != 8) {
      EXPECT_EQ(memcmp(m.payload, c.text, c.readable), 0);
    }
    if (c.type == 2 || c.type == 8) {
      const void* inner = *reinterpret_cast<void* const*>(static_cast<uint8_t*>(m.payload) + (c.type == 2 ? 8 : 16));
      EXPECT_EQ(IsBadReadPtr(inner, 1) != 0, c.innerUnreadable);
      if (c.text) {
        size_t bytes = wcslen(c.text) * sizeof(wchar_t);
        EXPECT_TRUE(EndsAtNoAccess(inner, bytes));
        EXPECT_EQ(memcmp(inner, c.text, bytes), 0);
        EXPECT_EQ(*(static_cast<const uint32_t*>(inner) - 1), bytes) << "the length prefix of a system string";
      }
    }
    if (c.type == 7 && c.readable == kHeap) EXPECT_EQ(static_cast<uint8_t*>(m.payload)[8], 4);
    EXPECT_EQ(HandedOut(Counters()), c.handedOut);
    EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK);
    EXPECT_EQ(HandedOut(Counters()), 0u);
  }
  EXPECT_EQ(Counters().strings_handed_over, handedOverBefore) << "no text of a malformed reply is handed over";
  // A reply into no-access memory that its reader never frees leaves nothing behind.
  AddFault(SIM_LIB_DXIF, "DXIFAPI_SendMessage", 0x0B01, 0, SIM_FAULT_UNREADABLE_PAYLOAD, 1, 0, 0);
  DxifDeviceInfoMessage m;
  ASSERT_EQ(Ask(5, &m), SIM_OK);
  EXPECT_TRUE(IsBadReadPtr(m.payload, 1));
  CloseDxif(link);
  ExpectCleanEnd();
}

TEST_F(FaultsTest, EveryCallFaultsStayUntilCleared) {
  AddFault(SIM_LIB_DXIF, "", 0x405, 0, SIM_FAULT_CAUSE, 0, SIM_DXIF_REJECTED, 0x33);
  for (int i = 0; i < 3; ++i) {
    DxifStatusMessage m{32, 0x405};
    EXPECT_EQ(svc.dxifSend(link, &m, 0), SIM_DXIF_REJECTED);
    EXPECT_EQ(m.noCall, 0x33);
  }
  ASSERT_EQ(sim.fault_clear(), SIM_OK);
  DxifStatusMessage m{32, 0x405};
  EXPECT_EQ(svc.dxifSend(link, &m, 0), SIM_OK);
  EXPECT_EQ(m.noCall, 1);
  // Rejecting a call creation still leaves the number block to the free call.
  AddFault(SIM_LIB_DXIF, "DXIFAPI_SendMessage", 0x401, 0, SIM_FAULT_CAUSE, 1, SIM_DXIF_REJECTED, 0x11);
  auto* number = HeapZero<DxifNumberBlock>();
  *number = DxifNumberBlock{16, 1, 0, 0, SysAllocString(L"+49")};
  DxifCreateMessage create{32, 0x401, 0, {}, number};
  EXPECT_EQ(svc.dxifSend(link, &create, 0), SIM_DXIF_REJECTED);
  EXPECT_EQ(create.callId, 0xFF);
  EXPECT_EQ(create.cause, 0x11);
  EXPECT_EQ(svc.dxifFree(link, &create), SIM_OK);
  EXPECT_EQ(Counters().foreign_blocks_released, 2u);
  CloseDxif(link);
  ExpectCleanEnd();
}

TEST_F(FaultsTest, MalformedCountsExceedTheirArrays) {
  ASSERT_EQ(sim.phone_set(kDxifSerial, "log", "id=1 time=2026-01-01"), SIM_OK);
  AddFault(SIM_LIB_DXIF, "DXIFAPI_SendMessage", 0x1002, 0, SIM_FAULT_MALFORMED, 1, 0, 5);
  DxifLogReadMessage m{24, 0x1002};
  ASSERT_EQ(svc.dxifSend(link, &m, 0), SIM_OK);
  EXPECT_EQ(m.entryCount, 6u);
  // The array holds the one entry and ends at a no-access page, so reading on faults.
  EXPECT_TRUE(EndsAtNoAccess(m.entries, sizeof(DxifLogEntryRecord)));
  EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK);
  CloseDxif(link);
  ExpectCleanEnd();
}

// True when `p` is a block of the process heap of exactly `bytes` bytes and the `tail`
// bytes after it can be read.
bool InHeapBeforeReadable(const void* p, size_t bytes, size_t tail) {
  return HeapValidate(GetProcessHeap(), 0, p) && HeapSize(GetProcessHeap(), 0, p) == bytes &&
         !IsBadReadPtr(static_cast<const uint8_t*>(p) + bytes, tail);
}

// The same counts and cuts in the heap: the array or payload is a heap block of its own
// size, and the bytes a reader that believes the count would go on to read are readable.
TEST_F(FaultsTest, MalformedInHeapOverCountsIntoReadableMemory) {
  ASSERT_EQ(sim.phone_set(kDxifSerial, "log", "id=1 time=2026-01-01"), SIM_OK);
  AddFault(SIM_LIB_DXIF, "DXIFAPI_SendMessage", 0x1002, 0, SIM_FAULT_MALFORMED_IN_HEAP, 1, 0, 2);
  DxifLogReadMessage m{24, 0x1002};
  ASSERT_EQ(svc.dxifSend(link, &m, 0), SIM_OK);
  EXPECT_EQ(m.entryCount, 3u);
  EXPECT_TRUE(InHeapBeforeReadable(m.entries, sizeof(DxifLogEntryRecord), 2 * sizeof(DxifLogEntryRecord)));
  EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK);
  AddFault(SIM_LIB_DXIF, "DXIFAPI_SendMessage", 0x0B01, 6, SIM_FAULT_MALFORMED_IN_HEAP, 1, 0, 9);
  DxifDeviceInfoMessage info;
  ASSERT_EQ(Ask(6, &info), SIM_OK);
  EXPECT_TRUE(InHeapBeforeReadable(info.payload, 9, 1)) << "a battery payload without its second value";
  EXPECT_EQ(svc.dxifFree(link, &info), SIM_OK);
  CloseDxif(link);

  void* conn = OpenKel();
  ASSERT_EQ(sim.phone_set(kZ7Serial, "kellog", "folder=2 text1=A text2=B time=2026-01-01"), SIM_OK);
  AddFault(SIM_LIB_KEL, "KelSendMessage", 0x303, 2, SIM_FAULT_MALFORMED_IN_HEAP, 1, 0, 0);
  KelFolderMessage folder = KelFolderMessage{32, kFolderFirst, 1, 0, 2, 0xFFFF};
  ASSERT_EQ(svc.kelSend(conn, 0x303, &folder), SIM_OK);
  EXPECT_EQ(folder.subBlockCount, 4) << "a value of 0 adds one";
  EXPECT_TRUE(InHeapBeforeReadable(folder.subBlocks, 3 * sizeof(KelSubBlock), sizeof(KelSubBlock)));
  EXPECT_EQ(svc.kelFree(conn, 0x303, &folder), SIM_OK);
  CloseKel(conn);
  ExpectCleanEnd();
}

TEST_F(FaultsTest, BlockedCallWaitsForTheGate) {
  AddFault(SIM_LIB_DXIF, "DXIFAPI_SendMessage", 0x0B01, 0, SIM_FAULT_BLOCK, 1, 0, 42);
  struct Args {
    FaultsTest* self;
    DxifDeviceInfoMessage m;
    uint32_t result;
  } args{this, {}, 1};
  OwnedHandle t(CreateThread(nullptr, 0, [](void* p) -> DWORD {
    auto* a = static_cast<Args*>(p);
    a->result = a->self->Ask(7, &a->m);
    return 0;
  }, &args, 0, nullptr));
  ASSERT_EQ(sim.gate_wait_arrived(42, 5000), SIM_OK);
  // While held, the world answers other calls.
  DxifStatusMessage status{32, 0x405};
  EXPECT_EQ(svc.dxifSend(link, &status, 0), SIM_OK);
  EXPECT_EQ(args.result, 1u);
  ASSERT_EQ(sim.gate_release(42), SIM_OK);
  ASSERT_EQ(WaitForSingleObject(t.get(), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(args.result, SIM_OK);
  EXPECT_EQ(static_cast<uint8_t*>(args.m.payload)[8], 4);
  EXPECT_EQ(svc.dxifFree(link, &args.m), SIM_OK);
  EXPECT_EQ(sim.gate_wait_arrived(43, 10), SIM_E_TIMEOUT);
  CloseDxif(link);
  ExpectCleanEnd();
}

TEST_F(FaultsTest, EntryPointsOfEveryLibraryCanFail) {
  CloseDxif(link);
  struct Case {
    uint32_t library;
    const char* entry;
  } cases[] = {{SIM_LIB_QEN, "QENAOpenDM"}, {SIM_LIB_DXIF, "DXIFAPI_OpenHandle"}, {SIM_LIB_KEL, "KelOpenConnectionUsingSN"},
               {SIM_LIB_DXIF, "DXIFAPI_Initialize"}};
  for (const Case& c : cases) AddFault(c.library, c.entry, 0, 0, SIM_FAULT_FAIL, 1, 0x80000005, 0);
  EXPECT_EQ(svc.dxifInitialize(10, 0), 0x80000005u);
  ASSERT_EQ(svc.qenInitialize(30, 0), SIM_OK);
  ASSERT_EQ(svc.dxifInitialize(10, 0), SIM_OK);
  ASSERT_EQ(svc.kelInitialize(10, 0), SIM_OK);
  void* h = nullptr;
  uint32_t media = 1;
  EXPECT_EQ(svc.openDM(&h), 0x80000005u);
  EXPECT_EQ(svc.dxifOpen(kDxifSerialW, &media, &h), 0x80000005u);
  EXPECT_EQ(svc.kelOpen(kZ7SerialW, &media, &h), 0x80000005u);
  EXPECT_EQ(h, nullptr);
  SIM_COUNTERS c = Counters();
  EXPECT_EQ(c.initialize_calls[SIM_LIB_DXIF], 3u);  // two from the fixture's open and this test
  EXPECT_EQ(svc.qenTerminate(0), SIM_OK);
  EXPECT_EQ(svc.dxifTerminate(0), SIM_OK);
  EXPECT_EQ(svc.kelTerminate(0), SIM_OK);
  ExpectCleanEnd();
}

TEST_F(FaultsTest, KelRepliesAsScripted) {
  CloseDxif(link);
  void* conn = OpenKel();
  ASSERT_EQ(sim.phone_set(kZ7Serial, "kellog", "folder=2 text1=A text2=B time=2026-01-01"), SIM_OK);
  AddFault(SIM_LIB_KEL, "KelSendMessage", 0x303, 2, SIM_FAULT_NULL_PAYLOAD, 1, 0, 0);
  AddFault(SIM_LIB_KEL, "KelSendMessage", 0x303, 2, SIM_FAULT_MALFORMED, 1, 0, 2);
  AddFault(SIM_LIB_KEL, "KelSendMessage", 0x303, 2, SIM_FAULT_FAIL, 1, 0x33B, 0);
  KelFolderMessage m{};
  m = KelFolderMessage{32, kFolderFirst, 1, 0, 2, 0xFFFF};
  EXPECT_EQ(svc.kelSend(conn, 0x303, &m), SIM_OK);
  EXPECT_EQ(m.subBlockCount, 3);
  EXPECT_EQ(m.subBlocks, nullptr);
  EXPECT_EQ(svc.kelSend(conn, 0x303, &m), SIM_OK);
  EXPECT_EQ(m.subBlockCount, 5);
  EXPECT_TRUE(EndsAtNoAccess(m.subBlocks, 3 * sizeof(KelSubBlock)));
  EXPECT_EQ(svc.kelFree(conn, 0x303, &m), SIM_OK);
  EXPECT_EQ(svc.kelSend(conn, 0x303, &m), 0x33Bu);
  EXPECT_EQ(m.subBlocks, nullptr);
  CloseKel(conn);
  ExpectCleanEnd();
}

// A reset lets go of a call held at a gate; the call then finds the world empty.
TEST_F(FaultsTest, ResetReleasesAHeldCallSafely) {
  AddFault(SIM_LIB_DXIF, "DXIFAPI_OpenHandle", 0, 0, SIM_FAULT_BLOCK, 1, 0, 5);
  struct Args {
    Services* svc;
    uint32_t result;
  } args{&svc, 1};
  OwnedHandle t(CreateThread(nullptr, 0, [](void* p) -> DWORD {
    auto* a = static_cast<Args*>(p);
    uint32_t media = 4;
    void* other = nullptr;
    a->result = a->svc->dxifOpen(kDxifSerialW, &media, &other);
    return 0;
  }, &args, 0, nullptr));
  ASSERT_EQ(sim.gate_wait_arrived(5, 5000), SIM_OK);
  ASSERT_EQ(sim.reset(), SIM_OK);
  ASSERT_EQ(WaitForSingleObject(t.get(), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(args.result, SIM_E_UNKNOWN_PHONE);
  EXPECT_EQ(sim.outstanding(), 0u);
}

// Pointers that are null or point nowhere are answered with a code, never a crash.
TEST_F(FaultsTest, UnreadablePointersAreRefused) {
  auto* nowhere = reinterpret_cast<void*>(static_cast<uintptr_t>(0x10));
  auto* nowhereText = static_cast<const wchar_t*>(nowhere);
  uint32_t media = 1;
  void* out = nullptr;
  struct Case {
    const char* what;
    uint32_t result;
  } cases[] = {
      {"send of an unreadable record", svc.dxifSend(link, nowhere, 0)},
      {"free of an unreadable record", svc.dxifFree(link, nowhere)},
      {"open with an unreadable serial", svc.dxifOpen(nowhereText, &media, &out)},
      {"open with an unreadable media value", svc.dxifOpen(kDxifSerialW, static_cast<uint32_t*>(nowhere), &out)},
      {"open with an unwritable handle", svc.dxifOpen(kDxifSerialW, &media, static_cast<void**>(nowhere))},
      {"Kel send of an unreadable record", svc.kelSend(link, 0x303, nowhere)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, SIM_E_BAD_ARGUMENT) << c.what;
  auto* number = HeapZero<DxifNumberBlock>();
  *number = DxifNumberBlock{16, 1, 0, 0, const_cast<wchar_t*>(nowhereText)};
  DxifCreateMessage create{32, 0x401, 0, {}, number};
  EXPECT_EQ(svc.dxifSend(link, &create, 0), SIM_DXIF_REJECTED);
  EXPECT_EQ(create.cause, SIM_CAUSE_BAD_NUMBER);
  HeapFree(GetProcessHeap(), 0, number);
  EXPECT_EQ(Counters().open_dxif_links, 1u);
}

}  // namespace
}  // namespace simtest
