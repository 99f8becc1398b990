#pragma once
// The test bed of the call-control tests: a call-control handle on one simulated phone
// (DXIF or Z7), and a client notification interface that writes down everything it is
// told, with the thread it was told on, while the library's record is still valid.
//
// Typical usage:
//   class MyTest : public CallControlClientTest { ... };
//   OpenPhone(kZ7Phone);
//   Register(sink_);
//   Sim().event_link_notice("Z7100");
//   auto heard = sink_.Await(1);            // bounded: fails after 5 s
//   EXPECT_EQ(CC_NTF_LINK, heard[0].kind);
//
// At the end of every test the handle is closed, the family terminated and nothing the
// simulator handed out may be outstanding (SimulatedPhoneTest's TearDown).
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "phoneapi.h"
#include "family_fixture.h"
#include "recorded.h"

namespace phonetest {

inline constexpr char kDxifSerial[] = "DX100";
inline constexpr char kZ7Serial[] = "Z7100";

// One number of a notification or status record, copied.
struct HeardNumber {
  uint8_t kind = 0, attribute = 0, type = 0;
  bool present = false;  // the number pointer was not null
  std::wstring text;
  bool operator==(const HeardNumber& o) const {
    return kind == o.kind && attribute == o.attribute && type == o.type && present == o.present && text == o.text;
  }
};

// A CCAPI_CALL_INFO as far as it can be compared.
struct HeardCall {
  uint32_t size = 0;
  uint8_t callType = 0, callId = 0, callState = 0, callStateDetail = 0, callFlags = 0, numberCount = 0;
  bool numbersPresent = false;
  std::vector<HeardNumber> numbers;
};

inline HeardCall CopyCall(const CCAPI_CALL_INFO& info) {
  HeardCall c;
  c.size = info.size;
  c.callType = info.callType;
  c.callId = info.callId;
  c.callState = info.callState;
  c.callStateDetail = info.callStateDetail;
  c.callFlags = info.callFlags;
  c.numberCount = info.numberCount;
  c.numbersPresent = info.numbers != nullptr;
  for (uint32_t i = 0; info.numbers != nullptr && i < info.numberCount; ++i) {
    const CCAPI_NUMBER_INFO& n = info.numbers[i];
    HeardNumber h;
    h.kind = n.numberKind;
    h.attribute = n.numberAttribute;
    h.type = n.numberType;
    h.present = n.number != nullptr;
    if (n.number != nullptr) h.text = n.number;
    c.numbers.push_back(h);
  }
  return c;
}

// One notification as the client heard it.
struct Heard {
  bool link = false;  // OnLinkNotify
  uint32_t reserved = 0, kind = 0, value = 0;
  bool hasInfo = false;
  HeardCall info;
  DWORD thread = 0;
  std::string sink;  // the name of the interface that heard it
};

// Everything heard, in the order heard, by one or more sinks; waits are bounded.
using Transcript = Recorded<Heard>;

// A client interface that writes each notification into a transcript, and may then do
// something more on the worker thread (throw, fault, close the handle ...).
class RecordingSink : public ICallControlNotify {
 public:
  explicit RecordingSink(Transcript& transcript, std::string name = "sink")
      : transcript_(transcript), name_(std::move(name)) {}

  uint32_t OnCallNotify(uint32_t reserved, uint32_t kind, uint32_t value, CCAPI_CALL_INFO* info) override {
    Heard h;
    h.reserved = reserved;
    h.kind = kind;
    h.value = value;
    h.hasInfo = info != nullptr;
    if (info != nullptr) h.info = CopyCall(*info);
    h.thread = ::GetCurrentThreadId();
    h.sink = name_;
    transcript_.Add(std::move(h));
    if (then) then();
    return 0;
  }
  uint32_t OnLinkNotify() override {
    Heard h;
    h.link = true;
    h.thread = ::GetCurrentThreadId();
    h.sink = name_;
    transcript_.Add(std::move(h));
    if (then) then();
    return 0;
  }

  std::function<void()> then;  // runs after each notification is written down

 private:
  Transcript& transcript_;
  std::string name_;
};

// A journal entry read back.
inline SIM_JOURNAL_ENTRY JournalEntry(uint32_t index) {
  SIM_JOURNAL_ENTRY entry = {};
  entry.size = sizeof entry;
  Sim().journal_get(index, &entry);
  return entry;
}

// Deliveries of the journal to interface method `method` ("MessageArrived", "LinkNotice").
inline std::vector<SIM_JOURNAL_ENTRY> DeliveriesTo(const char* method) {
  std::vector<SIM_JOURNAL_ENTRY> found;
  for (uint32_t i = 0, n = Sim().journal_count(); i < n; ++i) {
    SIM_JOURNAL_ENTRY entry = JournalEntry(i);
    if (entry.kind == SIM_JOURNAL_DELIVERY && std::string(entry.entry).find(method) != std::string::npos) {
      found.push_back(entry);
    }
  }
  return found;
}

// The family's fixture (family_fixture.h) with the call-control tests' helpers; at the end
// nothing of the Kel library may be left open or initialized, and no notification may have
// reached a client on a thread other than a worker.
class CallControlClientTest : public FamilyTest {
 protected:
  CallControlClientTest() : FamilyTest(kCallControlFamily) {}

  void TearDown() override {
    for (ICallControlNotify* sink : registered_) CCAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, sink);
    EndFamily();
    Sim().wait_idle(5000);
    SIM_COUNTERS c;
    Sim().ReadCounters(c);
    EXPECT_EQ(0u, c.initialized[SIM_LIB_KEL]) << "Kel library still initialized";
    EXPECT_EQ(0u, c.open_kel_connections + c.kel_interfaces + c.kel_subscriptions)
        << "connections " << c.open_kel_connections << ", interfaces " << c.kel_interfaces << ", subscriptions "
        << c.kel_subscriptions;
    EXPECT_EQ(0u, c.deliveries_on_foreign_thread);
    SimulatedPhoneTest::TearDown();
  }

  // Opens the test's call-control handle on `serial`, journal cleared afterwards.
  void OpenPhone(const wchar_t* serial) {
    OpenTestHandle(serial);
    Sim().journal_clear();
  }

  void Register(ICallControlNotify& sink) {
    ASSERT_EQ(RC_OK, CCAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &sink));
    registered_.push_back(&sink);
  }

  // A number record of the client for CreateCall.
  static CCAPI_NUMBER_INFO Number(const wchar_t* text, uint8_t type, uint8_t kind = 1, uint8_t attribute = 0) {
    CCAPI_NUMBER_INFO n = {};
    n.size = sizeof n;
    n.numberKind = kind;
    n.number = const_cast<wchar_t*>(text);
    n.numberAttribute = attribute;
    n.numberType = type;
    return n;
  }

  // A u16 / u32 / pointer of a byte copy, little-endian.
  static uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }
  static uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }
  static uint64_t U64(const std::vector<uint8_t>& b, size_t at) {
    return U32(b, at) | static_cast<uint64_t>(U32(b, at + 4)) << 32;
  }
  // True when bytes [from, to) of a copy are all zero.
  static bool ZeroBetween(const std::vector<uint8_t>& b, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      if (b.at(i) != 0) return false;
    }
    return true;
  }

  Transcript transcript_;
  std::vector<ICallControlNotify*> registered_;
};

}  // namespace phonetest
