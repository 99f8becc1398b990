// The world format, the default world, the export tables of the service DLLs and their
// test variants.
#include <cstring>
#include <string>

#include "sim_test_support.h"

namespace simtest {
namespace {

using WorldTest = SimTest;

TEST_F(WorldTest, DefaultWorldHasADxifPhoneAndAZ7PhoneWithRealisticData) {
  ASSERT_EQ(sim.reset(), SIM_OK);
  ASSERT_EQ(sim.load_world_file((SimFolder() + "default_world.txt").c_str()), SIM_OK) << sim.last_error();
  char buf[128];
  ASSERT_EQ(sim.phone_get("351756051234567", "platform", buf, sizeof buf), SIM_OK);
  EXPECT_STREQ(buf, "0x2000020");
  ASSERT_EQ(sim.phone_get("004402118888888", "platform", buf, sizeof buf), SIM_OK);
  EXPECT_STREQ(buf, "0x1000001");
  ASSERT_EQ(sim.phone_get("351756051234567", "di.address", buf, sizeof buf), SIM_OK);
  EXPECT_STREQ(buf, "00:1A:2B:3C:4D:5E");

  // Read both logs to the end as the handlers would.
  void* link = nullptr;
  uint32_t media = 1;
  ASSERT_EQ(svc.dxifInitialize(10, 0), SIM_OK);
  ASSERT_EQ(svc.dxifOpen(L"351756051234567", &media, &link), SIM_OK);
  EXPECT_EQ(media, 4u);
  uint32_t entries = 0;
  for (uint32_t id = 0x1002;; id = 0x1001) {
    DxifLogReadMessage m{24, id};
    ASSERT_EQ(svc.dxifSend(link, &m, 0), SIM_OK);
    if (!m.entryCount) break;
    entries += m.entryCount;
    EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK);
  }
  EXPECT_GE(entries, 24u);
  CloseDxif(link);

  void* conn = nullptr;
  media = 1;
  ASSERT_EQ(svc.kelInitialize(10, 0), SIM_OK);
  ASSERT_EQ(svc.kelOpen(L"004402118888888", &media, &conn), SIM_OK);
  uint32_t kelEntries = 0;
  for (uint8_t folder = 1; folder <= 3; ++folder) {
    KelFolderMessage m{32, kFolderFirst, 1, 0, folder, 0xFFFF};
    uint32_t rc;
    while ((rc = svc.kelSend(conn, 0x303, &m)) == SIM_OK) {
      ++kelEntries;
      EXPECT_GT(m.subBlockCount, 2);
      EXPECT_EQ(svc.kelFree(conn, 0x303, &m), SIM_OK);
      m.operation = kFolderNext;
    }
    EXPECT_EQ(rc, SIM_KEL_PAST_END);
  }
  EXPECT_GE(kelEntries, 24u);
  CloseKel(conn);
  ExpectCleanEnd();
}

TEST_F(WorldTest, SyntaxErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"platform = 1\n", "line 1: key outside a [phone SERIAL] section"},
      {"[phone 1]\n\nbattery = 80\n", "line 3: battery needs 2 values"},
      {"[phone 1]\nfrobnicate = 1\n", "line 2: unknown key frobnicate"},
      {"[phone 1]\nlog = id=x\n", "line 2: bad field id=x: \"x\" is not a number"},
      {"[telephone 1]\n", "line 1: section must read [phone SERIAL]"},
      // Values are checked against the field they fill.
      {"[phone 1]\nplatform = banana\n", "line 2: platform: \"banana\" is not a number"},
      {"[phone 1]\nplatform = 0x100000000\n", "line 2: platform: \"0x100000000\" is out of range (0 to 4294967295)"},
      {"[phone 1]\nbattery = 99999999999,1\n", "line 2: battery: \"99999999999\" is out of range (0 to 255)"},
      {"[phone 1]\nbattery = 80,256\n", "line 2: battery: \"256\" is out of range (0 to 255)"},
      {"[phone 1]\nbattery = -1,1\n", "line 2: battery: \"-1\" is not a number"},
      {"[phone 1]\nnetwork = 010\n", "line 2: network: \"010\" has a leading zero (write decimal, or 0x hexadecimal)"},
      {"[phone 1]\nnetwork = 4,5\n", "line 2: network needs 1 values"},
      {"[phone 1]\ndi.platform = 1,2,70000\n", "line 2: di.platform: \"70000\" is out of range (0 to 65535)"},
      {"[phone 1]\noperator = 262,1,65536,Nordlink\n", "line 2: operator: \"65536\" is out of range (0 to 65535)"},
      {"[phone 1]\nlog = id=1 category=300\n", "line 2: bad field category=300: \"300\" is out of range (0 to 255)"},
      {"[phone 1]\nconnection = media=4 text1=\"USB\n", "line 2: the value of text1 lacks its closing quote"},
      {"[phone 1]\nconnection = media=4 USB\n", "line 2: \"USB\" is not name=value"},
      {"[phone 1]\nconnection = media=4 speed=9600\n", "line 2: bad field speed=9600"},
      {"[phone 1]\ndi.address = 00:1A:2B:3C:4D:5E:77\n", "line 2: address expected as 00:1A:2B:3C:4D:5E"},
      {"[phone 1]\nconnections = some\n", "line 2: connections takes only none"},
      {"[phone 1]\nkellog.wrap = 2\n", "line 2: kellog.wrap is 0 or 1"},
      // One section per serial number: a second one is a copied block not renamed.
      {"[phone 1]\nnetwork = 3\n[phone 2]\n[phone 1]\nbattery = 80,1\n", "line 4: phone 1 is given twice (first at line 1)"},
      {"[phone 1]\n[phone  1 ]\n", "line 2: phone 1 is given twice (first at line 1)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sim.load_world_text(c.text), SIM_E_SYNTAX) << c.text;
    EXPECT_STREQ(sim.last_error(), c.error);
  }
  EXPECT_EQ(sim.phone_set("1", "network", "x"), SIM_E_SYNTAX);
  // A refused value changes nothing: no field of a list, no new phone.
  ASSERT_EQ(sim.phone_set("1", "battery", "80,1"), SIM_OK);
  EXPECT_EQ(sim.phone_set("1", "battery", "70,300"), SIM_E_SYNTAX);
  char battery[16];
  ASSERT_EQ(sim.phone_get("1", "battery", battery, sizeof battery), SIM_OK);
  EXPECT_STREQ(battery, "80,1");
  EXPECT_EQ(sim.phone_set("NEW9", "battery", "70,300"), SIM_E_SYNTAX);
  EXPECT_EQ(sim.phone_get("NEW9", "platform", battery, sizeof battery), SIM_E_UNKNOWN_PHONE);
  EXPECT_EQ(sim.phone_set("1", "network", "3"), SIM_OK);
  char buf[8];
  EXPECT_EQ(sim.phone_get("1", "network", buf, sizeof buf), SIM_OK);
  EXPECT_STREQ(buf, "3");
  EXPECT_EQ(sim.phone_get("1", "network", buf, 1), SIM_E_BAD_ARGUMENT);
}

// A text with a fault changes nothing: not the phones before the bad line, not phones
// that were already there.
TEST_F(WorldTest, AWorldTextWithAFaultLeavesTheWorldAsItWas) {
  ASSERT_EQ(sim.reset(), SIM_OK);
  ASSERT_EQ(sim.load_world_text("[phone 1]\nnetwork = 3\n"), SIM_OK) << sim.last_error();
  EXPECT_EQ(sim.load_world_text("[phone 1]\nnetwork = 5\n[phone 2]\nnetwork = 2\n[phone 3]\nnetwrok = 1\n"),
            SIM_E_SYNTAX);
  EXPECT_STREQ(sim.last_error(), "line 6: unknown key netwrok");
  char buf[8];
  ASSERT_EQ(sim.phone_get("1", "network", buf, sizeof buf), SIM_OK);
  EXPECT_STREQ(buf, "3");
  EXPECT_EQ(sim.phone_get("2", "network", buf, sizeof buf), SIM_E_UNKNOWN_PHONE);
  EXPECT_EQ(sim.phone_serial(1, buf, sizeof buf), SIM_E_UNKNOWN_PHONE);
  ASSERT_EQ(sim.phone_serial(0, buf, sizeof buf), SIM_OK);
  EXPECT_STREQ(buf, "1");
}

// A world file names itself in its errors; one that cannot be opened says so.
TEST_F(WorldTest, WorldFileErrorsNameTheFile) {
  char folder[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, folder);
  std::string path = std::string(folder) + "sim_world_test_bad.txt";
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, file);
  fputs("# a phone\n[phone 1]\nbattery = 80\n", file);
  fclose(file);
  EXPECT_EQ(sim.load_world_file(path.c_str()), SIM_E_SYNTAX);
  EXPECT_EQ("world file " + path + ", line 3: battery needs 2 values", std::string(sim.last_error()));
  ::DeleteFileA(path.c_str());
  EXPECT_EQ(sim.load_world_file(path.c_str()), SIM_E_BAD_ARGUMENT);
  EXPECT_EQ(0u, std::string(sim.last_error()).rfind("world file " + path + ": cannot be opened: ", 0)) << sim.last_error();
  // A folder is named as one, not as a file the system refused to open.
  ASSERT_TRUE(::CreateDirectoryA(path.c_str(), nullptr));
  EXPECT_EQ(sim.load_world_file(path.c_str()), SIM_E_BAD_ARGUMENT);
  EXPECT_EQ("world file " + path + ": is a folder, not a file", std::string(sim.last_error()));
  ::RemoveDirectoryA(path.c_str());
}

// A world saved by an editor that begins UTF-8 text with a byte order mark loads as the
// same text without it; a mark anywhere else is no key of the format.
TEST_F(WorldTest, AByteOrderMarkBeginsAWorldTextAndNothingElse) {
  ASSERT_EQ(sim.reset(), SIM_OK);
  ASSERT_EQ(sim.load_world_text("\xEF\xBB\xBF[phone 1]\nnetwork = 3\n"), SIM_OK) << sim.last_error();
  char buf[8];
  ASSERT_EQ(sim.phone_get("1", "network", buf, sizeof buf), SIM_OK);
  EXPECT_STREQ(buf, "3");
  EXPECT_EQ(sim.load_world_text("[phone 2]\n\xEF\xBB\xBFnetwork = 3\n"), SIM_E_SYNTAX);
  EXPECT_EQ(0u, std::string(sim.last_error()).rfind("line 2: unknown key ", 0)) << sim.last_error();
}

// Loading a text again names a phone of the world once more: that changes the phone (a
// test's way to adjust a world), unlike a second section within one text.
TEST_F(WorldTest, ALaterTextChangesAPhoneOfTheWorld) {
  ASSERT_EQ(sim.reset(), SIM_OK);
  ASSERT_EQ(sim.load_world_text("[phone 1]\nnetwork = 3\nbattery = 80,1\n"), SIM_OK) << sim.last_error();
  ASSERT_EQ(sim.load_world_text("[phone 1]\nnetwork = 2\n"), SIM_OK) << sim.last_error();
  char buf[16];
  ASSERT_EQ(sim.phone_get("1", "network", buf, sizeof buf), SIM_OK);
  EXPECT_STREQ(buf, "2");
  ASSERT_EQ(sim.phone_get("1", "battery", buf, sizeof buf), SIM_OK);
  EXPECT_STREQ(buf, "80,1");
}

// What the device-management library reports, as sim_phone_get names it.
TEST_F(WorldTest, PhoneGetReportsDeviceManagementValues) {
  ASSERT_EQ(sim.load_world_text("[phone 7]\ndevice.text1 = Orvik One\ninfo.value1 = 9\n"
                                "connection = media=4 text1=\"USB\" value1=2\n"),
            SIM_OK)
      << sim.last_error();
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"device.text1", "Orvik One"}, {"device.text2", "<null>"},      {"info.value1", "9"},
      {"info.text3", "<null>"},      {"connections", "1"},            {"connection.1.media", "4"},
      {"connection.1.text1", "USB"}, {"connection.1.text2", "<null>"}, {"connection.1.value1", "2"},
  };
  for (const auto& c : cases) {
    char buf[64] = {};
    ASSERT_EQ(sim.phone_get("7", c.key, buf, sizeof buf), SIM_OK) << c.key;
    EXPECT_STREQ(c.value, buf) << c.key;
  }
  char buf[64];
  EXPECT_EQ(sim.phone_get("7", "connection.2.media", buf, sizeof buf), SIM_E_BAD_ARGUMENT);
}

TEST_F(WorldTest, ServiceDllsExportEveryEntryPointOfTheirTables) {
  struct Table {
    const char* file;
    std::vector<const char*> names;
  } tables[] = {
      {"QenAPI64.dll",
       {"OVMAPI_Initialize", "OVMAPI_Terminate", "OVMAPI_GetAPIVersion", "QENAOpenDM", "QENACloseDM", "QENASetDeviceListOption",
        "QENAGetDeviceCount", "QENAGetDevices", "QENAGetDevice", "QENAFreeDeviceStructure", "QENARefreshDeviceList",
        "QENARenameFriendlyName", "QENARegisterNotifyCallback", "QENARegisterDMNotifyIF", "QENASearchDevices",
        "QENAFreeConnectionInfoStructures", "QENAChangeDeviceTrustedState", "QENAGetDeviceInfo", "QENAFreeDeviceInfoStructure",
        "QENAModemConfig", "QENAFreeModemConfigData"}},
      {"TDMY_DXIFAPI.dll",
       {"DXIFAPI_Initialize", "DXIFAPI_Terminate", "DXIFAPI_GetAPIVersion", "DXIFAPI_OpenHandle", "DXIFAPI_CloseHandle",
        "DXIFAPI_RegisterNotification", "DXIFAPI_SendMessage", "DXIFAPI_FreeMessage", "DXIFAPI_RegisterNotificationCB",
        "DXIFAPI_RegisterNotificationIF"}},
      {"KelAPI64.dll",
       {"KelAPI_Initialize", "KelAPI_Terminate", "KelGetAPIVersion", "KelOpenConnection", "KelOpenConnectionUsingSN",
        "KelCloseConnection", "KelRegisterNotification", "KelSendMessage", "KelFreeMessage", "KelMsgSupportQuery",
        "KelRegisterCallback", "KelRegisterNotificationIF"}},
  };
  for (const Table& t : tables) {
    ServiceModule m(SimFolder() + t.file);
    ASSERT_TRUE(m) << t.file;
    for (const char* name : t.names) EXPECT_TRUE(m.Has(name)) << t.file << " lacks " << name;
  }
  // Entry points no caller uses answer "not supported" and are journaled.
  auto search = svc.qen.Entry<uint32_t (*)(uintptr_t, uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t)>("QENASearchDevices");
  EXPECT_EQ(search(1, 2, 3, 4, 5, 6), SIM_E_NOT_SUPPORTED);
  SIM_JOURNAL_ENTRY e = Journal(-1);
  EXPECT_STREQ(e.entry, "QENASearchDevices");
  EXPECT_EQ(e.args[5], 6u);
}

TEST_F(WorldTest, VariantsLackAnEntryPointOrFailToInitialize) {
  ServiceModule noSend(SimFolder() + "no_sendmessage\\TDMY_DXIFAPI.dll");
  ServiceModule noInit(SimFolder() + "no_initialize\\TDMY_DXIFAPI.dll");
  ASSERT_TRUE(noSend && noInit);
  EXPECT_FALSE(noSend.Has("DXIFAPI_SendMessage"));
  EXPECT_TRUE(noSend.Has("DXIFAPI_FreeMessage"));
  EXPECT_FALSE(noInit.Has("DXIFAPI_Initialize"));
  // The variant shares the world: its Initialize counts with the main library's.
  EXPECT_EQ(noSend.Entry<InitializeFn>("DXIFAPI_Initialize")(10, 0), SIM_OK);
  EXPECT_EQ(Counters().initialized[SIM_LIB_DXIF], 1u);
  EXPECT_EQ(noSend.Entry<TerminateFn>("DXIFAPI_Terminate")(0), SIM_OK);

  for (const char* file : {"QenAPI64.dll", "TDMY_DXIFAPI.dll", "KelAPI64.dll"}) {
    ServiceModule failing(SimFolder() + "init_fails\\" + file);
    ASSERT_TRUE(failing) << file;
    const char* init = strcmp(file, "QenAPI64.dll") == 0 ? "OVMAPI_Initialize"
                       : strcmp(file, "KelAPI64.dll") == 0 ? "KelAPI_Initialize"
                                                           : "DXIFAPI_Initialize";
    uint32_t rc = failing.Entry<InitializeFn>(init)(strcmp(file, "QenAPI64.dll") == 0 ? 30 : 10, 0);
    EXPECT_EQ(rc, SIM_E_INIT_FAILS) << file;
    EXPECT_LT(static_cast<int32_t>(rc), 0);
    EXPECT_STREQ(Journal(-1).entry, init);
  }
  EXPECT_EQ(sim.outstanding(), 0u);
}

TEST_F(WorldTest, InitializeChecksTheVersionAndNestsPerLibrary) {
  struct Lib {
    uint32_t library;
    InitializeFn init;
    TerminateFn term;
    uint32_t version;
  } libs[] = {{SIM_LIB_QEN, svc.qenInitialize, svc.qenTerminate, 30},
              {SIM_LIB_DXIF, svc.dxifInitialize, svc.dxifTerminate, 10},
              {SIM_LIB_KEL, svc.kelInitialize, svc.kelTerminate, 10}};
  for (const Lib& l : libs) {
    EXPECT_EQ(l.init(l.version == 30 ? 10 : 30, 0), SIM_E_BAD_VERSION) << l.library;
    EXPECT_EQ(l.init(l.version, 0), SIM_OK);
    EXPECT_EQ(l.init(l.version, 0), SIM_OK);
    EXPECT_EQ(Counters().initialized[l.library], 2u);
    EXPECT_EQ(l.term(0), SIM_OK);
    EXPECT_EQ(l.term(0), SIM_OK);
    EXPECT_EQ(l.term(0), SIM_E_NOT_INITIALIZED);
    SIM_COUNTERS c = Counters();
    EXPECT_EQ(c.initialize_calls[l.library], 3u);
    EXPECT_EQ(c.terminate_calls[l.library], 3u);
    EXPECT_EQ(c.initialized[l.library], 0u);
  }
  EXPECT_EQ(Counters().bad_requests, 6u);  // three bad versions, three unmatched terminates
}

// Without any world-shaping call, the first use of a service library loads the default
// world beside simphone.dll.
TEST(DefaultWorldTest, LoadedOnFirstUseWhenNothingElseShapedTheWorld) {
  Services svc;
  ASSERT_TRUE(svc.dxif);
  ASSERT_EQ(svc.dxifInitialize(10, 0), SIM_OK);
  uint32_t media = 16;
  void* link = nullptr;
  ASSERT_EQ(svc.dxifOpen(L"351756051234567", &media, &link), SIM_OK);
  DxifDeviceInfoMessage m{24, 0x0B01, 1, {}, nullptr};
  ASSERT_EQ(svc.dxifSend(link, &m, 0), SIM_OK);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(m.payload)), L"Quill Q3");
  EXPECT_EQ(svc.dxifFree(link, &m), SIM_OK);
  EXPECT_EQ(svc.dxifClose(link), SIM_OK);
  EXPECT_EQ(svc.dxifTerminate(0), SIM_OK);
}

// A service DLL is loaded and unloaded whenever the library opens a handle with no other
// handle holding it. Each such round once kept one thread-local storage slot of the process
// for good, and a client was aborted once the slots ran out (about a thousand rounds).
// The variants of init_fails\ are used because no test keeps them loaded, so every
// LoadLibrary here really loads them; their Initialize reaches the world as well.
TEST_F(WorldTest, LoadingAndUnloadingAServiceDllKeepsNoThreadStorageSlot) {
  struct Library {
    const char* file;
    const char* initialize;
    uint32_t version;
  };
  const Library libraries[] = {{"QenAPI64.dll", "OVMAPI_Initialize", 30},
                               {"TDMY_DXIFAPI.dll", "DXIFAPI_Initialize", 10},
                               {"KelAPI64.dll", "KelAPI_Initialize", 10}};
  constexpr int kRounds = 40;
  auto nextFreeSlot = [] {
    const DWORD slot = TlsAlloc();
    TlsFree(slot);
    return slot;
  };
  const DWORD before = nextFreeSlot();
  for (const Library& library : libraries) {
    for (int round = 0; round < kRounds; ++round) {
      ServiceModule module(SimFolder() + "init_fails\\" + library.file);
      ASSERT_TRUE(module) << library.file;
      auto initialize = module.Entry<InitializeFn>(library.initialize);
      ASSERT_NE(initialize, nullptr) << library.file;
      EXPECT_EQ(initialize(library.version, 0), SIM_E_INIT_FAILS) << library.file;
    }
  }
  EXPECT_LE(nextFreeSlot(), before + 2) << "slots in use before: " << before;
}

// Phones are found by the slot they were last found in, checked against the world as it
// is now: a reset, a reload in another order or a phone gone leaves no stale answer.
TEST_F(WorldTest, PhonesAreFoundAgainAfterTheWorldChanges) {
  auto platformOf = [&](const char* serial) {
    char buf[32] = {};
    const uint32_t rc = sim.phone_get(serial, "platform", buf, sizeof buf);
    return rc == SIM_OK ? std::string(buf) : "unknown";
  };
  ASSERT_EQ(sim.reset(), SIM_OK);
  ASSERT_EQ(sim.load_world_text("[phone 8801]\nplatform = 0x2000020\n[phone 8802]\nplatform = 0x1000001\n"
                                "[phone 8803]\nplatform = 0x2000020\n"),
            SIM_OK);
  EXPECT_EQ(platformOf("8801"), "0x2000020");
  EXPECT_EQ(platformOf("8802"), "0x1000001");
  EXPECT_EQ(platformOf("8803"), "0x2000020");
  ASSERT_EQ(sim.reset(), SIM_OK);
  ASSERT_EQ(sim.load_world_text("[phone 8803]\nplatform = 0x1000001\n[phone 8801]\nplatform = 0x1000001\n"), SIM_OK);
  EXPECT_EQ(platformOf("8801"), "0x1000001");
  EXPECT_EQ(platformOf("8803"), "0x1000001");
  EXPECT_EQ(platformOf("8802"), "unknown");
  ASSERT_EQ(sim.reset(), SIM_OK);
  EXPECT_EQ(platformOf("8801"), "unknown");
}

}  // namespace
}  // namespace simtest
