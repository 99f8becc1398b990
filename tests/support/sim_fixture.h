#pragma once
// The one simulator fixture of the tests: the simulated world of simphone.dll (loaded once
// per test program from bin\sim\), reset before every test, optionally loaded with a world
// and with the registry pointing PhoneAPI64.dll at the simulator's service libraries; the
// journal and counters read back as tests assert them; and the check that a test ends
// with nothing outstanding: no payload, block or string unfreed, no link, connection,
// manager, interface or subscription left open, no library left initialized, no bad or
// double free, no call on a closed link, no malformed request.
//
// Typical usage:
//   class MyTest : public phonetest::SimPhoneFixture {
//    protected:
//     MyTest() : SimPhoneFixture({kMyWorld, phonetest::kPointRegistryAtSimulator}) {}
//   };
//   TEST_F(MyTest, X) { ... EXPECT_EQ(RecordOf(SendsOf(0x0B01).at(0)), expected); }
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "simphone_loader.h"

namespace phonetest {

// The simulator of this test program, loaded on first use and kept for the program's life.
inline SimPhone& Sim() {
  static SimPhone sim = SimPhone::LoadBesideProgram();
  return sim;
}

// Folder of the simulator's service libraries, with a trailing backslash.
inline std::string SimFolder() { return SimPhone::ProgramFolder() + "sim\\"; }

inline SIM_COUNTERS ReadCounters(SimPhone& sim) {
  SIM_COUNTERS counters = {};
  sim.ReadCounters(counters);
  return counters;
}

// A readable list of the simulator's counters that must end at zero, for failure messages.
inline std::string DescribeOutstanding(SimPhone& sim) {
  SIM_COUNTERS c = ReadCounters(sim);
  return "initialized qen/dxif/kel " + std::to_string(c.initialized[SIM_LIB_QEN]) + "/" +
         std::to_string(c.initialized[SIM_LIB_DXIF]) + "/" + std::to_string(c.initialized[SIM_LIB_KEL]) +
         ", managers " + std::to_string(c.open_managers) + ", dxif links " + std::to_string(c.open_dxif_links) +
         ", kel connections " + std::to_string(c.open_kel_connections) + ", interfaces " +
         std::to_string(c.dxif_interfaces + c.kel_interfaces) + ", subscriptions " +
         std::to_string(c.kel_subscriptions) + ", payloads " + std::to_string(c.outstanding_payloads) +
         ", blocks " + std::to_string(c.outstanding_blocks) + ", strings " + std::to_string(c.outstanding_strings) +
         ", bad frees " + std::to_string(c.bad_frees) + ", double frees " + std::to_string(c.double_frees) +
         ", closed-link calls " + std::to_string(c.closed_link_calls) + ", bad requests " +
         std::to_string(c.bad_requests);
}

// A fault of library `library` for `count` calls of `entry` (message and selector 0 = any).
inline SIM_FAULT LibraryFault(uint32_t library, const char* entry, uint32_t message, uint32_t selector,
                              uint32_t action, uint32_t code, uint32_t value = 0, uint32_t count = 1) {
  SIM_FAULT fault = MakeSimFault(library, entry, action);
  fault.message = message;
  fault.selector = selector;
  fault.count = count;
  fault.code = code;
  fault.value = value;
  return fault;
}

// The same for the DXIF library.
inline SIM_FAULT DxifFault(const char* entry, uint32_t message, uint32_t selector, uint32_t action, uint32_t code,
                           uint32_t value = 0, uint32_t count = 1) {
  return LibraryFault(SIM_LIB_DXIF, entry, message, selector, action, code, value, count);
}

// A UTF-16 text as the bytes of a system string block, with its terminator.
inline std::vector<uint8_t> TextBytes(const std::wstring& text) {
  const auto* begin = reinterpret_cast<const uint8_t*>(text.c_str());
  return std::vector<uint8_t>(begin, begin + (text.size() + 1) * sizeof(wchar_t));
}

// What SetUp prepares beyond a reset simulator, and what TearDown checks.
struct SimSetup {
  const char* world = nullptr;           // world text loaded for every test; null: none
  bool pointRegistryAtSimulator = false;  // the registry values naming bin\sim's libraries
  bool checkCleanEndAtTearDown = true;    // ExpectCleanEnd after every test
  // Whether the clean end also requires every library terminated and no call on a closed
  // link or malformed request. Off for tests that provoke those on purpose (unload and
  // reload with links open, broken builds of a library).
  bool checkMisuse = true;
};

class SimPhoneFixture : public ::testing::Test {
 protected:
  explicit SimPhoneFixture(SimSetup setup = {}) : setup_(setup) {}

  void SetUp() override {
    ASSERT_TRUE(Sim()) << Sim().error();
    ASSERT_EQ(SIM_OK, Sim().reset());
    if (setup_.world != nullptr) LoadWorld(setup_.world);
    if (setup_.pointRegistryAtSimulator) ASSERT_EQ(SIM_OK, Sim().install_registry(nullptr));
  }

  void TearDown() override {
    if (Sim() && setup_.checkCleanEndAtTearDown) ExpectCleanEnd();
  }

  // Nothing open, registered, subscribed, handed out or initialized, and no misuse seen;
  // deliveries still in flight are waited for first.
  void ExpectCleanEnd() const {
    EXPECT_EQ(SIM_OK, Sim().wait_idle(5000));
    SIM_COUNTERS c = ReadCounters(Sim());
    EXPECT_EQ(0u, Sim().outstanding()) << DescribeOutstanding(Sim());
    EXPECT_EQ(0u, c.bad_frees + c.double_frees) << DescribeOutstanding(Sim());
    if (!setup_.checkMisuse) return;
    EXPECT_EQ(0u, c.initialized[SIM_LIB_QEN] + c.initialized[SIM_LIB_DXIF] + c.initialized[SIM_LIB_KEL])
        << DescribeOutstanding(Sim());
    EXPECT_EQ(0u, (closedLinkCallsAllowed_ ? 0u : c.closed_link_calls) + c.bad_requests) << DescribeOutstanding(Sim());
  }

  // For a test that closes a link under a call on purpose: that call, and the release of
  // its reply, reach the library on a closed link.
  void AllowCallsOnClosedLinks() { closedLinkCallsAllowed_ = true; }

  bool closedLinkCallsAllowed_ = false;

  static void LoadWorld(const char* text) { ASSERT_EQ(SIM_OK, Sim().load_world_text(text)) << Sim().last_error(); }
  static void AddFault(const SIM_FAULT& fault) { ASSERT_EQ(SIM_OK, Sim().fault_add(&fault)); }
  static SIM_COUNTERS Counters() { return ReadCounters(Sim()); }

  // Journal indices of the DXIFAPI_SendMessage calls of message `identifier`.
  static std::vector<uint32_t> SendsOf(uint32_t identifier) { return CallsOf("DXIFAPI_SendMessage", identifier); }

  // Journal indices of the calls of entry point `name` (with message `identifier`, 0 = any).
  static std::vector<uint32_t> CallsOf(const char* name, uint32_t identifier = 0) {
    std::vector<uint32_t> found;
    for (uint32_t i = 0, n = Sim().journal_count(); i < n; ++i) {
      SIM_JOURNAL_ENTRY entry = {};
      entry.size = sizeof entry;
      if (Sim().journal_get(i, &entry) != SIM_OK) continue;
      if (entry.kind == SIM_JOURNAL_CALL && std::string(entry.entry) == name &&
          (identifier == 0 || entry.message == identifier)) {
        found.push_back(i);
      }
    }
    return found;
  }

  // Journal entry `index` (negative: counted from the end).
  static SIM_JOURNAL_ENTRY Journal(int64_t index) {
    SIM_JOURNAL_ENTRY entry = {};
    entry.size = sizeof entry;
    const uint32_t count = Sim().journal_count();
    EXPECT_EQ(SIM_OK, Sim().journal_get(JournalIndex(index), &entry)) << "journal entry " << index << " of " << count;
    return entry;
  }

  // The request record of journal entry `index` (negative: from the end), as it reached
  // the phone.
  static std::vector<uint8_t> RecordOf(int64_t index) {
    uint32_t length = 0;
    Sim().journal_record(JournalIndex(index), nullptr, 0, &length);
    std::vector<uint8_t> bytes(length);
    Sim().journal_record(JournalIndex(index), bytes.data(), length, &length);
    return bytes;
  }

  // Block `block` of journal entry `index` (negative: from the end); a string comes with
  // its terminator.
  static std::vector<uint8_t> BlockOf(int64_t index, uint32_t block) {
    uint32_t length = 0;
    Sim().journal_block(JournalIndex(index), block, nullptr, 0, &length);
    std::vector<uint8_t> bytes(length);
    Sim().journal_block(JournalIndex(index), block, bytes.data(), length, &length);
    return bytes;
  }

  // The simulated phone's state for `key`, as text.
  static std::string PhoneState(const char* serial, const char* key) {
    char value[512] = {};
    if (Sim().phone_get(serial, key, value, sizeof value) != SIM_OK) return "<unknown key>";
    return value;
  }

 private:
  static uint32_t JournalIndex(int64_t index) {
    return static_cast<uint32_t>(index < 0 ? Sim().journal_count() + index : index);
  }

  SimSetup setup_;
};

inline constexpr bool kPointRegistryAtSimulator = true;

}  // namespace phonetest
