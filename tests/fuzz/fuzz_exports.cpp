// The fuzzer of the exports' arguments, as a client of the built PhoneAPI64.dll: every
// export called with arguments drawn from a seed (live handles of its family and of the
// others, closed ones, null, unreadable and junk addresses; records of the right size,
// the wrong one, cut short by a page no one may read, read-only; texts empty, without a
// terminator before an unreadable page, of 100,000 characters; values in and out of
// range), also from inside notification methods of the client's that the phones call;
// and self-registration with the DLL's registry calls failing at random (the result must
// be that of the first failing call). Records the library filled are freed as a client
// frees them. After every operation nothing was freed badly or twice in the simulator;
// after each kind, with every handle closed and every family terminated, nothing is left
// open, initialized, handed out or on the heap, and no system string is alive.
// See fuzz_operations.h for the driver, the seeds and the options.
#include <windows.h>
#include <tlhelp32.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "failing_registry.h"
#include "fuzz_operations.h"
#include "page_edge.h"
#include "phoneapi.h"

namespace {

using phonefuzz::Hex;
using phonefuzz::Mix;
using phonetest::Sim;

constexpr char kDxifSerial[] = "4401";
constexpr char kZ7Serial[] = "7701";
constexpr char kWorld[] =
    "[phone 4401]\n"
    "platform = 0x2000020\n"
    "connection = media=4 text1=\"USB\" value1=1\n"
    "di.text1 = \"Corvina X2\"\n"
    "di.address = 02:11:22:33:44:55\n"
    "di.platform = 3,1,512\n"
    "battery = 64,1\n"
    "network = 3\n"
    "operator = 262,7,2,\"Tallwave\"\n"
    "call = id=1 type=0 state=3 detail=0 attribute=1 numbertype=1 number=\"+4400111222\"\n"
    "log = id=1 category=1 kind=1 value=30 text1=\"+4400111222\" text2=\"Ida Marsh\" time=2026-11-02T09:10:11\n"
    "log = id=2 category=2 kind=1 value=0 text1=\"+4400333444\" time=2026-11-03T10:11:12\n"
    "[phone 7701]\n"
    "platform = 0x1000001\n"
    "connection = media=2 text1=\"Bluetooth\" value1=1\n"
    "call = id=1 type=0 state=3 detail=0 attribute=1 numbertype=1 number=\"+4400999000\"\n"
    "kellog = folder=1 id=11 text1=\"+4400111222\" text2=\"Ida Marsh\" time=2026-11-02T09:10:11 value=30\n";

// A stream of numbers from one seed.
class Draw {
 public:
  explicit Draw(uint32_t seed) : state_(seed) {}
  uint32_t Next() { return state_ = Mix(state_ + 0x9E3779B9u); }
  uint32_t Below(uint32_t n) { return Next() % n; }
  bool Chance(uint32_t percent) { return Below(100) < percent; }

 private:
  uint32_t state_;
};

enum Family { kDI, kCC, kEL, kDC, kFamilies };

// The memory arguments point into, one set per thread (notification methods draw too):
// a page whose end a record runs into, another for texts, a read-only page and junk.
struct Memory {
  phonetest::PageEdge records;
  phonetest::PageEdge texts;
  phonetest::ReadOnlyPage readOnly;
  std::array<uint8_t, 4096> junk = {};
  Memory() {
    uint32_t state = ::GetCurrentThreadId();
    for (uint8_t& b : junk) b = static_cast<uint8_t>(state = Mix(state));
  }
};
// One Memory per thread, from a fixed set made before the run: a thread_local object with
// a destructor would have the run time allocate for each new worker thread that draws.
constexpr uint32_t kMemories = 64;
Memory* Memories() {
  static Memory memories[kMemories];
  return memories;
}
std::atomic<uint32_t> gNextMemory{0};
Memory& ThisThreadsMemory() {
  thread_local Memory* mine = nullptr;  // trivially destroyed: nothing registered per thread
  if (mine == nullptr) mine = &Memories()[gNextMemory.fetch_add(1) % kMemories];
  return *mine;
}

// A page that is never readable: the methods of the junk interface point at it.
const void* NeverReadable() {
  static void* page = ::VirtualAlloc(nullptr, phonetest::PageSize(), MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
  return page;
}

const std::wstring& LongText() {
  static const std::wstring text(100000, L'7');
  return text;
}

// The handles the fuzzer holds open, by family; filled on a successful open, emptied by
// a close and by the family's last Terminate (which closes them all). Never held across
// a call of the library.
struct Handles {
  std::mutex lock;
  std::vector<PHONEAPI_HANDLE> open[kFamilies];
  std::vector<PHONEAPI_HANDLE> closed;  // values closed before (the library may reuse them)
  int initialized[kFamilies] = {};
  Handles() {
    for (auto& list : open) list.reserve(64);
    closed.reserve(4096);
  }
};
Handles& TheHandles() {
  static Handles handles;
  return handles;
}

void Opened(Family family, PHONEAPI_HANDLE handle) {
  std::lock_guard<std::mutex> guard(TheHandles().lock);
  if (TheHandles().open[family].size() < 64) TheHandles().open[family].push_back(handle);
}
void Closed(PHONEAPI_HANDLE handle) {
  Handles& h = TheHandles();
  std::lock_guard<std::mutex> guard(h.lock);
  for (auto& list : h.open) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i] == handle) {
        list.erase(list.begin() + static_cast<long>(i));
        break;
      }
    }
  }
  if (h.closed.size() < h.closed.capacity()) h.closed.push_back(handle);
}

// ---- Notification interfaces of the client's own, in a fixed array (nothing allocated
// while a kind runs). A method counts its call and, when the kind asks for it, makes a
// few calls of its own (drawn from the delivery) on the handle it was registered on.
std::atomic<uint64_t> gNotifications{0};
std::atomic<bool> gCallFromInside{false};
uint32_t CallInside(Family family, PHONEAPI_HANDLE own, void* self, uint32_t seed);

struct SinkState {
  std::atomic<PHONEAPI_HANDLE> handle{nullptr};
  std::atomic<uint32_t> calls{0};
  Family family = kCC;
  void* self = nullptr;  // the interface this is the state of
  void Heard() {
    ++gNotifications;
    const uint32_t n = calls.fetch_add(1);
    if (gCallFromInside.load()) {
      Draw draw(Mix(n * 0x9E3779B9u ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this))));
      for (uint32_t i = 0, count = 1 + draw.Below(3); i < count; ++i)
        CallInside(family, handle.load(), self, draw.Next());
    }
  }
};
class CallSink final : public ICallControlNotify {
 public:
  SinkState state;
  uint32_t OnCallNotify(uint32_t, uint32_t, uint32_t, CCAPI_CALL_INFO*) override { return state.Heard(), 0; }
  uint32_t OnLinkNotify() override { return state.Heard(), 0; }
};
class LogSink final : public IELogNotify {
 public:
  SinkState state;
  uint32_t OnLogNotify(uint32_t, ELOG_CHANGE_INFO*) override { return state.Heard(), 0; }
  uint32_t OnLinkNotify() override { return state.Heard(), 0; }
};
class InfoSink final : public IDINotify {
 public:
  SinkState state;
  uint32_t OnBatteryInfo(uint32_t, uint32_t, uint32_t) override { return state.Heard(), 0; }
  uint32_t OnNetworkLevel(uint32_t, uint32_t) override { return state.Heard(), 0; }
  uint32_t OnOperatorInfo(uint32_t, DIAPI_OPERATOR_INFO*) override { return state.Heard(), 0; }
  uint32_t OnLinkNotify() override { return state.Heard(), 0; }
};
constexpr uint32_t kSinks = 256;
CallSink gCallSinks[kSinks];
LogSink gLogSinks[kSinks];
InfoSink gInfoSinks[kSinks];
std::atomic<uint32_t> gNextSink{0};

// An interface whose methods all point at memory no one may read: every call of it faults
// inside the library's guard.
struct JunkInterface {
  const void* const* table;
};
const JunkInterface& Junk() {
  static const void* table[8];
  static JunkInterface junk{table};
  for (const void*& slot : table) slot = NeverReadable();
  return junk;
}

// ---- Arguments.

// A handle: mostly a live one of the family (one is opened when there is none), else one
// of another family, a closed one, null, or an address that is no handle. With `own` (a
// call from inside a notification) mostly `own`, else only one that is no one's: a close
// from inside of another open handle would wait for its worker, which may be waiting
// for this one.
PHONEAPI_HANDLE OpenFor(Family family, const wchar_t* phone);
PHONEAPI_HANDLE DrawHandle(Draw& draw, Family family, PHONEAPI_HANDLE own = nullptr) {
  uint32_t kind = draw.Below(16);
  Handles& h = TheHandles();
  if (own != nullptr && (kind == 9 || kind == 10)) kind = 11;
  if (kind < 9) {
    if (own != nullptr) return own;
    {
      std::lock_guard<std::mutex> guard(h.lock);
      if (!h.open[family].empty()) return h.open[family][draw.Below(static_cast<uint32_t>(h.open[family].size()))];
    }
    return OpenFor(family, family == kDI || family == kDC || draw.Chance(50) ? L"4401" : L"7701");
  }
  switch (kind) {
    case 9: {
      std::lock_guard<std::mutex> guard(h.lock);
      const Family other = static_cast<Family>((family + 1 + draw.Below(3)) % kFamilies);
      if (!h.open[other].empty()) return h.open[other][0];
      return nullptr;
    }
    case 10: {
      std::lock_guard<std::mutex> guard(h.lock);
      if (!h.closed.empty()) return h.closed[draw.Below(static_cast<uint32_t>(h.closed.size()))];
      return nullptr;
    }
    case 11: return nullptr;
    case 12: return const_cast<void*>(ThisThreadsMemory().records.Unreadable());
    case 13: return ThisThreadsMemory().junk.data() + draw.Below(4000);
    case 14: return reinterpret_cast<PHONEAPI_HANDLE>(uintptr_t{1} + draw.Below(0xFFFF));
    default: return reinterpret_cast<PHONEAPI_HANDLE>(draw.Chance(50) ? ~uintptr_t{0} : uintptr_t{1} << 63);
  }
}

int32_t DrawReserved(Draw& draw) {
  if (draw.Chance(80)) return 0;
  const int32_t values[] = {1, -1, INT32_MIN, static_cast<int32_t>(draw.Next())};
  return values[draw.Below(4)];
}

uint32_t DrawValue(Draw& draw) {
  const uint32_t values[] = {0, 1, 2, 3, 4, 8, 16, 0x10, 0x20, 0xFF, 0x80000000u, 0xFFFFFFFFu, draw.Next()};
  return values[draw.Below(13)];
}

// What the client holds of a record it passed: whether the library may have put something
// into it that the client frees afterwards (a valid record of the right size, or one cut
// short by an unreadable page after its first fields, which the library may have filled
// before the fault), and how much of it is readable (0: all of it).
struct Held {
  bool owned = false;
  size_t readable = 0;
};

// Where a record of type R goes.
template <class R>
R* DrawRecord(Draw& draw, R& local, Held* held) {
  *held = Held{};
  std::memset(&local, 0, sizeof local);
  local.size = sizeof(R);
  Memory& m = ThisThreadsMemory();
  switch (draw.Below(10)) {
    case 0: case 1: case 2: case 3: held->owned = true; return &local;
    case 4: {
      const uint32_t sizes[] = {0, sizeof(R) - 1, sizeof(R) + 1, 0xFFFFFFFFu, draw.Next()};
      local.size = sizes[draw.Below(5)];
      if (local.size == sizeof(R)) local.size = 0;
      return &local;
    }
    case 5: return nullptr;
    case 6: return static_cast<R*>(const_cast<void*>(m.records.Unreadable()));
    case 7:
      held->owned = true;
      held->readable = 1 + draw.Below(sizeof(R) - 1);
      return m.records.Straddle(local, held->readable);
    case 8: return m.readOnly.Hold(local);
    default: {  // junk of the wrong size: refused by its size before anything is read
      R* junk = reinterpret_cast<R*>(m.junk.data() + 8 * draw.Below(400));
      if (junk->size == sizeof(R)) return nullptr;
      return junk;
    }
  }
}

// Frees what the library put into a record the client holds, as a client does. A Free
// that faults on the unreadable part of a record cut short stops there and leaves the
// fields it had not reached in the record (by the library's design, for a second Free):
// the client frees its readable part again, copied into a whole record.
template <class R>
void FreeHeld(R* record, const Held& held, uint32_t (*free)(R*)) {
  if (!held.owned || free(record) == RC_OK || held.readable < sizeof(uint32_t)) return;
  R repaired;
  std::memset(&repaired, 0, sizeof repaired);
  std::memcpy(&repaired, record, held.readable);
  repaired.size = sizeof(R);
  free(&repaired);
}

// An output of 32 bits (or any small type T).
template <class T>
T* DrawOutput(Draw& draw, T& local) {
  Memory& m = ThisThreadsMemory();
  switch (draw.Below(8)) {
    case 0: return nullptr;
    case 1: return static_cast<T*>(const_cast<void*>(m.records.Unreadable()));
    case 2: return m.readOnly.Hold(local);
    case 3: return sizeof(T) > 1 ? m.records.Straddle(local, 1 + draw.Below(sizeof(T) - 1)) : &local;
    default: return &local;
  }
}

// A text: a phone's serial number or a path, empty, long, without a terminator, or none.
const wchar_t* DrawText(Draw& draw, const wchar_t* usual) {
  Memory& m = ThisThreadsMemory();
  switch (draw.Below(10)) {
    case 0: return nullptr;
    case 1: return L"";
    case 2: return static_cast<const wchar_t*>(m.texts.Unreadable());
    case 3: {  // its last character the last readable one, no terminator
      const size_t length = 1 + draw.Below(40);
      std::wstring text(length, L'9');
      return static_cast<const wchar_t*>(m.texts.AtEnd(text.data(), length * sizeof(wchar_t)));
    }
    case 4: return LongText().c_str();
    case 5: return L"000000000000000";  // a phone no one has
    default: return usual;
  }
}

// A notification interface of family `family`: one of the client's (for handle `handle`),
// null, unreadable, or the junk interface.
void* DrawInterface(Draw& draw, Family family, PHONEAPI_HANDLE handle) {
  const uint32_t kind = draw.Below(10);
  if (kind == 0) return nullptr;
  if (kind == 1) return const_cast<void*>(ThisThreadsMemory().records.Unreadable());
  if (kind == 2) return const_cast<JunkInterface*>(&Junk());
  const uint32_t slot = gNextSink.fetch_add(1) % kSinks;
  SinkState* state = family == kCC ? &gCallSinks[slot].state : family == kEL ? &gLogSinks[slot].state : &gInfoSinks[slot].state;
  state->family = family;
  state->handle.store(handle);
  state->self = family == kCC   ? static_cast<void*>(static_cast<ICallControlNotify*>(&gCallSinks[slot]))
                : family == kEL ? static_cast<void*>(static_cast<IELogNotify*>(&gLogSinks[slot]))
                                : static_cast<void*>(static_cast<IDINotify*>(&gInfoSinks[slot]));
  return state->self;
}

// ---- The exports.

using OpenFunction = uint32_t (*)(const wchar_t*, uint32_t*, int32_t, PHONEAPI_HANDLE*);
using CloseFunction = uint32_t (*)(PHONEAPI_HANDLE);
const OpenFunction kOpen[kFamilies] = {DIAPI_OpenHandle, CCAPI_OpenHandle, ELOGAPI_OpenHandle, DCAPI_OpenHandle};
const CloseFunction kClose[kFamilies] = {DIAPI_CloseHandle, CCAPI_CloseHandle, ELOGAPI_CloseHandle, DCAPI_CloseHandle};
using InitializeFunction = uint32_t (*)(uint32_t, void*);
using TerminateFunction = uint32_t (*)(void*);
const InitializeFunction kInitialize[kFamilies] = {DIAPI_Initialize, CCAPI_Initialize, ELOGAPI_Initialize,
                                                   DCAPI_Initialize};
const TerminateFunction kTerminate[kFamilies] = {DIAPI_Terminate, CCAPI_Terminate, ELOGAPI_Terminate, DCAPI_Terminate};

PHONEAPI_HANDLE OpenFor(Family family, const wchar_t* phone) {
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE handle = nullptr;
  if (kOpen[family](phone, &media, 0, &handle) != RC_OK) return nullptr;
  Opened(family, handle);
  return handle;
}

uint32_t Open(Family family, Draw& draw) {
  uint32_t mediaValue = draw.Chance(60) ? PHONEAPI_MEDIA_ANY : DrawValue(draw);
  uint32_t* media = DrawOutput(draw, mediaValue);
  PHONEAPI_HANDLE handle = nullptr;
  PHONEAPI_HANDLE* out = DrawOutput(draw, handle);
  const wchar_t* serial = DrawText(draw, family == kDI || family == kDC || draw.Chance(50) ? L"4401" : L"7701");
  const uint32_t rc = kOpen[family](serial, media, DrawReserved(draw), out);
  if (rc == RC_OK && out == &handle) {
    Opened(family, handle);
    // A handle open too many times over is closed again, so that the families stay small.
    if (TheHandles().open[family].size() > 8) {
      kClose[family](handle);
      Closed(handle);
    }
  }
  return rc;
}

uint32_t Close(Family family, Draw& draw, PHONEAPI_HANDLE own = nullptr) {
  PHONEAPI_HANDLE handle = DrawHandle(draw, family, own);
  const uint32_t rc = kClose[family](handle);
  Closed(handle);
  return rc;
}

uint32_t Version(Family family, Draw& draw) {
  using VersionFunction = uint32_t (*)(uint32_t*);
  const VersionFunction versions[kFamilies] = {DIAPI_GetAPIVersion, CCAPI_GetAPIVersion, ELOGAPI_GetAPIVersion,
                                               DCAPI_GetAPIVersion};
  uint32_t version = 0;
  return versions[family](DrawOutput(draw, version));
}

uint32_t Initialize(Family family, Draw& draw) {
  const uint32_t versions[] = {10, 10, 10, 0, 9, 11, 1, 0xFFFFFFFFu, draw.Next()};
  void* reserved = draw.Chance(85) ? nullptr : ThisThreadsMemory().junk.data();
  const uint32_t rc = kInitialize[family](versions[draw.Below(9)], reserved);
  if (rc == RC_OK) {
    std::lock_guard<std::mutex> guard(TheHandles().lock);
    ++TheHandles().initialized[family];
  }
  return rc;
}

uint32_t Terminate(Family family, Draw& draw) {
  void* reserved = draw.Chance(85) ? nullptr : ThisThreadsMemory().junk.data();
  const uint32_t rc = kTerminate[family](reserved);
  if (rc == RC_OK) {
    // The last one closes every handle of the family.
    Handles& h = TheHandles();
    std::lock_guard<std::mutex> guard(h.lock);
    if (h.initialized[family] > 0) --h.initialized[family];
    if (h.initialized[family] == 0) {
      for (PHONEAPI_HANDLE handle : h.open[family])
        if (h.closed.size() < h.closed.capacity()) h.closed.push_back(handle);
      h.open[family].clear();
    }
  }
  return rc;
}

// A registration or unregistration. From inside a notification (`self`, the interface
// being called) the interface unregistered is only `self` or one that is not registered:
// unregistering another of the client's interfaces waits (up to 30 s) for its call in
// progress, which another worker may be making while it waits for this one.
uint32_t RegisterInterface(Family family, Draw& draw, PHONEAPI_HANDLE own = nullptr, void* self = nullptr) {
  PHONEAPI_HANDLE handle = DrawHandle(draw, family, own);
  const uint32_t flagValues[] = {NOTIFY_REGISTER, NOTIFY_REGISTER, NOTIFY_UNREGISTER, 0, 0x30, draw.Next()};
  const uint32_t flag = flagValues[draw.Below(6)];
  void* notify = nullptr;
  if (self == nullptr || flag == NOTIFY_REGISTER) {
    notify = DrawInterface(draw, family, handle);
  } else {
    void* const unregistered[] = {self, self, nullptr, const_cast<void*>(ThisThreadsMemory().records.Unreadable()),
                                  const_cast<JunkInterface*>(&Junk())};
    notify = unregistered[draw.Below(5)];
  }
  switch (family) {
    case kDI: return DIAPI_RegisterNotifyIF(handle, flag, DrawValue(draw), static_cast<IDINotify*>(notify));
    case kCC: return CCAPI_RegisterNotifyIF(handle, flag, static_cast<ICallControlNotify*>(notify));
    default: return ELOGAPI_RegisterNotifyIF(handle, static_cast<int32_t>(flag), static_cast<IELogNotify*>(notify));
  }
}

// A read of a device-information record: the record drawn, the read, what it put into
// the record freed.
template <class R>
uint32_t ReadRecord(Draw& draw, PHONEAPI_HANDLE own, uint32_t (*read)(PHONEAPI_HANDLE, int32_t, R*),
                    uint32_t (*free)(R*)) {
  PHONEAPI_HANDLE handle = DrawHandle(draw, kDI, own);
  R local;
  Held held;
  R* record = DrawRecord(draw, local, &held);
  const uint32_t rc = read(handle, DrawReserved(draw), record);
  FreeHeld(record, held, free);  // also what a read stopped by a fault left in it
  return rc;
}
uint32_t DeviceInfo(Draw& draw, PHONEAPI_HANDLE own = nullptr) {
  return ReadRecord(draw, own, DIAPI_GetDeviceInfo, DIAPI_FreeDeviceInfo);
}
uint32_t PlatformInfo(Draw& draw, PHONEAPI_HANDLE own = nullptr) {
  return ReadRecord(draw, own, DIAPI_GetPlatformInfo, DIAPI_FreePlatformInfo);
}
uint32_t OperatorInfo(Draw& draw, PHONEAPI_HANDLE own = nullptr) {
  return ReadRecord(draw, own, DIAPI_GetOperatorInfo, DIAPI_FreeOperatorInfo);
}

uint32_t Battery(Draw& draw, PHONEAPI_HANDLE own = nullptr) {
  PHONEAPI_HANDLE handle = DrawHandle(draw, kDI, own);
  uint32_t first = 0, second = 0;
  return DIAPI_GetBatteryInfo(handle, DrawReserved(draw), DrawOutput(draw, first), DrawOutput(draw, second));
}

uint32_t NetworkLevel(Draw& draw, PHONEAPI_HANDLE own = nullptr) {
  PHONEAPI_HANDLE handle = DrawHandle(draw, kDI, own);
  uint32_t level = 0;
  return DIAPI_GetNetworkLevel(handle, DrawReserved(draw), DrawOutput(draw, level));
}

// A Free function given a record the library never filled: the right size and nothing in
// it, the wrong size, null, unreadable, cut short, read-only.
template <class R>
uint32_t FreeEmpty(Draw& draw, uint32_t (*free)(R*)) {
  R local;
  Held held;
  R* record = DrawRecord(draw, local, &held);
  return free(record);
}

uint32_t CreateCall(Draw& draw, PHONEAPI_HANDLE own = nullptr) {
  PHONEAPI_HANDLE handle = DrawHandle(draw, kCC, own);
  CCAPI_NUMBER_INFO local;
  Held held;
  CCAPI_NUMBER_INFO* number = DrawRecord(draw, local, &held);
  if (number == &local) {
    local.number = const_cast<wchar_t*>(DrawText(draw, L"+4400246810"));
    local.numberType = static_cast<uint8_t>(DrawValue(draw));
  }
  uint8_t callId = 0;
  uint32_t status = 0;
  return CCAPI_CreateCall(handle, DrawReserved(draw), static_cast<uint8_t>(DrawValue(draw)), number,
                          DrawOutput(draw, callId), DrawOutput(draw, status));
}

uint32_t CallRequest(Draw& draw, int which, PHONEAPI_HANDLE own = nullptr) {
  PHONEAPI_HANDLE handle = DrawHandle(draw, kCC, own);
  const uint8_t callId = static_cast<uint8_t>(draw.Chance(60) ? 1 + draw.Below(3) : DrawValue(draw));
  uint32_t status = 0;
  uint32_t* out = DrawOutput(draw, status);
  const int32_t reserved = DrawReserved(draw);
  switch (which) {
    case 0: return CCAPI_AnswerCall(handle, reserved, callId, out);
    case 1: return CCAPI_ReleaseCall(handle, reserved, callId, out);
    default: return CCAPI_ControlCall(handle, reserved, callId, static_cast<uint8_t>(DrawValue(draw)), out);
  }
}

uint32_t CallStatus(Draw& draw, PHONEAPI_HANDLE own = nullptr) {
  PHONEAPI_HANDLE handle = DrawHandle(draw, kCC, own);
  CCAPI_CALL_INFO local;
  Held held;
  CCAPI_CALL_INFO* info = DrawRecord(draw, local, &held);
  if (info == &local) local.callId = static_cast<uint8_t>(draw.Chance(70) ? 1 : DrawValue(draw));
  uint32_t status = 0;
  const uint32_t rc = CCAPI_GetCallStatus(handle, DrawReserved(draw), info, DrawOutput(draw, status));
  FreeHeld(info, held, CCAPI_FreeCallInfoStruct);
  return rc;
}

uint32_t ReadBegin(Draw& draw, PHONEAPI_HANDLE own = nullptr) {
  PHONEAPI_HANDLE handle = DrawHandle(draw, kEL, own);
  PHONEAPI_HANDLE read = nullptr;
  return ELOGAPI_ReadBegin(handle, DrawReserved(draw), DrawOutput(draw, read));
}

uint32_t ReadNext(Draw& draw, PHONEAPI_HANDLE own = nullptr) {
  PHONEAPI_HANDLE handle = DrawHandle(draw, kEL, own);
  ELOG_ITEM local;
  Held held;
  ELOG_ITEM* item = DrawRecord(draw, local, &held);
  const uint32_t rc = ELOGAPI_ReadNext(handle, DrawReserved(draw), item);
  FreeHeld(item, held, ELOGAPI_FreeLogItem);
  return rc;
}

uint32_t ReadEnd(Draw& draw, PHONEAPI_HANDLE own = nullptr) { return ELOGAPI_ReadEnd(DrawHandle(draw, kEL, own)); }

uint32_t Wallpaper(Draw& draw, PHONEAPI_HANDLE own = nullptr) {
  PHONEAPI_HANDLE handle = DrawHandle(draw, kDC, own);
  return DCAPI_SetWallpaper(handle, DrawReserved(draw), DrawText(draw, L"C:\\Pictures\\harbour.jpg"));
}

uint32_t RingingTone(Draw& draw, PHONEAPI_HANDLE own = nullptr) {
  PHONEAPI_HANDLE handle = DrawHandle(draw, kDC, own);
  const uint32_t kind = draw.Chance(60) ? 1 + draw.Below(4) : DrawValue(draw);
  return DCAPI_SetRingingtone(handle, DrawReserved(draw), kind, DrawText(draw, L"C:\\Tones\\bell.mp3"));
}

// Self-registration with at most one registry call failing, drawn with its error; the
// result must be that of the first call that failed (what is not there is no failure to
// unregister).
uint32_t Registration(Draw& draw, std::string& problem) {
  using phonetest::RegistryCall;
  phonetest::FailingRegistry& registry = phonetest::FailingRegistry::OfLibrary();
  if (!registry.Installed()) {
    problem = "the library's registry imports were not redirected";
    return 0;
  }
  const bool registering = draw.Chance(50);
  const RegistryCall calls[] = {RegistryCall::kCreateKey, RegistryCall::kOpenKey, RegistryCall::kSetValue,
                                RegistryCall::kDeleteValue};
  const LSTATUS errors[] = {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_NO_SYSTEM_RESOURCES, ERROR_MORE_DATA,
                            ERROR_INVALID_HANDLE, ERROR_KEY_DELETED};
  const bool failing = draw.Chance(70);
  const RegistryCall call = calls[draw.Below(4)];
  const int nth = 1 + static_cast<int>(draw.Below(4));
  const LSTATUS error = errors[draw.Below(6)];
  registry.Clear();
  if (failing) registry.Fail(call, nth, error);
  const HRESULT result = registering ? DllRegisterServer() : DllUnregisterServer();
  registry.Clear();
  HRESULT expected = S_OK;
  if (failing && registering) {
    if ((call == RegistryCall::kCreateKey && nth == 1) || call == RegistryCall::kSetValue) {
      expected = HRESULT_FROM_WIN32(error);
    }
  } else if (failing) {
    if (call == RegistryCall::kOpenKey && nth == 1) expected = error == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(error);
    if (call == RegistryCall::kDeleteValue && error != ERROR_FILE_NOT_FOUND) expected = HRESULT_FROM_WIN32(error);
  }
  if (result != expected) {
    problem = std::string(registering ? "DllRegisterServer" : "DllUnregisterServer") + " answered " +
              Hex(static_cast<uint32_t>(result)) + " where " + Hex(static_cast<uint32_t>(expected)) + " was due";
  }
  return static_cast<uint32_t>(result);
}

// One call of `family`'s handle operations (or of another family's, with a handle that
// is not its own) from inside a notification method, on its own handle mostly.
uint32_t CallInside(Family family, PHONEAPI_HANDLE own, void* self, uint32_t seed) {
  Draw draw(seed);
  PHONEAPI_HANDLE handle = draw.Chance(80) ? own : reinterpret_cast<PHONEAPI_HANDLE>(uintptr_t{0x10});
  switch (family == kCC ? draw.Below(7) : family == kEL ? 7 + draw.Below(5) : 12 + draw.Below(6)) {
    case 0: return CreateCall(draw, handle);
    case 1: case 2: case 3: return CallRequest(draw, static_cast<int>(draw.Below(3)), handle);
    case 4: return CallStatus(draw, handle);
    case 5: return RegisterInterface(kCC, draw, handle, self);
    case 6: case 11: case 17: return draw.Chance(30) ? Close(family, draw, handle) : Version(family, draw);
    case 7: return ReadBegin(draw, handle);
    case 8: return ReadNext(draw, handle);
    case 9: return ReadEnd(draw, handle);
    case 10: return RegisterInterface(kEL, draw, handle, self);
    case 12: return DeviceInfo(draw, handle);
    case 13: return Battery(draw, handle);
    case 14: return NetworkLevel(draw, handle);
    case 15: return OperatorInfo(draw, handle);
    default: return RegisterInterface(kDI, draw, handle, self);
  }
}

// A client's interface registered on an open handle of `family` (one is opened when
// there is none); its state, or null when no handle could be had.
SinkState* RegisterSink(Family family, const wchar_t* phone) {
  PHONEAPI_HANDLE handle = nullptr;
  {
    std::lock_guard<std::mutex> guard(TheHandles().lock);
    if (!TheHandles().open[family].empty()) handle = TheHandles().open[family].back();
  }
  if (handle == nullptr) handle = OpenFor(family, phone);
  if (handle == nullptr) return nullptr;
  const uint32_t slot = gNextSink.fetch_add(1) % kSinks;
  SinkState* state = family == kCC ? &gCallSinks[slot].state : family == kEL ? &gLogSinks[slot].state : &gInfoSinks[slot].state;
  state->family = family;
  state->handle.store(handle);
  state->self = family == kCC   ? static_cast<void*>(static_cast<ICallControlNotify*>(&gCallSinks[slot]))
                : family == kEL ? static_cast<void*>(static_cast<IELogNotify*>(&gLogSinks[slot]))
                                : static_cast<void*>(static_cast<IDINotify*>(&gInfoSinks[slot]));
  uint32_t rc = 0;
  if (family == kDI) rc = DIAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, 0, &gInfoSinks[slot]);
  else if (family == kCC) rc = CCAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, &gCallSinks[slot]);
  else rc = ELOGAPI_RegisterNotifyIF(handle, NOTIFY_REGISTER, &gLogSinks[slot]);
  return rc == RC_OK ? state : nullptr;
}

// Whether `handle` is still one of the fuzzer's open handles.
bool StillOpen(PHONEAPI_HANDLE handle) {
  std::lock_guard<std::mutex> guard(TheHandles().lock);
  for (const auto& list : TheHandles().open) {
    for (PHONEAPI_HANDLE open : list)
      if (open == handle) return true;
  }
  return false;
}

// The phone sends its notice without data to every interface registered on its links; the
// client's methods make calls of their own from inside it (on their handle, which they
// may close; or with a handle of no one's). Its result is the number of notifications
// heard; the one registered for it must be heard within 5 s, unless a method called
// before it closed its handle (the library then calls no further interface of it).
uint32_t FromInsideNotifications(Draw& draw, std::string& problem) {
  // The phones send their notice to call-control and event-log interfaces only.
  const Family family = draw.Chance(50) ? kCC : kEL;
  SinkState* sink = RegisterSink(family, draw.Chance(50) ? L"4401" : L"7701");
  if (sink == nullptr) return 0xFFFFFFFFu;
  const uint32_t heardBefore = sink->calls.load();
  const uint64_t before = gNotifications.load();
  gCallFromInside.store(true);
  Sim().event_link_notice(kDxifSerial);
  Sim().event_link_notice(kZ7Serial);
  const PHONEAPI_HANDLE handle = sink->handle.load();
  for (int i = 0; i < 500 && sink->calls.load() == heardBefore && StillOpen(handle); ++i) ::Sleep(10);
  if (sink->calls.load() == heardBefore && StillOpen(handle))
    problem = "the registered interface heard no notice within 5 s";
  if (Sim().wait_idle(5000) != SIM_OK) problem = "a delivery did not return within 5 s";
  gCallFromInside.store(false);
  return static_cast<uint32_t>(gNotifications.load() - before);
}

// ---- The kinds: one per export, self-registration, and calls from inside notifications.

using Body = uint32_t (*)(Draw&);
struct ExportKind {
  const char* name;
  Body body;
};
#define KIND(name, ...) {name, [](Draw& d) -> uint32_t { return __VA_ARGS__; }}
const ExportKind kExports[] = {
    KIND("DIAPI_Initialize", Initialize(kDI, d)),
    KIND("DIAPI_Terminate", Terminate(kDI, d)),
    KIND("DIAPI_GetAPIVersion", Version(kDI, d)),
    KIND("DIAPI_OpenHandle", Open(kDI, d)),
    KIND("DIAPI_CloseHandle", Close(kDI, d)),
    KIND("DIAPI_GetDeviceInfo", DeviceInfo(d)),
    KIND("DIAPI_FreeDeviceInfo", FreeEmpty<DIAPI_DEVICE_INFO>(d, DIAPI_FreeDeviceInfo)),
    KIND("DIAPI_GetPlatformInfo", PlatformInfo(d)),
    KIND("DIAPI_FreePlatformInfo", FreeEmpty<DIAPI_PLATFORM_INFO>(d, DIAPI_FreePlatformInfo)),
    KIND("DIAPI_GetBatteryInfo", Battery(d)),
    KIND("DIAPI_GetNetworkLevel", NetworkLevel(d)),
    KIND("DIAPI_GetOperatorInfo", OperatorInfo(d)),
    KIND("DIAPI_FreeOperatorInfo", FreeEmpty<DIAPI_OPERATOR_INFO>(d, DIAPI_FreeOperatorInfo)),
    KIND("DIAPI_RegisterNotifyIF", RegisterInterface(kDI, d)),
    KIND("DCAPI_Initialize", Initialize(kDC, d)),
    KIND("DCAPI_Terminate", Terminate(kDC, d)),
    KIND("DCAPI_GetAPIVersion", Version(kDC, d)),
    KIND("DCAPI_OpenHandle", Open(kDC, d)),
    KIND("DCAPI_CloseHandle", Close(kDC, d)),
    KIND("DCAPI_SetWallpaper", Wallpaper(d)),
    KIND("DCAPI_SetRingingtone", RingingTone(d)),
    KIND("CCAPI_Initialize", Initialize(kCC, d)),
    KIND("CCAPI_Terminate", Terminate(kCC, d)),
    KIND("CCAPI_GetAPIVersion", Version(kCC, d)),
    KIND("CCAPI_OpenHandle", Open(kCC, d)),
    KIND("CCAPI_CloseHandle", Close(kCC, d)),
    KIND("CCAPI_CreateCall", CreateCall(d)),
    KIND("CCAPI_AnswerCall", CallRequest(d, 0)),
    KIND("CCAPI_ReleaseCall", CallRequest(d, 1)),
    KIND("CCAPI_ControlCall", CallRequest(d, 2)),
    KIND("CCAPI_GetCallStatus", CallStatus(d)),
    KIND("CCAPI_FreeCallInfoStruct", FreeEmpty<CCAPI_CALL_INFO>(d, CCAPI_FreeCallInfoStruct)),
    KIND("CCAPI_RegisterNotifyIF", RegisterInterface(kCC, d)),
    KIND("ELOGAPI_Initialize", Initialize(kEL, d)),
    KIND("ELOGAPI_Terminate", Terminate(kEL, d)),
    KIND("ELOGAPI_GetAPIVersion", Version(kEL, d)),
    KIND("ELOGAPI_OpenHandle", Open(kEL, d)),
    KIND("ELOGAPI_CloseHandle", Close(kEL, d)),
    KIND("ELOGAPI_ReadBegin", ReadBegin(d)),
    KIND("ELOGAPI_ReadNext", ReadNext(d)),
    KIND("ELOGAPI_ReadEnd", ReadEnd(d)),
    KIND("ELOGAPI_FreeLogItem", FreeEmpty<ELOG_ITEM>(d, ELOGAPI_FreeLogItem)),
    KIND("ELOGAPI_RegisterNotifyIF", RegisterInterface(kEL, d)),
};
#undef KIND

std::vector<phonefuzz::OperationKind> Kinds() {
  std::vector<phonefuzz::OperationKind> kinds;
  for (const ExportKind& e : kExports) {
    kinds.push_back({e.name, [body = e.body](uint32_t seed, std::string&) {
                       Draw draw(seed);
                       return body(draw);
                     }});
  }
  kinds.push_back({"DllRegisterServer/DllUnregisterServer", [](uint32_t seed, std::string& problem) {
                     Draw draw(seed);
                     return Registration(draw, problem);
                   }});
  kinds.push_back({"calls from inside notifications", [](uint32_t seed, std::string& problem) {
                     Draw draw(seed);
                     return FromInsideNotifications(draw, problem);
                   }});
  return kinds;
}

// The threads of this process.
int ThreadCount() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  THREADENTRY32 entry = {sizeof entry};
  for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++count;
  }
  ::CloseHandle(snapshot);
  return count;
}
int gThreadsBefore = 0;

// Every family initialized once and a handle of each on its phones.
void Prepare() {
  gThreadsBefore = ThreadCount();
  SimPhone& sim = Sim();
  sim.reset();
  sim.load_world_text(kWorld);
  sim.install_registry(nullptr);
  for (int f = 0; f < kFamilies; ++f) {
    Draw unused(0);
    Initialize(static_cast<Family>(f), unused);
  }
  // (A version drawn above may not be 10: the families are counted in as they answered.)
  OpenFor(kDI, L"4401");
  OpenFor(kDC, L"4401");
  OpenFor(kCC, L"4401");
  OpenFor(kCC, L"7701");
  OpenFor(kEL, L"4401");
  OpenFor(kEL, L"7701");
}


// Every handle closed, every family terminated (the last Terminate closes what a handle
// written into junk left open), every worker thread ended (a handle closed from inside its
// own notification ends its worker after the close returned), and the simulator clean.
std::string Finish() {
  Handles& h = TheHandles();
  for (int f = 0; f < kFamilies; ++f) {
    std::vector<PHONEAPI_HANDLE> open;
    {
      std::lock_guard<std::mutex> guard(h.lock);
      open.swap(h.open[f]);
      h.open[f].reserve(64);
    }
    for (PHONEAPI_HANDLE handle : open) kClose[f](handle);
    kInitialize[f](10, nullptr);  // the last Terminate below closes the rest
    int count = 0;
    {
      std::lock_guard<std::mutex> guard(h.lock);
      count = ++h.initialized[f];
      h.initialized[f] = 0;
    }
    for (int i = 0; i < count; ++i) kTerminate[f](nullptr);
  }
  {
    std::lock_guard<std::mutex> guard(h.lock);
    h.closed.clear();
  }
  DllUnregisterServer();
  SimPhone& sim = Sim();
  sim.wait_idle(5000);
  for (int i = 0; i < 500 && ThreadCount() > gThreadsBefore; ++i) ::Sleep(10);
  if (ThreadCount() > gThreadsBefore) {
    return std::to_string(ThreadCount() - gThreadsBefore) + " threads still running 5 s after every handle was closed";
  }
  SIM_COUNTERS c = phonetest::ReadCounters(sim);
  if (sim.outstanding() != 0 || c.bad_frees + c.double_frees != 0 ||
      c.initialized[SIM_LIB_QEN] + c.initialized[SIM_LIB_DXIF] + c.initialized[SIM_LIB_KEL] != 0) {
    return "left in the simulator: " + phonetest::DescribeOutstanding(sim);
  }
  return "";
}

// After every operation: nothing freed that the simulator never handed out, or twice.
std::string NothingFreedBadly() {
  SIM_COUNTERS c = phonetest::ReadCounters(Sim());
  if (c.bad_frees + c.double_frees != 0) return "bad or double frees: " + phonetest::DescribeOutstanding(Sim());
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  phonefuzz::OperationOptions options;
  if (!phonefuzz::ParseOperationOptions(argc, argv, &options)) return 2;
  if (!Sim()) {
    std::fprintf(stderr, "fuzz_exports: %s\n", Sim().error().c_str());
    return 2;
  }
  // What is made once for the whole run, before the first window counts the heap.
  LongText();
  NeverReadable();
  Junk();
  Memories();
  phonefuzz::InFlight::Instance();  // its watching thread runs from now on
  // The simulator's delivery thread, started by its first event, runs from now on too.
  Sim().reset();
  Sim().load_world_text(kWorld);
  Sim().event_link_notice(kDxifSerial);
  Sim().wait_idle(5000);
  return phonefuzz::RunOperations("fuzz_exports", options, Kinds(), {}, 150, 20000, Prepare, Finish,
                                  NothingFreedBadly);
}
