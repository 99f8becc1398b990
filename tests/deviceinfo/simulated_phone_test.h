#pragma once
// The test bed of the client-level tests of device information and device control: the
// simulated world of simphone.dll (loaded once per test program from bin\sim\), the
// registry pointing PhoneAPI64.dll at the simulator's service libraries, and a fresh
// world of two phones for every test. At the end of every test nothing the simulator
// handed out may be outstanding: no payload, block or string unfreed, no link or
// interface left open or registered, no library left initialized.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "phoneapi.h"
#include "simphone_loader.h"

namespace phonetest {

// A phone of the DXIF platform with every device-information item, and a Z7 phone.
inline constexpr char kTestWorld[] =
    "[phone DX100]\n"
    "platform = 0x2000020\n"
    "connection = media=4 text1=\"USB\" value1=1\n"
    "di.text1 = \"Tandemy D7 Pro\"\n"
    "di.text3 = \"Tandemy\"\n"
    "di.text4 = \"FW 4.2.1\"\n"
    "di.address = 00:1A:2B:3C:4D:5E\n"
    "di.platform = 7,3,1024\n"
    "battery = 82,1\n"
    "network = 4\n"
    "operator = 244,91,1,\"Nordlink\"\n"
    "[phone Z7100]\n"
    "platform = 0x1000001\n"
    "connection = media=2 text1=\"Bluetooth\" value1=1\n";

inline constexpr wchar_t kDxifPhone[] = L"DX100";
inline constexpr wchar_t kZ7Phone[] = L"Z7100";

// The simulator of this test program, loaded on first use and kept for the program's life.
inline SimPhone& Sim() {
  static SimPhone sim = SimPhone::LoadBesideProgram();
  return sim;
}

// A fault of the DXIF library for `count` calls of `entry` (message and selector 0 = any).
inline SIM_FAULT DxifFault(const char* entry, uint32_t message, uint32_t selector, uint32_t action, uint32_t code,
                           uint32_t value = 0, uint32_t count = 1) {
  SIM_FAULT fault = MakeSimFault(SIM_LIB_DXIF, entry, action);
  fault.message = message;
  fault.selector = selector;
  fault.count = count;
  fault.code = code;
  fault.value = value;
  return fault;
}

class SimulatedPhoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Sim()) << Sim().error();
    ASSERT_EQ(SIM_OK, Sim().reset());
    ASSERT_EQ(SIM_OK, Sim().load_world_text(kTestWorld)) << Sim().last_error();
    ASSERT_EQ(SIM_OK, Sim().install_registry(nullptr));
  }

  void TearDown() override {
    if (!Sim()) return;
    SIM_COUNTERS c;
    ASSERT_EQ(SIM_OK, Sim().ReadCounters(c));
    EXPECT_EQ(0u, Sim().outstanding())
        << "payloads " << c.outstanding_payloads << ", blocks " << c.outstanding_blocks << ", strings "
        << c.outstanding_strings << ", links " << c.open_dxif_links << ", interfaces " << c.dxif_interfaces
        << ", managers " << c.open_managers;
    EXPECT_EQ(0u, c.initialized[SIM_LIB_DXIF]) << "DXIF library still initialized";
    EXPECT_EQ(0u, c.initialized[SIM_LIB_QEN]) << "device-management library still initialized";
    EXPECT_EQ(0u, c.bad_frees + c.double_frees + c.closed_link_calls + c.bad_requests)
        << "bad frees " << c.bad_frees << ", double frees " << c.double_frees << ", closed-link calls "
        << c.closed_link_calls << ", bad requests " << c.bad_requests;
  }

  static void AddFault(const SIM_FAULT& fault) { ASSERT_EQ(SIM_OK, Sim().fault_add(&fault)); }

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

  // The request record of journal entry `index`, as it reached the phone.
  static std::vector<uint8_t> RecordOf(uint32_t index) {
    uint32_t length = 0;
    Sim().journal_record(index, nullptr, 0, &length);
    std::vector<uint8_t> bytes(length);
    Sim().journal_record(index, bytes.data(), length, &length);
    return bytes;
  }

  // Block `block` of journal entry `index` (a string comes with its terminator).
  static std::vector<uint8_t> BlockOf(uint32_t index, uint32_t block) {
    uint32_t length = 0;
    Sim().journal_block(index, block, nullptr, 0, &length);
    std::vector<uint8_t> bytes(length);
    Sim().journal_block(index, block, bytes.data(), length, &length);
    return bytes;
  }

  // The simulated phone's state for key, as text.
  static std::string PhoneState(const char* serial, const char* key) {
    char value[512] = {};
    if (Sim().phone_get(serial, key, value, sizeof value) != SIM_OK) return "<unknown key>";
    return value;
  }
};

// A UTF-16 text as the bytes of a system string block, with its terminator.
inline std::vector<uint8_t> TextBytes(const std::wstring& text) {
  const auto* begin = reinterpret_cast<const uint8_t*>(text.c_str());
  return std::vector<uint8_t>(begin, begin + (text.size() + 1) * sizeof(wchar_t));
}

}  // namespace phonetest
