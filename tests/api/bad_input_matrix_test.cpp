// The bad-input matrix: every export of PhoneAPI64.dll, called as a client calls it, with
// each kind of bad argument its checks must catch: null, an unreadable address, a record
// or text whose first bytes are readable and whose rest is not, a readable address that
// is no handle, a closed handle, a live handle of another family, wrong record sizes,
// values outside their sets and reserved arguments that are not 0. Each row names the
// export, the case and the exact code the export's check order gives.
//
// Around every row: nothing the simulator counts as open, handed out or misused changes;
// a row refused by a check reaches no service library and writes none of its outputs.
// After the whole table, every family's last Terminate returns at once (a call left
// counted as in progress would make it wait about 30 s) and closes the family's handles,
// and the simulator ends with nothing outstanding.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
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

#include "page_edge.h"
#include "simulated_phone_test.h"
#include "wait.h"

namespace phonetest {
namespace {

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

const FamilyExports& ExportsOf(Family family) {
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
  const char* label;
  PHONEAPI_HANDLE handle = nullptr;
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
std::vector<uint32_t> WrongSizes() {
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
};

// One argument case of a handle-taking export, run on a live handle.
struct ArgCase {
  std::string name;
  std::function<uint32_t(PHONEAPI_HANDLE)> call;
  uint32_t expected;
  Reach reach = Reach::kNothing;
};

std::string Hex(uint32_t value) {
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

Snapshot TakeSnapshot() {
  Sim().wait_idle(5000);
  SIM_COUNTERS c = ReadCounters(Sim());
  return {Sim().outstanding(), c.bad_frees + c.double_frees + c.closed_link_calls + c.bad_requests,
          Sim().journal_count()};
}

// Runs `terminate(nullptr)` on a thread of its own: its result, or nothing when it has not
// returned within five seconds (a family whose count of calls in progress stays raised
// waits about 30 s before it closes its handles).
std::optional<uint32_t> TerminateWithinFiveSeconds(uint32_t (*terminate)(void*)) {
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
std::set<std::string> ExportedNames() {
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

// Busy blocks of the process heap: with the test's handles idle, a call that leaves one
// more behind has lost a block it allocated.
int HeapBusyBlocks() {
  HANDLE heap = ::GetProcessHeap();
  if (!::HeapLock(heap)) return -1;
  int busy = 0;
  PROCESS_HEAP_ENTRY entry = {};
  while (::HeapWalk(heap, &entry)) {
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++busy;
  }
  ::HeapUnlock(heap);
  return busy;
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
      ASSERT_EQ(RC_OK, ExportsOf(target.family).open(target.phone, &media, 0, &target.handle)) << target.label;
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

  PHONEAPI_HANDLE HandleOf(const char* label) const {
    for (const Target& target : targets_) {
      if (std::strcmp(target.label, label) == 0) return target.handle;
    }
    return nullptr;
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
      if (other.family != family) bad.push_back({std::string("live handle of ") + other.label, other.handle});
      // Inside a live handler of the family, but not its address.
      if (other.family == family) {
        bad.push_back({std::string("one past the live handle of ") + other.label,
                       static_cast<uint8_t*>(other.handle) + 1});
      }
    }
    return bad;
  }

  void Add(std::string exportName, std::string caseName, std::function<uint32_t()> call, uint32_t expected,
           Reach reach = Reach::kNothing, bool writesNullHandle = false) {
    rows_.push_back({std::move(exportName), std::move(caseName), std::move(call), expected, reach, writesNullHandle});
  }

  // The rows of one handle-taking export: `sound` (every argument but the handle sound)
  // and each argument case, with every bad handle of the family (the handle is tested
  // first, so the other arguments never matter), and each case on each live handle in
  // `labels` with the code its check gives.
  void AddHandleExport(const std::string& exportName, Family family, std::function<uint32_t(PHONEAPI_HANDLE)> sound,
                       std::vector<const char*> labels, const std::vector<ArgCase>& cases) {
    std::vector<ArgCase> all = cases;
    all.insert(all.begin(), ArgCase{"sound arguments", sound, RC_OK});
    for (const BadHandle& bad : BadHandlesFor(family)) {
      for (const ArgCase& c : all) {
        Add(exportName, c.name + ", " + bad.name, [call = c.call, h = bad.value] { return call(h); },
            RC_INVALID_HANDLE);
      }
    }
    for (const char* label : labels) {
      for (const ArgCase& c : cases) {
        Add(exportName, c.name + " (" + label + ")", [call = c.call, h = HandleOf(label)] { return call(h); },
            c.expected, c.reach);
      }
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
          << target.label << " outlived Terminate";
    }
  }

  void AddLifecycleRows();
  void AddOpenAndCloseRows();
  void AddDeviceInfoRows();
  void AddCallControlRows();
  void AddEventLogRows();
  void AddDeviceControlRows();
  void AddRegistrationRows();

  // Every row of the table, then the check that the export table holds no export
  // without one.
  void RunWholeMatrix() {
    AddLifecycleRows();
    AddOpenAndCloseRows();
    AddDeviceInfoRows();
    AddCallControlRows();
    AddEventLogRows();
    AddDeviceControlRows();
    AddRegistrationRows();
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
      {Family::kDeviceInfo, kDxifPhone, "DIAPI on DX100"},  {Family::kCallControl, kDxifPhone, "CCAPI on DX100"},
      {Family::kCallControl, kZ7Phone, "CCAPI on Z7100"},   {Family::kEventLog, kDxifPhone, "ELOGAPI on DX100"},
      {Family::kEventLog, kZ7Phone, "ELOGAPI on Z7100"},    {Family::kDeviceControl, kDxifPhone, "DCAPI on DX100"},
  };
  PHONEAPI_HANDLE closed_[4] = {};
  PageEdge edge_;
  ReadOnlyPage readOnly_;
  alignas(8) uint8_t notAHandle_[64] = {};
  Outputs out_ = {};
  SilentNotify notify_;
  std::vector<Row> rows_;
};

// Initialize, Terminate and GetAPIVersion of every family.
void BadInputMatrixTest::AddLifecycleRows() {
  void* readable = ReadableNonHandle();
  void* unreadable = Unreadable();
  for (Family family : kFamilies) {
    const FamilyExports& e = ExportsOf(family);
    const std::string initialize = std::string(e.prefix) + "_Initialize";
    auto init = [f = e.initialize](uint32_t version, void* reserved) { return [=] { return f(version, reserved); }; };
    if (family == Family::kDeviceControl) {
      // The reserved pointer first, then versions 1 to 10.
      Add(initialize, "version 0, reserved readable", init(0, readable), RC_INVALID_POINTER);
      Add(initialize, "version 10, reserved readable", init(10, readable), RC_INVALID_POINTER);
      Add(initialize, "version 10, reserved unreadable", init(10, unreadable), RC_INVALID_POINTER);
      for (uint32_t version : {0u, 11u, 0xFFFFFFFFu}) {
        Add(initialize, "version " + Hex(version), init(version, nullptr), RC_VERSION_NOT_SUPPORTED);
      }
    } else {
      // Version 0, then the reserved pointer, then version 10 only.
      Add(initialize, "version 0", init(0, nullptr), RC_INVALID_PARAMETER);
      Add(initialize, "version 0, reserved readable", init(0, readable), RC_INVALID_PARAMETER);
      Add(initialize, "version 9, reserved readable", init(9, readable), RC_INVALID_POINTER);
      Add(initialize, "version 10, reserved readable", init(10, readable), RC_INVALID_POINTER);
      Add(initialize, "version 10, reserved unreadable", init(10, unreadable), RC_INVALID_POINTER);
      for (uint32_t version : {1u, 9u, 11u, 0xFFFFFFFFu}) {
        Add(initialize, "version " + Hex(version), init(version, nullptr), RC_VERSION_NOT_SUPPORTED);
      }
    }
    const std::string terminate = std::string(e.prefix) + "_Terminate";
    Add(terminate, "reserved readable", [f = e.terminate, readable] { return f(readable); }, RC_INVALID_POINTER);
    Add(terminate, "reserved unreadable", [f = e.terminate, unreadable] { return f(unreadable); },
        RC_INVALID_POINTER);

    const std::string version = std::string(e.prefix) + "_GetAPIVersion";
    Add(version, "null", [f = e.getVersion] { return f(nullptr); }, RC_INVALID_POINTER);
    Add(version, "unreadable", [f = e.getVersion, unreadable] { return f(static_cast<uint32_t*>(unreadable)); },
        RC_INVALID_POINTER);
    Add(version, "first byte readable", [f = e.getVersion, this] { return f(edge_.Straddle(out_.version, 1)); },
        RC_UNEXPECTED_EXCEPTION);
    Add(version, "read-only", [f = e.getVersion, this] { return f(readOnly_.Hold(uint32_t{0})); },
        RC_UNEXPECTED_EXCEPTION);
  }
}

// OpenHandle and CloseHandle of every family.
void BadInputMatrixTest::AddOpenAndCloseRows() {
  void* unreadable = Unreadable();
  for (Family family : kFamilies) {
    const FamilyExports& e = ExportsOf(family);
    const std::string open = std::string(e.prefix) + "_OpenHandle";
    const bool dc = family == Family::kDeviceControl;
    using Open = uint32_t (*)(const wchar_t*, uint32_t*, int32_t, PHONEAPI_HANDLE*);
    Open f = e.open;
    // Media value in a member, so that a lookup writing it back writes no row's constant.
    auto call = [this, f](const wchar_t* serial, std::optional<uint32_t> media, int32_t reserved,
                          PHONEAPI_HANDLE* handle) {
      return [=] {
        uint32_t value = media.value_or(0);
        return f(serial, media ? &value : nullptr, reserved, handle);
      };
    };
    PHONEAPI_HANDLE* handleOut = &out_.handle;
    const auto any = std::optional<uint32_t>(PHONEAPI_MEDIA_ANY);
    Add(open, "serial number null", call(nullptr, any, 0, handleOut), RC_INVALID_POINTER);
    Add(open, "serial number unreadable", call(static_cast<const wchar_t*>(unreadable), any, 0, handleOut),
        RC_INVALID_POINTER);
    Add(open, "serial number empty, media null", call(L"", std::nullopt, 0, handleOut), RC_INVALID_PARAMETER);
    Add(open, "serial number's first character cut",
        [this, f] {
          uint32_t media = PHONEAPI_MEDIA_ANY;
          return f(*edge_.Straddle(L"DX100", 1), &media, 0, &out_.handle);
        },
        RC_UNEXPECTED_EXCEPTION);
    Add(open, "media null", call(kDxifPhone, std::nullopt, 0, handleOut), RC_INVALID_POINTER);
    Add(open, "media unreadable",
        [f, unreadable, this] { return f(kDxifPhone, static_cast<uint32_t*>(unreadable), 0, &out_.handle); },
        RC_INVALID_POINTER);
    // The lookup writes the chosen media back and faults; what it bound and opened is
    // released all the same.
    Add(open, "media value read-only",
        [f, this] { return f(kDxifPhone, readOnly_.Hold(uint32_t{PHONEAPI_MEDIA_ANY}), 0, &out_.handle); },
        RC_UNEXPECTED_EXCEPTION, Reach::kService);
    Add(open, "media value's first byte readable",
        [f, this] {
          uint32_t media = PHONEAPI_MEDIA_ANY;
          return f(kDxifPhone, edge_.Straddle(media, 1), 0, &out_.handle);
        },
        RC_UNEXPECTED_EXCEPTION, Reach::kNothing, dc);
    for (int32_t reserved : {1, -1, INT_MIN}) {
      Add(open, "reserved " + std::to_string(reserved), call(kDxifPhone, any, reserved, handleOut),
          RC_INVALID_PARAMETER);
    }
    Add(open, "reserved 1, handle variable null", call(kDxifPhone, any, 1, nullptr), RC_INVALID_PARAMETER);
    Add(open, "handle variable null", call(kDxifPhone, any, 0, nullptr), RC_INVALID_POINTER);
    Add(open, "handle variable unreadable",
        call(kDxifPhone, any, 0, static_cast<PHONEAPI_HANDLE*>(unreadable)), RC_INVALID_POINTER);
    // The handle variable's first byte passes the check; storing the handle faults. The
    // handler opened for it must not outlive the call (the snapshot's open links).
    Add(open, "handle variable's first byte readable",
        [f, this] {
          uint32_t media = PHONEAPI_MEDIA_ANY;
          return f(kDxifPhone, &media, 0, edge_.Straddle(out_.handle, 1));
        },
        RC_UNEXPECTED_EXCEPTION, dc ? Reach::kNothing : Reach::kService);
    Add(open, "handle variable read-only",
        [f, this] {
          uint32_t media = PHONEAPI_MEDIA_ANY;
          return f(kDxifPhone, &media, 0, readOnly_.Hold(PHONEAPI_HANDLE{}));
        },
        RC_UNEXPECTED_EXCEPTION, dc ? Reach::kNothing : Reach::kService);
    for (uint32_t media : {0u, 3u, 32u, 0xFFFFFFFFu}) {
      Add(open, "media value " + Hex(media), call(kDxifPhone, media, 0, handleOut), RC_INVALID_PARAMETER,
          Reach::kNothing, dc);
    }
    // Phones the device-management library does not know, and a media the phone lacks.
    Add(open, "phone not attached", call(L"NOSUCHPHONE", any, 0, handleOut), SIM_E_UNKNOWN_PHONE, Reach::kService);
    Add(open, "serial number of 100,000 characters",
        [f, this] {
          const std::wstring serial(100000, L'7');
          uint32_t media = PHONEAPI_MEDIA_ANY;
          return f(serial.c_str(), &media, 0, &out_.handle);
        },
        SIM_E_UNKNOWN_PHONE, Reach::kService);
    for (uint32_t media : {PHONEAPI_MEDIA_2, PHONEAPI_MEDIA_8, PHONEAPI_MEDIA_16}) {
      Add(open, "media " + std::to_string(media) + " the phone lacks", call(kDxifPhone, media, 0, handleOut),
          RC_NO_SUCH_CONNECTION, Reach::kService);
    }
    if (family == Family::kDeviceInfo || dc) {
      Add(open, "Z7 phone", call(kZ7Phone, any, 0, handleOut), RC_DEVICE_NOT_SUPPORTED, Reach::kService);
    }

    const std::string close = std::string(e.prefix) + "_CloseHandle";
    for (const BadHandle& bad : BadHandlesFor(family)) {
      Add(close, bad.name, [c = e.close, h = bad.value] { return c(h); }, RC_INVALID_HANDLE);
    }
  }
}

// The reads, Free functions and registration of device information.
void BadInputMatrixTest::AddDeviceInfoRows() {
  void* unreadable = Unreadable();
  const std::vector<const char*> on = {"DIAPI on DX100"};
  const Family di = Family::kDeviceInfo;
  auto reserved = [](auto call) {
    std::vector<ArgCase> cases;
    for (int32_t value : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(value), [=](PHONEAPI_HANDLE h) { return call(h, value); },
                       RC_INVALID_PARAMETER});
    }
    return cases;
  };

  // A read into a record: reserved, the record pointer, its size, its readable part.
  auto recordRead = [&](const std::string& name, auto read, auto record) {
    using Record = std::remove_pointer_t<decltype(record)>;
    std::vector<ArgCase> cases = reserved([read](PHONEAPI_HANDLE h, int32_t r) {
      SizedRecord<Record> rec;
      return read(h, r, rec.get());
    });
    cases.push_back({"reserved 1, record null", [read](PHONEAPI_HANDLE h) { return read(h, 1, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"record null", [read](PHONEAPI_HANDLE h) { return read(h, 0, nullptr); }, RC_INVALID_POINTER});
    cases.push_back({"record unreadable",
                     [read, unreadable](PHONEAPI_HANDLE h) { return read(h, 0, static_cast<Record*>(unreadable)); },
                     RC_INVALID_POINTER});
    for (uint32_t size : WrongSizes<Record>()) {
      cases.push_back({"size " + Hex(size),
                       [read, size](PHONEAPI_HANDLE h) {
                         SizedRecord<Record> rec(size);
                         return read(h, 0, rec.get());
                       },
                       RC_INVALID_PARAMETER});
    }
    cases.push_back({"size field cut",
                     [read, this](PHONEAPI_HANDLE h) {
                       SizedRecord<Record> rec;
                       return read(h, 0, edge_.Straddle(*rec.get(), kFirstByteOnly));
                     },
                     RC_UNEXPECTED_EXCEPTION});
    // The checks pass; writing the phone's answer faults, and its reply is given back.
    cases.push_back({"only the size field readable",
                     [read, this](PHONEAPI_HANDLE h) {
                       SizedRecord<Record> rec;
                       return read(h, 0, edge_.Straddle(*rec.get(), kSizeFieldOnly));
                     },
                     RC_UNEXPECTED_EXCEPTION, Reach::kService});
    AddHandleExport(name, di, [read](PHONEAPI_HANDLE h) {
      SizedRecord<Record> rec;
      return read(h, 0, rec.get());
    }, on, cases);
  };
  recordRead("DIAPI_GetDeviceInfo", DIAPI_GetDeviceInfo, static_cast<DIAPI_DEVICE_INFO*>(nullptr));
  recordRead("DIAPI_GetPlatformInfo", DIAPI_GetPlatformInfo, static_cast<DIAPI_PLATFORM_INFO*>(nullptr));
  recordRead("DIAPI_GetOperatorInfo", DIAPI_GetOperatorInfo, static_cast<DIAPI_OPERATOR_INFO*>(nullptr));

  {
    std::vector<ArgCase> cases = reserved([this](PHONEAPI_HANDLE h, int32_t r) {
      return DIAPI_GetBatteryInfo(h, r, &out_.battery1, &out_.battery2);
    });
    cases.push_back({"reserved 1, both values null",
                     [](PHONEAPI_HANDLE h) { return DIAPI_GetBatteryInfo(h, 1, nullptr, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"first value null, second unreadable",
                     [unreadable](PHONEAPI_HANDLE h) {
                       return DIAPI_GetBatteryInfo(h, 0, nullptr, static_cast<uint32_t*>(unreadable));
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"first value unreadable",
                     [this, unreadable](PHONEAPI_HANDLE h) {
                       return DIAPI_GetBatteryInfo(h, 0, static_cast<uint32_t*>(unreadable), &out_.battery2);
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"second value null",
                     [this](PHONEAPI_HANDLE h) { return DIAPI_GetBatteryInfo(h, 0, &out_.battery1, nullptr); },
                     RC_INVALID_POINTER});
    cases.push_back({"second value unreadable",
                     [this, unreadable](PHONEAPI_HANDLE h) {
                       return DIAPI_GetBatteryInfo(h, 0, &out_.battery1, static_cast<uint32_t*>(unreadable));
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"second value's first byte readable",
                     [this](PHONEAPI_HANDLE h) {
                       return DIAPI_GetBatteryInfo(h, 0, &out_.battery1, edge_.Straddle(out_.battery2, 1));
                     },
                     RC_UNEXPECTED_EXCEPTION, Reach::kService});
    AddHandleExport("DIAPI_GetBatteryInfo", di,
                    [this](PHONEAPI_HANDLE h) { return DIAPI_GetBatteryInfo(h, 0, &out_.battery1, &out_.battery2); },
                    on, cases);
  }
  {
    std::vector<ArgCase> cases =
        reserved([this](PHONEAPI_HANDLE h, int32_t r) { return DIAPI_GetNetworkLevel(h, r, &out_.level); });
    cases.push_back({"reserved 1, level null", [](PHONEAPI_HANDLE h) { return DIAPI_GetNetworkLevel(h, 1, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"level null", [](PHONEAPI_HANDLE h) { return DIAPI_GetNetworkLevel(h, 0, nullptr); },
                     RC_INVALID_POINTER});
    cases.push_back({"level unreadable",
                     [unreadable](PHONEAPI_HANDLE h) {
                       return DIAPI_GetNetworkLevel(h, 0, static_cast<uint32_t*>(unreadable));
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"level's first byte readable",
                     [this](PHONEAPI_HANDLE h) { return DIAPI_GetNetworkLevel(h, 0, edge_.Straddle(out_.level, 1)); },
                     RC_UNEXPECTED_EXCEPTION, Reach::kService});
    AddHandleExport("DIAPI_GetNetworkLevel", di,
                    [this](PHONEAPI_HANDLE h) { return DIAPI_GetNetworkLevel(h, 0, &out_.level); }, on, cases);
  }
  {
    // The interface, then the kind, then the flag.
    std::vector<ArgCase> cases = {
        {"interface null, kind and flag wrong",
         [](PHONEAPI_HANDLE h) { return DIAPI_RegisterNotifyIF(h, 0x30, 8, nullptr); }, RC_INVALID_POINTER},
        {"interface unreadable",
         [unreadable](PHONEAPI_HANDLE h) {
           return DIAPI_RegisterNotifyIF(h, NOTIFY_REGISTER, DI_NTF_BATTERY, static_cast<IDINotify*>(unreadable));
         },
         RC_INVALID_POINTER},
    };
    IDINotify* notify = &notify_;
    for (uint32_t kind : {0u, 3u, 8u, 0xFFFFFFFFu}) {
      cases.push_back({"kind " + Hex(kind) + ", flag wrong",
                       [=](PHONEAPI_HANDLE h) { return DIAPI_RegisterNotifyIF(h, 0x30, kind, notify); },
                       RC_INVALID_PARAMETER});
    }
    for (uint32_t flag : {0u, 0x30u, 0x11u, 0xFFFFFFFFu}) {
      cases.push_back({"flag " + Hex(flag),
                       [=](PHONEAPI_HANDLE h) { return DIAPI_RegisterNotifyIF(h, flag, DI_NTF_OPERATOR, notify); },
                       RC_INVALID_PARAMETER});
    }
    AddHandleExport("DIAPI_RegisterNotifyIF", di,
                    [notify](PHONEAPI_HANDLE h) {
                      return DIAPI_RegisterNotifyIF(h, NOTIFY_UNREGISTER, DI_NTF_BATTERY, notify);
                    },
                    on, cases);
  }

  // Free functions: the pointer, then the size; a record cut before its size field ends.
  auto freeRows = [&](const std::string& name, auto free, auto record) {
    using Record = std::remove_pointer_t<decltype(record)>;
    Add(name, "null", [free] { return free(nullptr); }, RC_INVALID_POINTER);
    Add(name, "unreadable", [free, unreadable] { return free(static_cast<Record*>(unreadable)); }, RC_INVALID_POINTER);
    for (uint32_t size : WrongSizes<Record>()) {
      Add(name, "size " + Hex(size),
          [free, size] {
            SizedRecord<Record> rec(size);
            return free(rec.get());
          },
          RC_INVALID_PARAMETER);
    }
    for (size_t readable : {kFirstByteOnly, kSizeFieldOnly}) {
      Add(name, readable == kFirstByteOnly ? "size field cut" : "only the size field readable",
          [free, readable, this] {
            SizedRecord<Record> rec;
            return free(edge_.Straddle(*rec.get(), readable));
          },
          RC_UNEXPECTED_EXCEPTION);
    }
    // The first field the Free clears faults before anything is released.
    Add(name, "read-only record",
        [free, this] {
          SizedRecord<Record> rec;
          return free(readOnly_.Hold(*rec.get()));
        },
        RC_UNEXPECTED_EXCEPTION);
  };
  freeRows("DIAPI_FreeDeviceInfo", DIAPI_FreeDeviceInfo, static_cast<DIAPI_DEVICE_INFO*>(nullptr));
  freeRows("DIAPI_FreePlatformInfo", DIAPI_FreePlatformInfo, static_cast<DIAPI_PLATFORM_INFO*>(nullptr));
  freeRows("DIAPI_FreeOperatorInfo", DIAPI_FreeOperatorInfo, static_cast<DIAPI_OPERATOR_INFO*>(nullptr));
  freeRows("CCAPI_FreeCallInfoStruct", CCAPI_FreeCallInfoStruct, static_cast<CCAPI_CALL_INFO*>(nullptr));
  freeRows("ELOGAPI_FreeLogItem", ELOGAPI_FreeLogItem, static_cast<ELOG_ITEM*>(nullptr));
}

// The call-control operations on both platforms.
void BadInputMatrixTest::AddCallControlRows() {
  void* unreadable = Unreadable();
  const Family cc = Family::kCallControl;
  const std::vector<const char*> both = {"CCAPI on DX100", "CCAPI on Z7100"};
  uint32_t* status = &out_.status;
  uint8_t* callId = &out_.callId;
  auto unreadableStatus = static_cast<uint32_t*>(unreadable);

  // A sound number record: size 24, number type 1, an invented number.
  auto number = [](uint32_t size = sizeof(CCAPI_NUMBER_INFO), uint8_t numberType = 1) {
    SizedRecord<CCAPI_NUMBER_INFO> rec(size);
    rec->number = const_cast<wchar_t*>(L"+4930555017");
    rec->numberType = numberType;
    return rec;
  };
  {
    std::vector<ArgCase> cases;
    for (int32_t r : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(r),
                       [=](PHONEAPI_HANDLE h) {
                         auto n = number();
                         return CCAPI_CreateCall(h, r, 0, n.get(), callId, status);
                       },
                       RC_INVALID_PARAMETER});
    }
    cases.push_back({"reserved 1, every pointer null",
                     [](PHONEAPI_HANDLE h) { return CCAPI_CreateCall(h, 1, 0, nullptr, nullptr, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"number null", [=](PHONEAPI_HANDLE h) { return CCAPI_CreateCall(h, 0, 0, nullptr, callId, status); },
                     RC_INVALID_POINTER});
    cases.push_back({"number unreadable",
                     [=](PHONEAPI_HANDLE h) {
                       return CCAPI_CreateCall(h, 0, 0, static_cast<CCAPI_NUMBER_INFO*>(unreadable), callId, status);
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"call id null",
                     [=](PHONEAPI_HANDLE h) {
                       auto n = number();
                       return CCAPI_CreateCall(h, 0, 0, n.get(), nullptr, status);
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"call id unreadable",
                     [=](PHONEAPI_HANDLE h) {
                       auto n = number();
                       return CCAPI_CreateCall(h, 0, 0, n.get(), static_cast<uint8_t*>(unreadable), status);
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"status null, size wrong",
                     [=](PHONEAPI_HANDLE h) {
                       auto n = number(23);
                       return CCAPI_CreateCall(h, 0, 0, n.get(), callId, nullptr);
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"status unreadable",
                     [=](PHONEAPI_HANDLE h) {
                       auto n = number();
                       return CCAPI_CreateCall(h, 0, 0, n.get(), callId, unreadableStatus);
                     },
                     RC_INVALID_POINTER});
    for (uint32_t size : WrongSizes<CCAPI_NUMBER_INFO>()) {
      cases.push_back({"number size " + Hex(size),
                       [=](PHONEAPI_HANDLE h) {
                         auto n = number(size);
                         return CCAPI_CreateCall(h, 0, 0, n.get(), callId, status);
                       },
                       RC_INVALID_PARAMETER});
    }
    cases.push_back({"number's size field cut",
                     [=](PHONEAPI_HANDLE h) {
                       auto n = number();
                       return CCAPI_CreateCall(h, 0, 0, edge_.Straddle(*n.get(), kFirstByteOnly), callId, status);
                     },
                     RC_UNEXPECTED_EXCEPTION});
    cases.push_back({"only the number's size field readable",
                     [=](PHONEAPI_HANDLE h) {
                       auto n = number();
                       return CCAPI_CreateCall(h, 0, 0, edge_.Straddle(*n.get(), kSizeFieldOnly), callId, status);
                     },
                     RC_UNEXPECTED_EXCEPTION});
    // The phone takes the call; writing its answer faults, and the reply is given back.
    cases.push_back({"status's first byte readable",
                     [=](PHONEAPI_HANDLE h) {
                       auto n = number();
                       return CCAPI_CreateCall(h, 0, 0, n.get(), callId, edge_.Straddle(out_.status, 1));
                     },
                     RC_UNEXPECTED_EXCEPTION, Reach::kService});
    for (uint8_t numberType : {uint8_t{0}, uint8_t{5}, uint8_t{0xFF}}) {
      cases.push_back({"number type " + std::to_string(numberType),
                       [=](PHONEAPI_HANDLE h) {
                         auto n = number(sizeof(CCAPI_NUMBER_INFO), numberType);
                         return CCAPI_CreateCall(h, 0, 0, n.get(), callId, status);
                       },
                       RC_INVALID_PARAMETER});
    }
    AddHandleExport("CCAPI_CreateCall", cc,
                    [=](PHONEAPI_HANDLE h) {
                      auto n = number();
                      return CCAPI_CreateCall(h, 0, 0, n.get(), callId, status);
                    },
                    both, cases);
  }

  // Answer and release: reserved and the call identifier, then the status pointer.
  using CallOp = uint32_t (*)(PHONEAPI_HANDLE, int32_t, uint8_t, uint32_t*);
  for (const auto& answerOrRelease : {std::pair<const char*, CallOp>{"CCAPI_AnswerCall", CCAPI_AnswerCall},
                                      std::pair<const char*, CallOp>{"CCAPI_ReleaseCall", CCAPI_ReleaseCall}}) {
    const char* name = answerOrRelease.first;
    CallOp op = answerOrRelease.second;
    std::vector<ArgCase> cases;
    for (int32_t r : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(r), [=](PHONEAPI_HANDLE h) { return op(h, r, 1, status); },
                       RC_INVALID_PARAMETER});
    }
    cases.push_back({"call id 0, status null", [=](PHONEAPI_HANDLE h) { return op(h, 0, 0, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"status null", [=](PHONEAPI_HANDLE h) { return op(h, 0, 1, nullptr); }, RC_INVALID_POINTER});
    cases.push_back({"status unreadable", [=](PHONEAPI_HANDLE h) { return op(h, 0, 1, unreadableStatus); },
                     RC_INVALID_POINTER});
    AddHandleExport(name, cc, [=](PHONEAPI_HANDLE h) { return op(h, 0, 1, status); }, both, cases);
    // A DXIF phone's answer carries a cause, written whatever the phone decided: writing
    // it faults, and the reply is given back.
    Add(name, "status's first byte readable (CCAPI on DX100)",
        [=, h = HandleOf("CCAPI on DX100")] { return op(h, 0, 1, edge_.Straddle(out_.status, 1)); },
        RC_UNEXPECTED_EXCEPTION, Reach::kService);
  }

  {
    std::vector<ArgCase> cases;
    for (int32_t r : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(r),
                       [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, r, 1, 1, status); }, RC_INVALID_PARAMETER});
    }
    cases.push_back({"reserved 1, operation 0",
                     [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 1, 1, 0, status); }, RC_INVALID_PARAMETER});
    cases.push_back({"call id 0, status null",
                     [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 0, 0, 1, nullptr); }, RC_INVALID_PARAMETER});
    cases.push_back({"operation 0, status null",
                     [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 0, 1, 0, nullptr); }, RC_INVALID_PARAMETER});
    cases.push_back({"status null", [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 0, 1, 1, nullptr); },
                     RC_INVALID_POINTER});
    cases.push_back({"status unreadable",
                     [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 0, 1, 1, unreadableStatus); },
                     RC_INVALID_POINTER});
    AddHandleExport("CCAPI_ControlCall", cc, [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 0, 1, 1, status); },
                    both, cases);
    // The operations each phone refuses before sending: 6 over DXIF, anything past 6 over Kel.
    Add("CCAPI_ControlCall", "status's first byte readable (CCAPI on DX100)",
        [=, h = HandleOf("CCAPI on DX100")] { return CCAPI_ControlCall(h, 0, 1, 1, edge_.Straddle(out_.status, 1)); },
        RC_UNEXPECTED_EXCEPTION, Reach::kService);
    Add("CCAPI_ControlCall", "operation 6 (CCAPI on DX100)",
        [=, h = HandleOf("CCAPI on DX100")] { return CCAPI_ControlCall(h, 0, 1, 6, status); }, RC_INVALID_PARAMETER);
    for (uint8_t operation : {uint8_t{7}, uint8_t{0xFF}}) {
      Add("CCAPI_ControlCall", "operation " + std::to_string(operation) + " (CCAPI on Z7100)",
          [=, h = HandleOf("CCAPI on Z7100")] { return CCAPI_ControlCall(h, 0, 1, operation, status); },
          RC_INVALID_PARAMETER);
    }
  }

  {
    auto info = [](uint32_t size = sizeof(CCAPI_CALL_INFO), uint8_t id = 1) {
      SizedRecord<CCAPI_CALL_INFO> rec(size);
      rec->callId = id;
      return rec;
    };
    std::vector<ArgCase> cases;
    for (int32_t r : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(r),
                       [=](PHONEAPI_HANDLE h) {
                         auto i = info();
                         return CCAPI_GetCallStatus(h, r, i.get(), status);
                       },
                       RC_INVALID_PARAMETER});
    }
    cases.push_back({"info null", [=](PHONEAPI_HANDLE h) { return CCAPI_GetCallStatus(h, 0, nullptr, status); },
                     RC_INVALID_POINTER});
    cases.push_back({"info unreadable",
                     [=](PHONEAPI_HANDLE h) {
                       return CCAPI_GetCallStatus(h, 0, static_cast<CCAPI_CALL_INFO*>(unreadable), status);
                     },
                     RC_INVALID_POINTER});
    for (uint32_t size : WrongSizes<CCAPI_CALL_INFO>()) {
      cases.push_back({"info size " + Hex(size) + ", status null",
                       [=](PHONEAPI_HANDLE h) {
                         auto i = info(size);
                         return CCAPI_GetCallStatus(h, 0, i.get(), nullptr);
                       },
                       RC_INVALID_PARAMETER});
    }
    cases.push_back({"call id 0, status null",
                     [=](PHONEAPI_HANDLE h) {
                       auto i = info(sizeof(CCAPI_CALL_INFO), 0);
                       return CCAPI_GetCallStatus(h, 0, i.get(), nullptr);
                     },
                     RC_INVALID_PARAMETER});
    cases.push_back({"status null",
                     [=](PHONEAPI_HANDLE h) {
                       auto i = info();
                       return CCAPI_GetCallStatus(h, 0, i.get(), nullptr);
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"status unreadable",
                     [=](PHONEAPI_HANDLE h) {
                       auto i = info();
                       return CCAPI_GetCallStatus(h, 0, i.get(), unreadableStatus);
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"info's size field cut",
                     [=](PHONEAPI_HANDLE h) {
                       auto i = info();
                       return CCAPI_GetCallStatus(h, 0, edge_.Straddle(*i.get(), kFirstByteOnly), status);
                     },
                     RC_UNEXPECTED_EXCEPTION});
    cases.push_back({"only the info's size field readable",
                     [=](PHONEAPI_HANDLE h) {
                       auto i = info();
                       return CCAPI_GetCallStatus(h, 0, edge_.Straddle(*i.get(), kSizeFieldOnly), status);
                     },
                     RC_UNEXPECTED_EXCEPTION});
    AddHandleExport("CCAPI_GetCallStatus", cc,
                    [=](PHONEAPI_HANDLE h) {
                      auto i = info();
                      return CCAPI_GetCallStatus(h, 0, i.get(), status);
                    },
                    both, cases);
  }

  {
    ICallControlNotify* notify = &notify_;
    std::vector<ArgCase> cases = {
        {"interface null, flags wrong", [](PHONEAPI_HANDLE h) { return CCAPI_RegisterNotifyIF(h, 0x30, nullptr); },
         RC_INVALID_POINTER},
        {"interface unreadable",
         [unreadable](PHONEAPI_HANDLE h) {
           return CCAPI_RegisterNotifyIF(h, NOTIFY_REGISTER, static_cast<ICallControlNotify*>(unreadable));
         },
         RC_INVALID_POINTER},
    };
    for (uint32_t flags : {0u, 0x30u, 0x11u, 0xFFFFFFFFu}) {
      cases.push_back({"flags " + Hex(flags), [=](PHONEAPI_HANDLE h) { return CCAPI_RegisterNotifyIF(h, flags, notify); },
                       RC_INVALID_PARAMETER});
    }
    AddHandleExport("CCAPI_RegisterNotifyIF", cc,
                    [notify](PHONEAPI_HANDLE h) { return CCAPI_RegisterNotifyIF(h, NOTIFY_UNREGISTER, notify); }, both,
                    cases);
  }
}

// The event-log operations on both platforms.
void BadInputMatrixTest::AddEventLogRows() {
  void* unreadable = Unreadable();
  const Family el = Family::kEventLog;
  const std::vector<const char*> both = {"ELOGAPI on DX100", "ELOGAPI on Z7100"};
  PHONEAPI_HANDLE* readHandle = &out_.readHandle;
  {
    std::vector<ArgCase> cases;
    for (int32_t r : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(r),
                       [=](PHONEAPI_HANDLE h) { return ELOGAPI_ReadBegin(h, r, readHandle); }, RC_INVALID_PARAMETER});
    }
    cases.push_back({"reserved 1, read handle null", [](PHONEAPI_HANDLE h) { return ELOGAPI_ReadBegin(h, 1, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"read handle null", [](PHONEAPI_HANDLE h) { return ELOGAPI_ReadBegin(h, 0, nullptr); },
                     RC_INVALID_POINTER});
    cases.push_back({"read handle unreadable",
                     [=](PHONEAPI_HANDLE h) {
                       return ELOGAPI_ReadBegin(h, 0, static_cast<PHONEAPI_HANDLE*>(unreadable));
                     },
                     RC_INVALID_POINTER});
    AddHandleExport("ELOGAPI_ReadBegin", el, [=](PHONEAPI_HANDLE h) { return ELOGAPI_ReadBegin(h, 0, readHandle); },
                    both, cases);
    // The DXIF phone's log is empty, so the read begins; storing the read handle faults.
    // What the read stored is the handle's until ReadEnd, which the client calls next.
    Add("ELOGAPI_ReadBegin", "read handle's first byte readable (ELOGAPI on DX100)",
        [this, h = HandleOf("ELOGAPI on DX100")] {
          const uint32_t rc = ELOGAPI_ReadBegin(h, 0, edge_.Straddle(out_.readHandle, 1));
          ELOGAPI_ReadEnd(h);
          return rc;
        },
        RC_UNEXPECTED_EXCEPTION, Reach::kService);
  }
  {
    std::vector<ArgCase> cases;
    for (int32_t r : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(r),
                       [=](PHONEAPI_HANDLE h) {
                         SizedRecord<ELOG_ITEM> item;
                         return ELOGAPI_ReadNext(h, r, item.get());
                       },
                       RC_INVALID_PARAMETER});
    }
    cases.push_back({"reserved 1, item null", [](PHONEAPI_HANDLE h) { return ELOGAPI_ReadNext(h, 1, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"item null", [](PHONEAPI_HANDLE h) { return ELOGAPI_ReadNext(h, 0, nullptr); },
                     RC_INVALID_POINTER});
    cases.push_back({"item unreadable",
                     [=](PHONEAPI_HANDLE h) { return ELOGAPI_ReadNext(h, 0, static_cast<ELOG_ITEM*>(unreadable)); },
                     RC_INVALID_POINTER});
    for (uint32_t size : WrongSizes<ELOG_ITEM>()) {
      cases.push_back({"item size " + Hex(size),
                       [=](PHONEAPI_HANDLE h) {
                         SizedRecord<ELOG_ITEM> item(size);
                         return ELOGAPI_ReadNext(h, 0, item.get());
                       },
                       RC_INVALID_PARAMETER});
    }
    cases.push_back({"item's size field cut",
                     [=](PHONEAPI_HANDLE h) {
                       SizedRecord<ELOG_ITEM> item;
                       return ELOGAPI_ReadNext(h, 0, edge_.Straddle(*item.get(), kFirstByteOnly));
                     },
                     RC_UNEXPECTED_EXCEPTION});
    AddHandleExport("ELOGAPI_ReadNext", el,
                    [](PHONEAPI_HANDLE h) {
                      SizedRecord<ELOG_ITEM> item;
                      return ELOGAPI_ReadNext(h, 0, item.get());
                    },
                    both, cases);
    // The Z7 handler delivers only stored items and has none before a read: the item
    // beyond its size field is never touched.
    Add("ELOGAPI_ReadNext", "only the item's size field readable (ELOGAPI on Z7100)",
        [this, h = HandleOf("ELOGAPI on Z7100")] {
          SizedRecord<ELOG_ITEM> item;
          return ELOGAPI_ReadNext(h, 0, edge_.Straddle(*item.get(), kSizeFieldOnly));
        },
        RC_NO_MORE_ITEMS);
  }
  AddHandleExport("ELOGAPI_ReadEnd", el, [](PHONEAPI_HANDLE h) { return ELOGAPI_ReadEnd(h); }, both, {});
  {
    IELogNotify* notify = &notify_;
    std::vector<ArgCase> cases = {
        {"interface null, flags wrong", [](PHONEAPI_HANDLE h) { return ELOGAPI_RegisterNotifyIF(h, 0x30, nullptr); },
         RC_INVALID_POINTER},
        {"interface unreadable",
         [unreadable](PHONEAPI_HANDLE h) {
           return ELOGAPI_RegisterNotifyIF(h, NOTIFY_REGISTER, static_cast<IELogNotify*>(unreadable));
         },
         RC_INVALID_POINTER},
    };
    for (int32_t flags : {0, 0x30, 0x11, -1}) {
      cases.push_back({"flags " + Hex(static_cast<uint32_t>(flags)),
                       [=](PHONEAPI_HANDLE h) { return ELOGAPI_RegisterNotifyIF(h, flags, notify); },
                       RC_INVALID_PARAMETER});
    }
    AddHandleExport("ELOGAPI_RegisterNotifyIF", el,
                    [notify](PHONEAPI_HANDLE h) { return ELOGAPI_RegisterNotifyIF(h, NOTIFY_UNREGISTER, notify); },
                    both, cases);
  }
}

// Wallpaper and ringing tones: reserved, the tone kind, then the path.
void BadInputMatrixTest::AddDeviceControlRows() {
  void* unreadable = Unreadable();
  const Family dc = Family::kDeviceControl;
  const std::vector<const char*> on = {"DCAPI on DX100"};
  auto pathCases = [&](std::function<uint32_t(PHONEAPI_HANDLE, int32_t, const wchar_t*)> set) {
    std::vector<ArgCase> cases;
    for (int32_t r : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(r), [=](PHONEAPI_HANDLE h) { return set(h, r, L"C:\\a.jpg"); },
                       RC_INVALID_PARAMETER});
    }
    cases.push_back({"reserved 1, path null", [=](PHONEAPI_HANDLE h) { return set(h, 1, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"path null", [=](PHONEAPI_HANDLE h) { return set(h, 0, nullptr); }, RC_INVALID_POINTER});
    cases.push_back({"path unreadable",
                     [=](PHONEAPI_HANDLE h) { return set(h, 0, static_cast<const wchar_t*>(unreadable)); },
                     RC_INVALID_POINTER});
    cases.push_back({"path empty", [=](PHONEAPI_HANDLE h) { return set(h, 0, L""); }, RC_INVALID_PARAMETER});
    cases.push_back({"path's first character cut",
                     [=](PHONEAPI_HANDLE h) { return set(h, 0, *edge_.Straddle(L"C:\\a.jpg", 1)); },
                     RC_UNEXPECTED_EXCEPTION});
    cases.push_back({"path without a readable terminator",
                     [=](PHONEAPI_HANDLE h) {
                       const wchar_t path[] = L"C:\\a.jpg";
                       return set(h, 0, *edge_.Straddle(path, sizeof path - sizeof(wchar_t)));
                     },
                     RC_UNEXPECTED_EXCEPTION});
    return cases;
  };
  AddHandleExport("DCAPI_SetWallpaper", dc, [](PHONEAPI_HANDLE h) { return DCAPI_SetWallpaper(h, 0, L"C:\\a.jpg"); },
                  on, pathCases([](PHONEAPI_HANDLE h, int32_t r, const wchar_t* p) { return DCAPI_SetWallpaper(h, r, p); }));

  std::vector<ArgCase> tone =
      pathCases([](PHONEAPI_HANDLE h, int32_t r, const wchar_t* p) { return DCAPI_SetRingingtone(h, r, 1, p); });
  tone.push_back({"reserved 1, tone kind 0", [](PHONEAPI_HANDLE h) { return DCAPI_SetRingingtone(h, 1, 0, nullptr); },
                  RC_INVALID_PARAMETER});
  for (uint32_t kind : {0u, 5u, 0xFFFFFFFFu}) {
    tone.push_back({"tone kind " + Hex(kind) + ", path null",
                    [=](PHONEAPI_HANDLE h) { return DCAPI_SetRingingtone(h, 0, kind, nullptr); },
                    RC_INVALID_PARAMETER});
  }
  AddHandleExport("DCAPI_SetRingingtone", dc,
                  [](PHONEAPI_HANDLE h) { return DCAPI_SetRingingtone(h, 0, 1, L"C:\\a.mp3"); }, on, tone);
}

// The two registration functions take no argument and report success whatever happens;
// unregistering right after leaves the registry as the other tests expect it.
void BadInputMatrixTest::AddRegistrationRows() {
  Add("DllRegisterServer", "no arguments", [] { return static_cast<uint32_t>(DllRegisterServer()); }, RC_OK,
      Reach::kService);
  Add("DllUnregisterServer", "no arguments", [] { return static_cast<uint32_t>(DllUnregisterServer()); }, RC_OK,
      Reach::kService);
}

TEST_F(BadInputMatrixTest, EveryExportRefusesEachBadArgumentWithItsCode) {
  RunWholeMatrix();
  // No row left a call counted in progress.
  ExpectEveryTerminateAtOnce();
}

// The same table with no family initialized: every export checks its arguments alike, and
// a Terminate without any Initialize still closes the family's handles.
class BadInputMatrixWithoutInitializeTest : public BadInputMatrixTest {
 protected:
  BadInputMatrixWithoutInitializeTest() : BadInputMatrixTest(false) {}
};

TEST_F(BadInputMatrixWithoutInitializeTest, EveryExportRefusesEachBadArgumentWithItsCode) {
  RunWholeMatrix();
  ExpectEveryTerminateAtOnce();
}

// Counts the link notices it hears.
class CountingNotify : public ICallControlNotify, public IELogNotify {
 public:
  uint32_t OnCallNotify(uint32_t, uint32_t, uint32_t, CCAPI_CALL_INFO*) override { return 0; }
  uint32_t OnLogNotify(uint32_t, ELOG_CHANGE_INFO*) override { return 0; }
  uint32_t OnLinkNotify() override {
    ::InterlockedIncrement(&heard_);
    return 0;
  }
  LONG Heard() const { return heard_; }

 private:
  volatile LONG heard_ = 0;
};

// Interfaces that pass the pointer check but cannot be called: one whose first byte is the
// last readable one (its table pointer lies in the unreadable page) and one whose table
// holds only null slots. Registered beside a sound one on every notifying handle of both
// phones, they are skipped when a link notice is delivered; the sound one hears it once.
TEST_F(BadInputMatrixTest, InterfacesThatCannotBeCalledAreSkippedByTheDelivery) {
  static void* const kNullSlots[8] = {};
  struct {
    void* const* table;
  } nullTable = {kNullSlots};
  void* cannotBeCalled[] = {LastReadableByte(), &nullTable};
  const char* notifying[] = {"CCAPI on DX100", "CCAPI on Z7100", "ELOGAPI on DX100", "ELOGAPI on Z7100"};
  CountingNotify sound[4];
  auto change = [](const char* label, PHONEAPI_HANDLE h, void* notify, uint32_t flag) {
    return label[0] == 'C' ? CCAPI_RegisterNotifyIF(h, flag, static_cast<ICallControlNotify*>(notify))
                           : ELOGAPI_RegisterNotifyIF(h, static_cast<int32_t>(flag), static_cast<IELogNotify*>(notify));
  };
  for (int i = 0; i < 4; ++i) {
    for (void* bad : cannotBeCalled) ASSERT_EQ(RC_OK, change(notifying[i], HandleOf(notifying[i]), bad, NOTIFY_REGISTER));
    void* notify = i < 2 ? static_cast<void*>(static_cast<ICallControlNotify*>(&sound[i]))
                         : static_cast<void*>(static_cast<IELogNotify*>(&sound[i]));
    ASSERT_EQ(RC_OK, change(notifying[i], HandleOf(notifying[i]), notify, NOTIFY_REGISTER));
  }
  ASSERT_EQ(SIM_OK, Sim().event_link_notice("DX100"));
  ASSERT_EQ(SIM_OK, Sim().event_link_notice("Z7100"));
  EXPECT_TRUE(WaitUntil([&] {
    for (const CountingNotify& n : sound) {
      if (n.Heard() == 0) return false;
    }
    return true;
  })) << "a sound interface did not hear the link notice";
  EXPECT_EQ(SIM_OK, Sim().wait_idle(5000));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(1, sound[i].Heard()) << notifying[i];
    for (void* bad : cannotBeCalled) {
      EXPECT_EQ(RC_OK, change(notifying[i], HandleOf(notifying[i]), bad, NOTIFY_UNREGISTER)) << notifying[i];
    }
  }
  ExpectEveryTerminateAtOnce();
}

// Records the phone's answer fills that are writable only up to one of their pointer
// fields (the rest lies in the unreadable page): the answer is read, the record cannot
// take what the library allocated for it, and the library keeps none of it.
TEST_F(BadInputMatrixTest, RecordsEndingBeforeAPointerFieldKeepNothingTheLibraryAllocated) {
  // A call with a number on both phones and a log entry with two texts on both.
  for (const char* phone : {"DX100", "Z7100"}) {
    ASSERT_EQ(SIM_OK, Sim().phone_set(phone, "call", "id=1 type=0 state=3 detail=0 attribute=0 numbertype=1 "
                                                     "number=+4930555017 flags=0 cause=0"));
  }
  ASSERT_EQ(SIM_OK, Sim().phone_set("DX100", "log",
                                    "id=7 category=1 kind=1 value=60 data1=1 data2=2 text1=\"+4930555017\" "
                                    "text2=\"Mara Lind\" extra=0 time=2026-12-01T08:00:00"));
  ASSERT_EQ(SIM_OK, Sim().phone_set("Z7100", "kellog",
                                    "folder=1 id=7 text1=\"Mara Lind\" text2=\"+4930555017\" "
                                    "time=2026-12-01T08:00:00 value=60"));
  struct Case {
    std::string name;
    std::function<uint32_t()> call;
  };
  std::vector<Case> cases;
  // Device texts the phone answered before the fault stay in the record's writable part,
  // the client's to release as after any read; the client does so here.
  auto deviceInfo = [&](const char* field, size_t writable) {
    cases.push_back({std::string("DIAPI_GetDeviceInfo up to ") + field, [this, writable] {
                       DIAPI_DEVICE_INFO info = {sizeof info};
                       DIAPI_DEVICE_INFO* cut = edge_.Straddle(info, writable);
                       const uint32_t rc = DIAPI_GetDeviceInfo(HandleOf("DIAPI on DX100"), 0, cut);
                       std::memcpy(&info, cut, writable);
                       DIAPI_FreeDeviceInfo(&info);
                       return rc;
                     }});
  };
  deviceInfo("hardwareAddress", offsetof(DIAPI_DEVICE_INFO, hardwareAddress));
  deviceInfo("text1", offsetof(DIAPI_DEVICE_INFO, text1));
  deviceInfo("text4", offsetof(DIAPI_DEVICE_INFO, text4));
  deviceInfo("text3", offsetof(DIAPI_DEVICE_INFO, text3));
  cases.push_back({"DIAPI_GetOperatorInfo up to text", [this] {
                     DIAPI_OPERATOR_INFO info = {sizeof info};
                     return DIAPI_GetOperatorInfo(HandleOf("DIAPI on DX100"), 0,
                                                  edge_.Straddle(info, offsetof(DIAPI_OPERATOR_INFO, text)));
                   }});
  for (const char* label : {"CCAPI on DX100", "CCAPI on Z7100"}) {
    cases.push_back({std::string("CCAPI_GetCallStatus up to numbers (") + label + ")", [this, label] {
                       CCAPI_CALL_INFO info = {sizeof info};
                       info.callId = 1;
                       uint32_t status = 0;
                       CCAPI_CALL_INFO* cut = edge_.Straddle(info, offsetof(CCAPI_CALL_INFO, numbers));
                       const uint32_t rc = CCAPI_GetCallStatus(HandleOf(label), 0, cut, &status);
                       std::memcpy(&info, cut, offsetof(CCAPI_CALL_INFO, numbers));
                       info.numberCount = 0;
                       CCAPI_FreeCallInfoStruct(&info);
                       return rc;
                     }});
  }
  for (const char* label : {"ELOGAPI on DX100", "ELOGAPI on Z7100"}) {
    for (size_t writable : {offsetof(ELOG_ITEM, text1), offsetof(ELOG_ITEM, text2)}) {
      cases.push_back({std::string("ELOGAPI_ReadNext up to ") + (writable == offsetof(ELOG_ITEM, text1) ? "text1" : "text2") +
                           " (" + label + ")",
                       [this, label, writable] {
                         PHONEAPI_HANDLE h = HandleOf(label);
                         PHONEAPI_HANDLE read = nullptr;
                         uint32_t begun = ELOGAPI_ReadBegin(h, 0, &read);
                         if (begun != RC_OK) return begun;
                         ELOG_ITEM item = {sizeof item};
                         uint32_t rc = ELOGAPI_ReadNext(h, 0, edge_.Straddle(item, writable));
                         ELOGAPI_ReadEnd(h);
                         return rc;
                       }});
    }
  }
  // One round first, so that what the first calls set up once (the platform's cache of
  // freed system strings among it) is not counted.
  for (const Case& c : cases) c.call();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim().wait_idle(5000);
    const uint32_t payloadsBefore = Sim().outstanding();
    // Another thread of the process may allocate meanwhile; a block the call loses is lost
    // on every call, so the count is taken again, up to three calls.
    int grown = 0;
    for (int call = 0; call < 3; ++call) {
      const int blocksBefore = HeapBusyBlocks();
      const uint32_t rc = c.call();
      grown = HeapBusyBlocks() - blocksBefore;
      EXPECT_EQ(Hex(RC_UNEXPECTED_EXCEPTION), Hex(rc));
      if (grown == 0) break;
    }
    EXPECT_EQ(0, grown) << "heap blocks left allocated by each of three calls";
    Sim().wait_idle(5000);
    EXPECT_EQ(payloadsBefore, Sim().outstanding()) << DescribeOutstanding(Sim());
  }
  for (const char* phone : {"DX100", "Z7100"}) {
    uint32_t status = 0;
    ASSERT_EQ(RC_OK, CCAPI_ReleaseCall(HandleOf(phone[0] == 'D' ? "CCAPI on DX100" : "CCAPI on Z7100"), 0, 1, &status));
  }
  ExpectEveryTerminateAtOnce();
}

// A call record whose number count is larger than the array it names (the client changed
// the count, or built the record itself): only the entries inside the heap block are
// released, and the blocks around it are left as they were.
TEST(BadInputMatrix, CallInfoFreeWithACountLargerThanItsArrayStaysInsideTheArray) {
  HANDLE heap = ::GetProcessHeap();
  auto* numbers = static_cast<CCAPI_NUMBER_INFO*>(::HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(CCAPI_NUMBER_INFO)));
  ASSERT_NE(nullptr, numbers);
  numbers->size = sizeof(CCAPI_NUMBER_INFO);
  numbers->number = ::SysAllocString(L"+4930555017");
  constexpr size_t kNeighbourBytes = 64;
  constexpr uint8_t kNeighbourPattern = 0x5A;
  std::vector<uint8_t*> neighbours;
  for (int i = 0; i < 64; ++i) {
    auto* block = static_cast<uint8_t*>(::HeapAlloc(heap, 0, kNeighbourBytes));
    ASSERT_NE(nullptr, block);
    std::memset(block, kNeighbourPattern, kNeighbourBytes);
    neighbours.push_back(block);
  }
  CCAPI_CALL_INFO info = {sizeof info};
  info.callId = 1;
  info.numberCount = 255;
  info.numbers = numbers;

  EXPECT_EQ(Hex(RC_OK), Hex(CCAPI_FreeCallInfoStruct(&info)));
  EXPECT_EQ(nullptr, info.numbers);
  EXPECT_TRUE(::HeapValidate(heap, 0, nullptr)) << "the process heap is damaged";
  for (uint8_t* block : neighbours) {
    for (size_t i = 0; i < kNeighbourBytes; ++i) {
      ASSERT_EQ(kNeighbourPattern, block[i]) << "a neighbouring block was written at byte " << i;
    }
    ::HeapFree(heap, 0, block);
  }
}

}  // namespace
}  // namespace phonetest
