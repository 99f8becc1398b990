// The bad-input matrix: every export of PhoneAPI64.dll, called as a client calls it, with
// each kind of bad argument its checks must catch: null, an unreadable address, a record
// or text whose first bytes are readable and whose rest is not, a readable address that
// is no handle, a closed handle, a live handle of another family, wrong record sizes,
// values outside their sets and reserved arguments that are not 0. Each row names the
// export, the case and the exact code the export's check order gives.
//
// Around every row: nothing the simulator counts as open, handed out or misused changes,
// the process heap holds no more blocks than before, and a row refused by a check reaches
// no service library and writes none of its outputs. After the whole table, every
// family's last Terminate returns at once (a call left counted as in progress would make
// it wait about 30 s) and closes the family's handles, and the simulator ends with
// nothing outstanding.
//
// This header holds the rows' types and the fixture; bad_input_rows.cpp builds the rows
// of each family, bad_input_matrix_test.cpp runs them.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "heap_blocks.h"
#include "page_edge.h"
#include "simulated_phone_test.h"

namespace phonetest {
namespace matrix {

// ---- The handles the rows use ----

enum class Family { kDeviceInfo, kCallControl, kEventLog, kDeviceControl };

constexpr Family kFamilies[] = {Family::kDeviceInfo, Family::kCallControl, Family::kEventLog,
                                Family::kDeviceControl};

struct FamilyExports {
  const char* prefix;
  uint32_t (*initialize)(uint32_t version, void* reserved);
  uint32_t (*terminate)(void* reserved);
  uint32_t (*getVersion)(uint32_t* version);
  uint32_t (*open)(const wchar_t* serialNumber, uint32_t* media, int32_t reserved, PHONEAPI_HANDLE* handle);
  uint32_t (*close)(PHONEAPI_HANDLE handle);
};

inline const FamilyExports& ExportsOf(Family family) {
  static const FamilyExports kExports[] = {
      {"DIAPI", DIAPI_Initialize, DIAPI_Terminate, DIAPI_GetAPIVersion, DIAPI_OpenHandle, DIAPI_CloseHandle},
      {"CCAPI", CCAPI_Initialize, CCAPI_Terminate, CCAPI_GetAPIVersion, CCAPI_OpenHandle, CCAPI_CloseHandle},
      {"ELOGAPI", ELOGAPI_Initialize, ELOGAPI_Terminate, ELOGAPI_GetAPIVersion, ELOGAPI_OpenHandle,
       ELOGAPI_CloseHandle},
      {"DCAPI", DCAPI_Initialize, DCAPI_Terminate, DCAPI_GetAPIVersion, DCAPI_OpenHandle, DCAPI_CloseHandle},
  };
  return kExports[static_cast<int>(family)];
}

// A live handle the rows run on: one family on one phone.
struct Target {
  Family family;
  const wchar_t* phone;
  const char* serial;  // the phone as the simulator's control functions name it
  PHONEAPI_HANDLE handle = nullptr;
  // "CCAPI on DX100", for failure messages and case names.
  std::string Label() const { return std::string(ExportsOf(family).prefix) + " on " + serial; }
};

// A handle that is not one of the family's: its name in failure messages and its value.
struct BadHandle {
  std::string name;
  PHONEAPI_HANDLE value;
};

// The plain outputs of the exports (the records are the rows' own). They hold a pattern
// before every row; a row refused by a check must leave the pattern as it is.
struct Outputs {
  uint32_t status, version, battery1, battery2, level;
  uint8_t callId;
  PHONEAPI_HANDLE handle, readHandle;
};

constexpr uint8_t kOutputPattern = 0xA5;

// ---- Records of any size ----

// Room for a record of type Record and a few bytes more, zeroed, with its size field set
// to `size` (the record's own size unless a row says otherwise).
template <class Record>
class SizedRecord {
 public:
  explicit SizedRecord(uint32_t size = sizeof(Record)) { std::memcpy(bytes_, &size, sizeof size); }
  Record* get() { return reinterpret_cast<Record*>(bytes_); }
  Record* operator->() { return get(); }

 private:
  alignas(8) uint8_t bytes_[sizeof(Record) + 16] = {};
};

// The sizes a client may wrongly set: 0, one less, one more, all bits.
template <class Record>
inline std::vector<uint32_t> WrongSizes() {
  return {0u, uint32_t{sizeof(Record)} - 1, uint32_t{sizeof(Record)} + 1, 0xFFFFFFFFu};
}

// A notification interface that is never called: no row registers successfully.
class SilentNotify : public IDINotify, public ICallControlNotify, public IELogNotify {
 public:
  uint32_t OnBatteryInfo(uint32_t, uint32_t, uint32_t) override { return 0; }
  uint32_t OnNetworkLevel(uint32_t, uint32_t) override { return 0; }
  uint32_t OnOperatorInfo(uint32_t, DIAPI_OPERATOR_INFO*) override { return 0; }
  uint32_t OnCallNotify(uint32_t, uint32_t, uint32_t, CCAPI_CALL_INFO*) override { return 0; }
  uint32_t OnLogNotify(uint32_t, ELOG_CHANGE_INFO*) override { return 0; }
  uint32_t OnLinkNotify() override { return 0; }
};

// ---- Rows ----

// What a row may do besides returning its code.
enum class Reach {
  kNothing,  // a check refuses it: no service library is called, no output is written
  kService,  // it gets past the checks (the fault comes later, or the lookup decides)
};

struct Row {
  std::string exportName;
  std::string caseName;
  std::function<uint32_t()> call;
  uint32_t expected;
  Reach reach = Reach::kNothing;
  // Device control's OpenHandle stores null in the handle variable before the lookup,
  // so a lookup that refuses the media value has written that output.
  bool writesNullHandle = false;
  // The live handle the row runs on, by its family and phone; no phone for a row that
  // runs on none (lifecycle, open, Free, registration, bad handles).
  Family family = Family::kDeviceInfo;
  const wchar_t* phone = nullptr;
};

// One argument case of a handle-taking export, run on a live handle.
struct ArgCase {
  std::string name;
  std::function<uint32_t(PHONEAPI_HANDLE)> call;
  uint32_t expected;
  Reach reach = Reach::kNothing;
};

inline std::string Hex(uint32_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

// Everything a row must leave as it found it.
struct Snapshot {
  uint32_t outstanding;
  uint32_t misuse;  // bad and double frees, calls on closed links, malformed requests
  uint32_t journal;
};

inline Snapshot TakeSnapshot() {
  Sim().wait_idle(5000);
  SIM_COUNTERS c = ReadCounters(Sim());
  return {Sim().outstanding(), c.bad_frees + c.double_frees + c.closed_link_calls + c.bad_requests,
          Sim().journal_count()};
}

// Runs `terminate(nullptr)` on a thread of its own: its result, or nothing when it has not
// returned within five seconds (a family whose count of calls in progress stays raised
// waits about 30 s before it closes its handles).
inline std::optional<uint32_t> TerminateWithinFiveSeconds(uint32_t (*terminate)(void*)) {
  struct Pending {
    uint32_t (*terminate)(void*);
    uint32_t result;
  };
  auto pending = std::make_unique<Pending>(Pending{terminate, 0});
  auto run = [](void* start) -> DWORD {
    auto* p = static_cast<Pending*>(start);
    p->result = p->terminate(nullptr);
    return 0;
  };
  HANDLE thread = ::CreateThread(nullptr, 0, run, pending.get(), 0, nullptr);
  if (thread == nullptr) return pending->terminate(nullptr);
  const bool ended = ::WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0;
  ::CloseHandle(thread);
  if (!ended) {
    pending.release();  // still in use by the waiting thread
    return std::nullopt;
  }
  return pending->result;
}

// The names PhoneAPI64.dll exports, read from its export directory.
inline std::set<std::string> ExportedNames() {
  std::set<std::string> names;
  auto* base = reinterpret_cast<const uint8_t*>(::GetModuleHandleW(L"PhoneAPI64.dll"));
  if (base == nullptr) return names;
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.insert(reinterpret_cast<const char*>(base + nameOffsets[i]));
  }
  return names;
}

// ---- The fixture: live handles of every family, closed ones, and the bad addresses ----

class BadInputMatrixTest : public SimulatedPhoneTest {
 protected:
  // Whether the families are initialized first; no export depends on it.
  explicit BadInputMatrixTest(bool initialize = true) : initialize_(initialize) {}

  void SetUp() override {
    SimulatedPhoneTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(edge_);
    ASSERT_TRUE(readOnly_);
    for (Family family : kFamilies) {
      if (initialize_) ASSERT_EQ(RC_OK, ExportsOf(family).initialize(PHONEAPI_INTERFACE_VERSION, nullptr));
    }
    for (Target& target : targets_) {
      uint32_t media = PHONEAPI_MEDIA_ANY;
      ASSERT_EQ(RC_OK, ExportsOf(target.family).open(target.phone, &media, 0, &target.handle)) << target.Label();
    }
    // Closed while the live handles are open, so no live handle can have the same address.
    for (Family family : kFamilies) {
      uint32_t media = PHONEAPI_MEDIA_ANY;
      PHONEAPI_HANDLE handle = nullptr;
      ASSERT_EQ(RC_OK, ExportsOf(family).open(kDxifPhone, &media, 0, &handle));
      ASSERT_EQ(RC_OK, ExportsOf(family).close(handle));
      closed_[static_cast<int>(family)] = handle;
    }
  }

  void TearDown() override {
    // A failed SetUp leaves handles open; the last Terminate of each family closes them.
    if (HasFailure()) {
      for (Family family : kFamilies) TerminateWithinFiveSeconds(ExportsOf(family).terminate);
    }
    SimulatedPhoneTest::TearDown();
  }

  // The live handle of `family` on `phone`; every pair the rows name has one.
  const Target& TargetOf(Family family, const wchar_t* phone) const {
    for (const Target& target : targets_) {
      if (target.family == family && std::wcscmp(target.phone, phone) == 0) return target;
    }
    ADD_FAILURE() << "no live handle of family " << static_cast<int>(family);
    return targets_[0];
  }
  PHONEAPI_HANDLE HandleOf(Family family, const wchar_t* phone) const { return TargetOf(family, phone).handle; }
  // The live handles of `family`, one per phone.
  std::vector<const Target*> TargetsOf(Family family) const {
    std::vector<const Target*> found;
    for (const Target& target : targets_) {
      if (target.family == family) found.push_back(&target);
    }
    return found;
  }

  void* Unreadable() const { return const_cast<void*>(edge_.Unreadable()); }
  // The last readable byte before the unreadable page: passes the pointer check alone.
  void* LastReadableByte() const { return static_cast<uint8_t*>(Unreadable()) - 1; }
  void* ReadableNonHandle() { return notAHandle_; }

  // Null, unreadable, readable but no handle, a closed handle of the family and the live
  // handles of the other families.
  std::vector<BadHandle> BadHandlesFor(Family family) {
    std::vector<BadHandle> bad = {
        {"null handle", nullptr},
        {"unreadable handle", Unreadable()},
        {"readable non-handle", ReadableNonHandle()},
        {"non-handle at the last readable byte", LastReadableByte()},
        {"closed handle", closed_[static_cast<int>(family)]},
        {"small integer", reinterpret_cast<PHONEAPI_HANDLE>(uintptr_t{0x10})},
        {"all bits set", reinterpret_cast<PHONEAPI_HANDLE>(~uintptr_t{0})},
        {"non-canonical address", reinterpret_cast<PHONEAPI_HANDLE>(uintptr_t{1} << 63)},
    };
    for (const Target& other : targets_) {
      if (other.family != family) bad.push_back({"live handle of " + other.Label(), other.handle});
      // Inside a live handler of the family, but not its address.
      if (other.family == family) {
        bad.push_back({"one past the live handle of " + other.Label(), static_cast<uint8_t*>(other.handle) + 1});
      }
    }
    return bad;
  }

  void Add(std::string exportName, std::string caseName, std::function<uint32_t()> call, uint32_t expected,
           Reach reach = Reach::kNothing, bool writesNullHandle = false) {
    rows_.push_back({std::move(exportName), std::move(caseName), std::move(call), expected, reach, writesNullHandle});
  }

  // A row run on the live handle of `family` on `phone`; the case name gains the handle's
  // label.
  void AddOn(Family family, const wchar_t* phone, std::string exportName, const std::string& caseName,
             std::function<uint32_t(PHONEAPI_HANDLE)> call, uint32_t expected, Reach reach = Reach::kNothing) {
    const Target& target = TargetOf(family, phone);
    Row row{std::move(exportName), caseName + " (" + target.Label() + ")",
            [call = std::move(call), h = target.handle] { return call(h); }, expected, reach};
    row.family = family;
    row.phone = phone;
    rows_.push_back(std::move(row));
  }

  // The rows of one handle-taking export: `sound` (every argument but the handle sound)
  // and each argument case, with every bad handle of the family (the handle is tested
  // first, so the other arguments never matter), and each case on the family's live
  // handle on each of `phones` with the code its check gives.
  void AddHandleExport(const std::string& exportName, Family family, std::function<uint32_t(PHONEAPI_HANDLE)> sound,
                       std::vector<const wchar_t*> phones, const std::vector<ArgCase>& cases) {
    std::vector<ArgCase> all = cases;
    all.insert(all.begin(), ArgCase{"sound arguments", sound, RC_OK});
    for (const BadHandle& bad : BadHandlesFor(family)) {
      for (const ArgCase& c : all) {
        Add(exportName, c.name + ", " + bad.name, [call = c.call, h = bad.value] { return call(h); },
            RC_INVALID_HANDLE);
      }
    }
    for (const wchar_t* phone : phones) {
      for (const ArgCase& c : cases) AddOn(family, phone, exportName, c.name, c.call, c.expected, c.reach);
    }
  }

  // Runs one row and checks its code and what it must leave untouched.
  void Run(const Row& row) {
    SCOPED_TRACE(row.exportName + ": " + row.caseName);
    std::memset(&out_, kOutputPattern, sizeof out_);
    Outputs untouched = out_;
    const Snapshot before = TakeSnapshot();
    const int blocksBefore = HeapBusyBlocks();
    const uint32_t rc = row.call();
    int grown = HeapBusyBlocks() - blocksBefore;
    EXPECT_EQ(Hex(row.expected), Hex(rc)) << row.exportName << ", " << row.caseName;
    // Another thread of the process may allocate meanwhile; a block the call loses is lost
    // on every call, so the count is taken again, up to three calls.
    for (int call = 1; call < 3 && grown != 0; ++call) {
      const int again = HeapBusyBlocks();
      row.call();
      grown = HeapBusyBlocks() - again;
    }
    EXPECT_EQ(0, grown) << "heap blocks left allocated by each of three calls";
    const Snapshot after = TakeSnapshot();
    EXPECT_EQ(before.outstanding, after.outstanding) << "simulator: " << DescribeOutstanding(Sim());
    EXPECT_EQ(before.misuse, after.misuse) << "simulator: " << DescribeOutstanding(Sim());
    if (row.reach != Reach::kNothing) return;
    EXPECT_EQ(before.journal, after.journal) << "a refused call reached a service library";
    if (row.writesNullHandle) untouched.handle = nullptr;
    EXPECT_EQ(0, std::memcmp(&untouched, &out_, sizeof out_)) << "a refused call wrote an output";
  }

  // Every family's last Terminate, bounded: it must return at once, having closed the
  // family's handles.
  void ExpectEveryTerminateAtOnce() {
    for (Family family : kFamilies) {
      SCOPED_TRACE(ExportsOf(family).prefix);
      std::optional<uint32_t> terminated = TerminateWithinFiveSeconds(ExportsOf(family).terminate);
      ASSERT_TRUE(terminated.has_value()) << "Terminate still waits for a call counted in progress";
      EXPECT_EQ(RC_OK, *terminated);
    }
    for (const Target& target : targets_) {
      EXPECT_EQ(RC_INVALID_HANDLE, ExportsOf(target.family).close(target.handle))
          << target.Label() << " outlived Terminate";
    }
  }

  void AddLifecycleRows();
  void AddOpenAndCloseRows();
  void AddDeviceInfoRows();
  void AddCallControlRows();
  void AddEventLogRows();
  void AddDeviceControlRows();
  void AddRegistrationRows();

  void AddAllRows() {
    AddLifecycleRows();
    AddOpenAndCloseRows();
    AddDeviceInfoRows();
    AddCallControlRows();
    AddEventLogRows();
    AddDeviceControlRows();
    AddRegistrationRows();
  }

  // Every row of the table, then the check that the export table holds no export
  // without one.
  void RunWholeMatrix() {
    AddAllRows();
    // One round first, so that what the first calls set up once (the platform's cache of
    // freed system strings among it) is not counted as left allocated.
    for (const Row& row : rows_) row.call();
    std::set<std::string> covered;
    for (const Row& row : rows_) {
      covered.insert(row.exportName);
      Run(row);
    }
    const std::set<std::string> exported = ExportedNames();
    EXPECT_EQ(45u, exported.size()) << "the export table was not read";
    for (const std::string& name : exported) {
      EXPECT_TRUE(covered.count(name)) << name << " is exported but has no row";
    }
  }

  bool initialize_;
  Target targets_[6] = {
      {Family::kDeviceInfo, kDxifPhone, "DX100"}, {Family::kCallControl, kDxifPhone, "DX100"},
      {Family::kCallControl, kZ7Phone, "Z7100"},  {Family::kEventLog, kDxifPhone, "DX100"},
      {Family::kEventLog, kZ7Phone, "Z7100"},     {Family::kDeviceControl, kDxifPhone, "DX100"},
  };
  PHONEAPI_HANDLE closed_[4] = {};
  PageEdge edge_;
  ReadOnlyPage readOnly_;
  alignas(8) uint8_t notAHandle_[64] = {};
  Outputs out_ = {};
  SilentNotify notify_;
  std::vector<Row> rows_;
};

}  // namespace matrix
}  // namespace phonetest
