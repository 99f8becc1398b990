#pragma once
// The test bed of the client-level tests of the built PhoneAPI64.dll: the shared simulator
// fixture with a world of two phones for every test and the registry pointing the library
// at the simulator's service libraries.
#include "phoneapi.h"
#include "sim_fixture.h"

namespace phonetest {

// A phone of the DXIF platform with every device-information item and two log entries,
// and a Z7 phone with two log entries.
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
    "log = id=31 category=1 kind=2 value=0xFFFFFFFF text1=\"+4930777001\" text2=<null> time=2026-10-01T07:30:00\n"
    "log = id=32 category=2 kind=1 value=65 text1=\"+4930777002\" text2=\"Ada Brandt\" time=2026-10-03T18:45:09\n"
    "[phone Z7100]\n"
    "platform = 0x1000001\n"
    "connection = media=2 text1=\"Bluetooth\" value1=1\n"
    "kellog = folder=1 id=41 text1=\"Ada Brandt\" text2=\"+4930777002\" time=2026-10-02T08:00:00 value=7\n"
    "kellog = folder=3 id=42 text2=\"+4930999000\" time=2026-10-02T09:00:00\n";

inline constexpr wchar_t kDxifPhone[] = L"DX100";
inline constexpr wchar_t kZ7Phone[] = L"Z7100";

class SimulatedPhoneTest : public SimPhoneFixture {
 protected:
  SimulatedPhoneTest() : SimPhoneFixture({kTestWorld, kPointRegistryAtSimulator}) {}
};

}  // namespace phonetest
