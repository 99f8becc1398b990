// Programs that share one phone through the phone service: this test process and phonectl
// runs (each its own process) see the same calls, settings, logs and notices, for every
// family on both platforms.
#include "shared_phone_test.h"

#include "background_run.h"

namespace phonetest {
namespace {

struct Platform {
  const char* serial;
  const wchar_t* wide;
};
constexpr Platform kPlatforms[] = {{kDxif, kDxifW}, {kZ7, kZ7W}};

// The last call notification heard about call `id` in `state`, if it came within 5 s.
bool Hears(Transcript& transcript, uint8_t id, uint8_t state) {
  return WaitUntil([&] {
    for (const Heard& heard : transcript.Now()) {
      if (!heard.link && heard.kind == CC_NTF_CALL_STATUS && heard.hasInfo && heard.info.callId == id &&
          heard.info.callState == state)
        return true;
    }
    return false;
  });
}

// A call placed by one program, its state changed by the far end (the console) and by
// this program, each change heard by the other and read back by the next phonectl run:
// one phone for every program, and phonectl's verbs working across runs.
TEST_F(SharedPhoneTest, ACallOfOneProgramIsEveryProgramsToReadAnswerHoldAndEnd) {
  for (const Platform& phone : kPlatforms) {
    SCOPED_TRACE(phone.serial);
    CallControlHandle mine(phone.wide);
    ASSERT_TRUE(mine.ready()) << std::hex << mine.opened;

    const ChildRun dial = Phonectl(std::string("dial --json --serial ") + phone.serial + " +4930555123");
    ASSERT_EQ(0u, dial.exitCode) << dial.output;
    const uint8_t id = static_cast<uint8_t>(JsonNumber(dial.out, "call_id"));
    ASSERT_NE(0, id) << dial.out;
    // The other program's call reaches this program's handle, with its number.
    ASSERT_TRUE(Hears(mine.transcript, id, 1));
    const Heard dialled = mine.transcript.Now().back();
    ASSERT_EQ(1u, dialled.info.numbers.size());
    EXPECT_EQ(L"+4930555123", dialled.info.numbers[0].text);
    EXPECT_EQ(1, mine.StateOf(id));

    // The far end answers; this program holds the call; the next phonectl run reads that.
    const ChildRun answer = Phonectl(std::string("phone answer --serial ") + phone.serial + " " + std::to_string(id));
    EXPECT_EQ(0u, answer.exitCode) << answer.output;
    EXPECT_TRUE(Hears(mine.transcript, id, 3));
    uint32_t status = 0;
    EXPECT_EQ(RC_OK, CCAPI_ControlCall(mine.handle, 0, id, 1, &status));
    const ChildRun read = Phonectl(std::string("status --serial ") + phone.serial + " " + std::to_string(id));
    EXPECT_EQ(0u, read.exitCode) << read.output;
    EXPECT_TRUE(std::regex_search(read.out, std::regex("\nstate: +held \\(4\\)\n"))) << read.out;

    // phonectl hangs up the call it dialled in an earlier run; this program hears it go.
    const ChildRun hangup = Phonectl(std::string("hangup --serial ") + phone.serial + " " + std::to_string(id));
    EXPECT_EQ(0u, hangup.exitCode) << hangup.output;
    EXPECT_TRUE(Hears(mine.transcript, id, 0));
    uint32_t result = 0;
    mine.StateOf(id, &result);
    // A DXIF phone without a call reports "no call"; a Z7 phone refuses an unknown call.
    if (std::string(phone.serial) == kZ7) EXPECT_EQ(SIM_E_NO_CALL, result);
    if (std::string(phone.serial) == kDxif) EXPECT_EQ(0xFF, mine.StateOf(id));
  }
}

// The demo's story: a watch in the background, a ring from the console, the watch
// answering, and every step heard by a third program (this one).
TEST_F(SharedPhoneTest, AWatchAnswersTheRingOfTheConsoleAndAThirdProgramHearsIt) {
  for (const Platform& phone : kPlatforms) {
    SCOPED_TRACE(phone.serial);
    CallControlHandle mine(phone.wide);
    ASSERT_TRUE(mine.ready());
    BackgroundRun watch(ProgramInBin(L"phonectl.exe"),
                        Wide(std::string("watch --serial ") + phone.serial + " --seconds 3 --answer"));
    ASSERT_TRUE(watch.WaitForOutput("watching for")) << watch.OutputSoFar();

    const ChildRun ring = Phonectl(std::string("phone ring --json --serial ") + phone.serial + " +4940111222");
    ASSERT_EQ(0u, ring.exitCode) << ring.output;
    const uint8_t id = static_cast<uint8_t>(JsonNumber(ring.out, "call_id"));
    // Ringing, answered by the watch, hung up by the watch: three programs, one call.
    EXPECT_TRUE(Hears(mine.transcript, id, 2));
    EXPECT_TRUE(Hears(mine.transcript, id, 3));
    EXPECT_TRUE(Hears(mine.transcript, id, 0));
    const ChildRun run = watch.Finish(10000);
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.out.find("state ringing (2)")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("answer call " + std::to_string(id) + ": RC_OK")) << run.out;
  }
}

// Device information and device control (DXIF phones only): what the console sets and
// another program records reaches every program's next request; the Z7 phone's refusal
// is the same as without the service.
TEST_F(SharedPhoneTest, SettingsOfOneProgramAreEveryProgramsDeviceInformation) {
  EXPECT_EQ(0u, Phonectl("phone battery --serial 990026000000001 17 --charging 1").exitCode);
  EXPECT_EQ(0u, Phonectl("phone signal --serial 990026000000001 1").exitCode);
  EXPECT_EQ(0u, Phonectl("phone operator --serial 990026000000001 Kestrel --number2 12").exitCode);
  EXPECT_EQ(0u, Phonectl("wallpaper --serial 990026000000001 C:\\Pictures\\dune.jpg").exitCode);

  ASSERT_EQ(RC_OK, DIAPI_Initialize(DIAPI_INTERFACE_VERSION, nullptr));
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE info = nullptr;
  ASSERT_EQ(RC_OK, DIAPI_OpenHandle(kDxifW, &media, 0, &info));
  uint32_t first = 0, second = 0, level = 0;
  EXPECT_EQ(RC_OK, DIAPI_GetBatteryInfo(info, 0, &first, &second));
  EXPECT_EQ(17u, first);
  EXPECT_EQ(1u, second);
  EXPECT_EQ(RC_OK, DIAPI_GetNetworkLevel(info, 0, &level));
  EXPECT_EQ(1u, level);
  DIAPI_OPERATOR_INFO op = {};
  op.size = sizeof op;
  EXPECT_EQ(RC_OK, DIAPI_GetOperatorInfo(info, 0, &op));
  EXPECT_EQ(901u, op.number1);
  EXPECT_EQ(12u, op.number2);
  EXPECT_EQ(std::wstring(L"Kestrel"), op.text ? op.text : L"");
  DIAPI_FreeOperatorInfo(&op);
  EXPECT_EQ(RC_OK, DIAPI_CloseHandle(info));
  PHONEAPI_HANDLE z7 = nullptr;
  media = PHONEAPI_MEDIA_ANY;
  EXPECT_EQ(RC_DEVICE_NOT_SUPPORTED, DIAPI_OpenHandle(kZ7W, &media, 0, &z7));
  EXPECT_EQ(RC_OK, DIAPI_Terminate(nullptr));

  // This program sets a ringing tone; phonectl's run reads what the phone recorded.
  ASSERT_EQ(RC_OK, DCAPI_Initialize(DCAPI_INTERFACE_VERSION, nullptr));
  PHONEAPI_HANDLE control = nullptr;
  media = PHONEAPI_MEDIA_ANY;
  ASSERT_EQ(RC_OK, DCAPI_OpenHandle(kDxifW, &media, 0, &control));
  EXPECT_EQ(RC_OK, DCAPI_SetRingingtone(control, 0, 3, L"tones\\gong.mid"));
  EXPECT_EQ(RC_OK, DCAPI_CloseHandle(control));
  EXPECT_EQ(RC_OK, DCAPI_Terminate(nullptr));
  char value[256] = {};
  EXPECT_EQ(SIM_OK, Sim().phone_get(kDxif, "ringtone.3", value, sizeof value));
  EXPECT_STREQ("tones\\gong.mid", value);
  EXPECT_EQ(SIM_OK, Sim().phone_get(kDxif, "wallpaper", value, sizeof value));
  EXPECT_STREQ("C:\\Pictures\\dune.jpg", value);
}

// The event log: an entry the console adds or changes is announced to every event-log
// handle on the phone and read by the next read, on both platforms.
TEST_F(SharedPhoneTest, ALogEntryTheConsoleAddsReachesEveryLogReader) {
  const struct {
    Platform phone;
    const char* added;
    std::vector<uint32_t> before, after;  // the entries a read gives, in the order given
    uint32_t addedChange, changedChange;
  } cases[] = {
      {kPlatforms[0], "id=13 category=1 kind=3 value=2 text1=+4930444 text2=Ole time=2026-11-04T11:00:00", {10, 11, 12},
       {10, 11, 12, 13}, 1, 2},
      // Newest first, over the three folders.
      {kPlatforms[1], "folder=3 id=3 text1=+35840333 time=2026-10-03T08:00:00 value=9", {2, 1}, {3, 2, 1}, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phone.serial);
    EventLogHandle mine(c.phone.wide);
    // A Z7 phone's log notices come to a connection subscribed to them, which its
    // call-control handle opens.
    CallControlHandle calls(c.phone.wide);
    ASSERT_TRUE(mine.ready());
    uint32_t end = 0;
    EXPECT_EQ(c.before, mine.ReadAll(&end));
    const ChildRun add = Phonectl(std::string("phone log add --json --serial ") + c.phone.serial + " \"" + c.added + "\"");
    ASSERT_EQ(0u, add.exitCode) << add.output;
    const uint32_t id = JsonNumber(add.out, "entry_id");
    auto heard = mine.transcript.Await(1);
    ASSERT_EQ(1u, heard.size());
    EXPECT_FALSE(heard[0].link);
    EXPECT_EQ(c.addedChange, heard[0].change);
    EXPECT_EQ(id, heard[0].entryId);
    EXPECT_EQ(c.after, mine.ReadAll(&end));
    const ChildRun change =
        Phonectl(std::string("phone log change --serial ") + c.phone.serial + " " + std::to_string(id) + " text1=+4930999");
    EXPECT_EQ(0u, change.exitCode) << change.output;
    heard = mine.transcript.Await(2);
    ASSERT_EQ(2u, heard.size());
    EXPECT_EQ(c.changedChange, heard[1].change);
    EXPECT_EQ(id, heard[1].entryId);
  }
}

// Unplugging the link: every handle of every family on the phone hears the notice, the
// phone's requests fail while it is out, and work again once it is plugged in.
TEST_F(SharedPhoneTest, AnUnpluggedLinkIsNoticedByEveryHandleAndRefusesRequestsUntilPluggedIn) {
  for (const Platform& phone : kPlatforms) {
    SCOPED_TRACE(phone.serial);
    CallControlHandle calls(phone.wide);
    EventLogHandle log(phone.wide);
    ASSERT_TRUE(calls.ready() && log.ready());
    ASSERT_EQ(0u, Phonectl(std::string("phone unplug --serial ") + phone.serial).exitCode);
    EXPECT_TRUE(WaitUntil([&] { return !calls.transcript.Now().empty(); }));
    EXPECT_TRUE(calls.transcript.Now().at(0).link);
    auto heard = log.transcript.Await(1);
    ASSERT_EQ(1u, heard.size());
    EXPECT_TRUE(heard[0].link);

    uint8_t id = 0;
    uint32_t status = 0;
    EXPECT_EQ(SIM_E_UNPLUGGED, calls.Dial(L"+4930555", &id, &status));
    uint32_t media = PHONEAPI_MEDIA_ANY;
    PHONEAPI_HANDLE another = nullptr;
    EXPECT_NE(RC_OK, CCAPI_OpenHandle(phone.wide, &media, 0, &another));
    // Saying it again changes nothing: no second notice.
    EXPECT_EQ(0u, Phonectl(std::string("phone unplug --serial ") + phone.serial).exitCode);

    ASSERT_EQ(0u, Phonectl(std::string("phone plug --serial ") + phone.serial).exitCode);
    heard = log.transcript.Await(2);
    ASSERT_EQ(2u, heard.size());
    EXPECT_TRUE(heard[1].link);
    EXPECT_EQ(RC_OK, calls.Dial(L"+4930555", &id, &status));
    EXPECT_EQ(RC_OK, CCAPI_ReleaseCall(calls.handle, 0, id, &status));
  }
}

// What stays in each program: its journal, its counters and its faults. A fault of this
// program refuses its own request and nobody else's.
TEST_F(SharedPhoneTest, JournalCountersAndFaultsStayInTheirProgram) {
  Sim().journal_clear();
  CallControlHandle mine(kDxifW);
  ASSERT_TRUE(mine.ready());
  SIM_FAULT refuse = DxifFault("DXIFAPI_SendMessage", 0x401, 0, SIM_FAULT_CAUSE, SIM_DXIF_REJECTED, 0x22);
  ASSERT_EQ(SIM_OK, Sim().fault_add(&refuse));
  uint8_t id = 0;
  uint32_t status = 0;
  EXPECT_EQ(RC_REJECTED_BY_DEVICE, mine.Dial(L"+4930555", &id, &status));
  EXPECT_EQ(0x22u, status);
  const ChildRun dial = Phonectl("dial --json --serial 990026000000001 +4930666");
  EXPECT_EQ(0u, dial.exitCode) << dial.output;
  // The other program's requests are in its journal, not in this one's.
  uint32_t sends = 0;
  for (uint32_t i = 0; i < Sim().journal_count(); ++i) {
    SIM_JOURNAL_ENTRY entry = {};
    entry.size = sizeof entry;
    Sim().journal_get(i, &entry);
    if (entry.kind == SIM_JOURNAL_CALL && entry.message == 0x401 && std::string(entry.entry) == "DXIFAPI_SendMessage")
      ++sends;
  }
  EXPECT_EQ(1u, sends);
  Sim().fault_clear();
}

}  // namespace
}  // namespace phonetest
