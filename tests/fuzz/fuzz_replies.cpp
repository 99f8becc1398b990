// The reply fuzzer of the built PhoneAPI64.dll: every converter of DXIF and Kel replies
// and incoming messages, driven as a client drives it (exports, registered notification
// interfaces) while the simulated phones answer with mutated replies. See fuzz_run.h for
// the checks, the seeds and the options.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "crash_guard.h"
#include "fuzz_run.h"
#include "phoneapi.h"

namespace {

using phonefuzz::Converter;
using phonefuzz::RegressionCase;
using phonetest::Sim;

// Each phone is spelled twice: the wide form goes to the OpenHandle functions, the narrow form to
// the simulator's event_mutated. Both have to match a [phone ...] heading in kFuzzWorld, so a
// renamed phone changes in three places.
constexpr char kDxifSerial[] = "4401";
constexpr wchar_t kDxifPhone[] = L"4401";
constexpr char kZ7Serial[] = "7701";
constexpr wchar_t kZ7Phone[] = L"7701";

// Two phones with every item the converters read: device information, a call each, an
// event log of a few batches on the DXIF phone and entries in all three Kel folders.
constexpr char kFuzzWorld[] =
    "[phone 4401]\n"
    "platform = 0x2000020\n"
    "connection = media=4 text1=\"USB\" value1=1\n"
    "di.text1 = \"Corvina X2\"\n"
    "di.text3 = \"Corvina\"\n"
    "di.text4 = \"FW 0.9.3\"\n"
    "di.address = 02:11:22:33:44:55\n"
    "di.platform = 3,1,512\n"
    "battery = 64,1\n"
    "network = 3\n"
    "operator = 262,7,2,\"Tallwave\"\n"
    "call = id=1 type=0 state=3 detail=0 attribute=1 numbertype=1 number=\"+4400111222\"\n"
    "log.batch = 3\n"
    "log.end = 0x80110042\n"
    "log = id=1 category=1 kind=1 value=30 data1=7 data2=0 text1=\"+4400111222\" text2=\"Ida Marsh\" extra=0 time=2026-11-02T09:10:11\n"
    "log = id=2 category=2 kind=1 value=0 data1=0 data2=0 text1=\"+4400333444\" text2=\"\" extra=1 time=2026-11-03T10:11:12\n"
    "log = id=3 category=1 kind=3 value=12 data1=1 data2=2 text1=\"+4400555666\" text2=\"Olle Brandt\" extra=0 time=2026-11-04T11:12:13\n"
    "log = id=4 category=3 kind=2 value=5 data1=0 data2=9 text2=\"Pia Lund\" extra=0 time=2026-11-05T12:13:14\n"
    "log = id=5 category=1 kind=1 value=77 data1=3 data2=0 text1=\"+4400777888\" text2=\"Ida Marsh\" extra=2 time=2026-11-06T13:14:15\n"
    "[phone 7701]\n"
    "platform = 0x1000001\n"
    "connection = media=2 text1=\"Bluetooth\" value1=1\n"
    "call = id=1 type=0 state=3 detail=0 attribute=1 numbertype=1 number=\"+4400999000\"\n"
    "kellog = folder=1 id=11 text1=\"+4400111222\" text2=\"Ida Marsh\" time=2026-11-02T09:10:11 value=30\n"
    "kellog = folder=1 id=12 text1=\"+4400333444\" time=2026-11-03T10:11:12\n"
    "kellog = folder=2 id=21 text1=\"+4400555666\" text2=\"Olle Brandt\" time=2026-11-04T11:12:13 value=4\n"
    "kellog = folder=3 id=31 text2=\"Pia Lund\" time=2026-11-05T12:13:14 time=2026-11-05T12:20:00\n";

// Calls of the client's notification methods, on the library's worker threads.
std::atomic<uint64_t> g_clientCalls{0};

// Notification interfaces that read everything the library hands them, as a careful client
// does, so that a record pointing anywhere it should not faults in the fuzzer.
class CallSink final : public ICallControlNotify {
 public:
  // One CallSink is registered for both call handles, and its methods run on worker threads, which
  // is why the counter is atomic and the sink keeps no other state. Every pointer is tested before
  // it is followed.
  uint32_t OnCallNotify(uint32_t, uint32_t, uint32_t value, CCAPI_CALL_INFO* info) override {
    ++g_clientCalls;
    // The sum is of no interest. Storing it in a volatile keeps the compiler from dropping the
    // reads, and the reads are what would fault on a bad record.
    volatile size_t seen = value;
    if (info != nullptr) {
      seen += info->callId + info->callState;
      // A count without an array ends the loop before its first entry, and an entry without a
      // number is passed over.
      for (uint32_t i = 0; i < info->numberCount && info->numbers != nullptr; ++i)
        if (info->numbers[i].number != nullptr) seen += std::wcslen(info->numbers[i].number);
    }
    return 0;
  }
  uint32_t OnLinkNotify() override {
    ++g_clientCalls;
    return 0;
  }
};

// Shared by both log handles. Both fields of the change record are read, and a null record counts
// as a call but reads nothing.
class LogSink final : public IELogNotify {
 public:
  uint32_t OnLogNotify(uint32_t, ELOG_CHANGE_INFO* change) override {
    ++g_clientCalls;
    volatile uint32_t seen = change != nullptr ? change->change + change->entryId : 0;
    (void)seen;
    return 0;
  }
  uint32_t OnLinkNotify() override {
    ++g_clientCalls;
    return 0;
  }
};

// Battery and network callbacks carry plain numbers with nothing to follow, so they return at once
// and do not add to g_clientCalls. The operator callback has a text to walk and is counted, as is
// the link callback.
class InfoSink final : public IDINotify {
 public:
  uint32_t OnBatteryInfo(uint32_t, uint32_t, uint32_t) override { return 0; }
  uint32_t OnNetworkLevel(uint32_t, uint32_t) override { return 0; }
  uint32_t OnOperatorInfo(uint32_t, DIAPI_OPERATOR_INFO* info) override {
    ++g_clientCalls;
    volatile size_t seen = info != nullptr && info->text != nullptr ? std::wcslen(info->text) : 0;
    (void)seen;
    return 0;
  }
  uint32_t OnLinkNotify() override {
    ++g_clientCalls;
    return 0;
  }
};

// The handles every converter works on, opened before each converter and closed after.
struct Handles {
  PHONEAPI_HANDLE info = nullptr;
  PHONEAPI_HANDLE dxifCalls = nullptr;
  PHONEAPI_HANDLE z7Calls = nullptr;
  PHONEAPI_HANDLE dxifLog = nullptr;
  PHONEAPI_HANDLE z7Log = nullptr;
  // The sinks live inside the global g, so the pointers given to the RegisterNotifyIF functions
  // stay valid for the whole run, also while a worker thread is still delivering.
  CallSink callSink;
  LogSink logSink;
  InfoSink infoSink;
  // Empty as long as all went well. Only the first problem since Prepare is kept; the sinks never
  // write here, so the worker threads do not touch the string.
  std::string problem;
};

// Global because a converter receives nothing but its seed: Prepare fills it, the converters use
// its handles and Finish closes them.
Handles g;

// Keeps the first failure, since later ones are often its consequences: when an Initialize fails,
// the OpenHandle failures after it do not replace its message. Simulator results pass through here
// too, so their success value has to equal RC_OK.
void Note(const char* what, uint32_t rc) {
  if (rc != RC_OK && g.problem.empty()) g.problem = std::string(what) + " gave " + phonefuzz::Hex(rc);
}

// The order matters: the phones must be loaded before they can be opened, each family initialized
// before its handles are opened, and a handle opened before a sink is registered on it. A failed
// step does not stop the rest; it is only noted, and main hands the note to RunAll.
void Prepare() {
  SimPhone& sim = Sim();
  g.problem.clear();
  sim.reset();
  Note("loading the world", sim.load_world_text(kFuzzWorld));
  Note("pointing the registry at the simulator", sim.install_registry(nullptr));
  Note("DIAPI_Initialize", DIAPI_Initialize(10, nullptr));
  Note("CCAPI_Initialize", CCAPI_Initialize(10, nullptr));
  Note("ELOGAPI_Initialize", ELOGAPI_Initialize(10, nullptr));
  // The media variable is passed by address, so each opening gets a fresh one and starts from
  // PHONEAPI_MEDIA_ANY whatever an earlier call left in it.
  auto open = [](auto openHandle, const wchar_t* phone, PHONEAPI_HANDLE* handle, const char* what) {
    uint32_t media = PHONEAPI_MEDIA_ANY;
    Note(what, openHandle(phone, &media, 0, handle));
  };
  open(DIAPI_OpenHandle, kDxifPhone, &g.info, "DIAPI_OpenHandle");
  open(CCAPI_OpenHandle, kDxifPhone, &g.dxifCalls, "CCAPI_OpenHandle (DXIF)");
  open(CCAPI_OpenHandle, kZ7Phone, &g.z7Calls, "CCAPI_OpenHandle (Z7)");
  open(ELOGAPI_OpenHandle, kDxifPhone, &g.dxifLog, "ELOGAPI_OpenHandle (DXIF)");
  open(ELOGAPI_OpenHandle, kZ7Phone, &g.z7Log, "ELOGAPI_OpenHandle (Z7)");
  Note("DIAPI_RegisterNotifyIF", DIAPI_RegisterNotifyIF(g.info, NOTIFY_REGISTER, DI_NTF_BATTERY, &g.infoSink));
  Note("CCAPI_RegisterNotifyIF (DXIF)", CCAPI_RegisterNotifyIF(g.dxifCalls, NOTIFY_REGISTER, &g.callSink));
  Note("CCAPI_RegisterNotifyIF (Z7)", CCAPI_RegisterNotifyIF(g.z7Calls, NOTIFY_REGISTER, &g.callSink));
  Note("ELOGAPI_RegisterNotifyIF (DXIF)", ELOGAPI_RegisterNotifyIF(g.dxifLog, NOTIFY_REGISTER, &g.logSink));
  Note("ELOGAPI_RegisterNotifyIF (Z7)", ELOGAPI_RegisterNotifyIF(g.z7Log, NOTIFY_REGISTER, &g.logSink));
}

// Closes everything and terminates the families; then nothing may be left in the
// simulator: no link, interface, subscription, reply or initialized library.
std::string Finish() {
  SimPhone& sim = Sim();
  // Mutations still pending go first, so that the closing calls below meet unchanged replies.
  sim.fault_clear();
  // Deliveries under way are waited for before the sinks are unregistered. The results of the
  // unregistering are not noted, while those of closing and terminating are.
  Note("waiting for the last deliveries", sim.wait_idle(5000));
  DIAPI_RegisterNotifyIF(g.info, NOTIFY_UNREGISTER, DI_NTF_BATTERY, &g.infoSink);
  CCAPI_RegisterNotifyIF(g.dxifCalls, NOTIFY_UNREGISTER, &g.callSink);
  CCAPI_RegisterNotifyIF(g.z7Calls, NOTIFY_UNREGISTER, &g.callSink);
  ELOGAPI_RegisterNotifyIF(g.dxifLog, NOTIFY_UNREGISTER, &g.logSink);
  ELOGAPI_RegisterNotifyIF(g.z7Log, NOTIFY_UNREGISTER, &g.logSink);
  Note("DIAPI_CloseHandle", DIAPI_CloseHandle(g.info));
  Note("CCAPI_CloseHandle (DXIF)", CCAPI_CloseHandle(g.dxifCalls));
  Note("CCAPI_CloseHandle (Z7)", CCAPI_CloseHandle(g.z7Calls));
  Note("ELOGAPI_CloseHandle (DXIF)", ELOGAPI_CloseHandle(g.dxifLog));
  Note("ELOGAPI_CloseHandle (Z7)", ELOGAPI_CloseHandle(g.z7Log));
  Note("DIAPI_Terminate", DIAPI_Terminate(nullptr));
  Note("CCAPI_Terminate", CCAPI_Terminate(nullptr));
  Note("ELOGAPI_Terminate", ELOGAPI_Terminate(nullptr));
  // A second wait, because the teardown itself can give the simulator work; the counters are read
  // only after it.
  Note("waiting for the simulator", sim.wait_idle(5000));
  SIM_COUNTERS c = phonetest::ReadCounters(sim);
  // Leftovers are reported only when nothing failed earlier, so that the first cause stays in the
  // message.
  if (g.problem.empty() && (sim.outstanding() != 0 || c.bad_frees + c.double_frees != 0))
    g.problem = "left in the simulator: " + phonetest::DescribeOutstanding(sim);
  return g.problem;
}

// Every reply of the next `count` calls of `entry` mutated from seed.
void MutateNext(uint32_t library, const char* entry, uint32_t message, uint32_t count, uint32_t seed) {
  SIM_FAULT fault = phonetest::LibraryFault(library, entry, message, 0, SIM_FAULT_MUTATE, 0, seed, count);
  Note("adding the mutation", Sim().fault_add(&fault));
}

// One operation whose replies are mutated; faults it did not use are dropped after it.
template <class Body>
uint32_t Mutated(uint32_t library, const char* entry, uint32_t message, uint32_t count, uint32_t seed, Body body) {
  // If the simulator refuses the mutation, the problem is noted and the body still runs, with
  // unmutated replies.
  MutateNext(library, entry, message, count, seed);
  const uint32_t rc = body();
  Sim().fault_clear();
  return rc;
}

// Only the size is set and the rest starts as zero. The record is freed whatever the getter
// answered, so what a failed call leaves behind goes through the Free function too; the result is
// the getter's.
uint32_t DeviceTexts(uint32_t seed) {
  return Mutated(SIM_LIB_DXIF, "DXIFAPI_SendMessage", 0x0B01, 4, seed, [] {
    DIAPI_DEVICE_INFO info = {sizeof info};
    const uint32_t rc = DIAPI_GetDeviceInfo(g.info, 0, &info);
    DIAPI_FreeDeviceInfo(&info);
    return rc;
  });
}

uint32_t Platform(uint32_t seed) {
  return Mutated(SIM_LIB_DXIF, "DXIFAPI_SendMessage", 0x0B01, 1, seed, [] {
    DIAPI_PLATFORM_INFO info = {sizeof info};
    const uint32_t rc = DIAPI_GetPlatformInfo(g.info, 0, &info);
    DIAPI_FreePlatformInfo(&info);
    return rc;
  });
}

uint32_t Battery(uint32_t seed) {
  return Mutated(SIM_LIB_DXIF, "DXIFAPI_SendMessage", 0x0B01, 1, seed, [] {
    uint32_t first = 0, second = 0;
    return DIAPI_GetBatteryInfo(g.info, 0, &first, &second);
  });
}

uint32_t NetworkLevel(uint32_t seed) {
  return Mutated(SIM_LIB_DXIF, "DXIFAPI_SendMessage", 0x0B01, 1, seed, [] {
    uint32_t level = 0;
    return DIAPI_GetNetworkLevel(g.info, 0, &level);
  });
}

uint32_t Operator(uint32_t seed) {
  return Mutated(SIM_LIB_DXIF, "DXIFAPI_SendMessage", 0x0B01, 1, seed, [] {
    DIAPI_OPERATOR_INFO info = {sizeof info};
    const uint32_t rc = DIAPI_GetOperatorInfo(g.info, 0, &info);
    // The text is walked before it is freed, also after a failure; the zeroed record makes it null
    // if the getter never set it.
    if (info.text != nullptr) (void)std::wcslen(info.text);
    DIAPI_FreeOperatorInfo(&info);
    return rc;
  });
}

// Dial, answer, release or control a call (which one and which call from the seed).
uint32_t CallRequest(PHONEAPI_HANDLE handle, uint32_t library, const char* entry, uint32_t seed) {
  return Mutated(library, entry, 0, 1, seed, [&] {
    // Gives 1 to 7, while kFuzzWorld lists only call 1, so requests for unlisted calls are tried
    // as well. Seed 0x302 has remainder 2 by 4 and gives 1 + 3 % 7 = 4: call 4 is released.
    const uint8_t callId = static_cast<uint8_t>(1 + (seed >> 8) % 7);
    uint32_t status = 0;
    switch (seed % 4) {
      case 0: {
        CCAPI_NUMBER_INFO number = {sizeof number};
        // The field is not const but the text is a literal, so nothing may write through this
        // pointer.
        number.number = const_cast<wchar_t*>(L"+4400246810");
        number.numberType = 1;
        uint8_t created = 0;
        return CCAPI_CreateCall(handle, 0, 0, &number, &created, &status);
      }
      case 1: return CCAPI_AnswerCall(handle, 0, callId, &status);
      case 2: return CCAPI_ReleaseCall(handle, 0, callId, &status);
      // The control value runs from 1 to 6, from bits above those of the call number. Seed 0x50103
      // lands here with 1 + 0x501 % 7 = 1 as the call and 1 + 5 % 6 = 6 as the control value.
      default: return CCAPI_ControlCall(handle, 0, callId, static_cast<uint8_t>(1 + (seed >> 16) % 6), &status);
    }
  });
}

uint32_t CallStatus(PHONEAPI_HANDLE handle, uint32_t library, const char* entry, uint32_t seed) {
  return Mutated(library, entry, 0, 2, seed, [&] {
    CCAPI_CALL_INFO info = {sizeof info};
    // Call 1 is the one kFuzzWorld gives each phone.
    info.callId = 1;
    uint32_t status = 0;
    const uint32_t rc = CCAPI_GetCallStatus(handle, 0, &info, &status);
    // The result code is part of the loop condition: after a failure the record is neither read
    // nor freed, unlike in DeviceTexts.
    for (uint32_t i = 0; rc == RC_OK && i < info.numberCount && info.numbers != nullptr; ++i)
      if (info.numbers[i].number != nullptr) (void)std::wcslen(info.numbers[i].number);
    if (rc == RC_OK) CCAPI_FreeCallInfoStruct(&info);
    return rc;
  });
}

// One whole read of the log: begin, every item (texts read and freed), end. The result is
// ReadBegin's when it failed, else the code that ended ReadNext.
uint32_t LogRead(PHONEAPI_HANDLE handle, uint32_t library, const char* entry, uint32_t count, uint32_t seed) {
  return Mutated(library, entry, 0, count, seed, [&] {
    PHONEAPI_HANDLE read = nullptr;
    uint32_t rc = ELOGAPI_ReadBegin(handle, 0, &read);
    // The limit keeps mutated replies from feeding an endless read; kFuzzWorld holds at most five
    // entries a phone. A read that reaches 64 items ends with RC_OK.
    for (int i = 0; rc == RC_OK && i < 64; ++i) {
      ELOG_ITEM item = {sizeof item};
      const uint32_t next = ELOGAPI_ReadNext(handle, 0, &item);
      // The ordinary end of the log arrives here as well as a failure, and its code becomes the
      // result. ReadEnd is called on every path, even when ReadBegin failed.
      if (next != RC_OK) {
        ELOGAPI_ReadEnd(handle);
        return next;
      }
      if (item.text1 != nullptr) (void)std::wcslen(item.text1);
      if (item.text2 != nullptr) (void)std::wcslen(item.text2);
      ELOGAPI_FreeLogItem(&item);
    }
    ELOGAPI_ReadEnd(handle);
    return rc;
  });
}

// One incoming message built from seed; the result is the first failure a library
// callback answered (0 when every callback answered 0).
uint32_t Incoming(const char* serial, uint32_t library, const std::vector<uint32_t>& messages, uint32_t seed) {
  SimPhone& sim = Sim();
  // Taken before the message is sent, so that the scan below sees no deliveries journaled earlier.
  const uint32_t from = sim.journal_count();
  // The list must not be empty, as its size is the divisor. Seed 0x25 with the six DXIF call
  // messages gives index 2, message 0x4FC.
  const uint32_t message = messages[(seed >> 4) % messages.size()];
  // The two codes tell a message the simulator refused from a delivery that did not return in
  // time; only the latter is also noted as a problem.
  if (sim.event_mutated(serial, library, message, seed) != SIM_OK) return 0xFFFFFFFFu;
  if (sim.wait_idle(5000) != SIM_OK) {
    if (g.problem.empty()) g.problem = "a delivery did not return within 5 s (seed " + phonefuzz::Hex(seed) + ")";
    return 0xFFFFFFFEu;
  }
  for (uint32_t i = from, n = sim.journal_count(); i < n; ++i) {
    SIM_JOURNAL_ENTRY e = {sizeof e};
    if (sim.journal_get(i, &e) == SIM_OK && e.kind == SIM_JOURNAL_DELIVERY && e.result != 0) return e.result;
  }
  return 0;
}

const char kDxifSend[] = "DXIFAPI_SendMessage";
const char kKelSend[] = "KelSendMessage";

// The lambdas capture nothing and read the handles from g when they run. That is needed because
// main builds this table before RunAll is given Prepare, when the handles are still null. The
// incoming converters name no entry, as they mutate a message instead of a reply.
std::vector<Converter> Converters() {
  return {
      {"DXIF device texts", 4, DeviceTexts, kDxifSend, 0x0B01},
      {"DXIF platform values", 1, Platform, kDxifSend, 0x0B01},
      {"DXIF battery", 1, Battery, kDxifSend, 0x0B01},
      {"DXIF network level", 1, NetworkLevel, kDxifSend, 0x0B01},
      {"DXIF operator", 1, Operator, kDxifSend, 0x0B01},
      {"DXIF call requests", 1, [](uint32_t s) { return CallRequest(g.dxifCalls, SIM_LIB_DXIF, kDxifSend, s); },
       kDxifSend},
      {"DXIF call status", 1, [](uint32_t s) { return CallStatus(g.dxifCalls, SIM_LIB_DXIF, kDxifSend, s); },
       kDxifSend, 0x405},
      {"DXIF log entries", 3, [](uint32_t s) { return LogRead(g.dxifLog, SIM_LIB_DXIF, kDxifSend, 3, s); }, kDxifSend},
      {"Kel call requests", 1, [](uint32_t s) { return CallRequest(g.z7Calls, SIM_LIB_KEL, kKelSend, s); }, kKelSend},
      {"Kel call status", 2, [](uint32_t s) { return CallStatus(g.z7Calls, SIM_LIB_KEL, kKelSend, s); }, kKelSend,
       0x104},
      {"Kel folder entries", 8, [](uint32_t s) { return LogRead(g.z7Log, SIM_LIB_KEL, kKelSend, 8, s); }, kKelSend,
       0x303},
      {"DXIF incoming call messages", 1,
       [](uint32_t s) { return Incoming(kDxifSerial, SIM_LIB_DXIF, {0x4F7, 0x4FA, 0x4FC, 0x4FD, 0x4FE, 0x4FF}, s); },
       nullptr, 0, false},
      {"DXIF log change", 1, [](uint32_t s) { return Incoming(kDxifSerial, SIM_LIB_DXIF, {0x10FF}, s); }, nullptr, 0,
       false},
      {"Kel call indication", 1, [](uint32_t s) { return Incoming(kZ7Serial, SIM_LIB_KEL, {0x10C}, s); }, nullptr, 0,
       false},
      {"Kel log change", 1, [](uint32_t s) { return Incoming(kZ7Serial, SIM_LIB_KEL, {0x31E}, s); }, nullptr, 0, false},
  };
}

// Seeds that once made a converter fail; each stays here after its fix.
const std::vector<RegressionCase> kRegressions = {};

}  // namespace

int main(int argc, char** argv) {
  phonetest::InstallCrashGuard();
  phonefuzz::Options options;
  if (!phonefuzz::ParseOptions(argc, argv, &options)) return 2;
  if (!Sim()) {
    std::fprintf(stderr, "fuzz_replies: %s\n", Sim().error().c_str());
    return 2;
  }
  phonetest::EndTestProgram(phonefuzz::RunAll("fuzz_replies", options, Converters(), kRegressions, 3000, Prepare, Finish,
                              [] { return g.problem; }, [] { return g_clientCalls.load(); }));
}
