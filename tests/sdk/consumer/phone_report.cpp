// phone_report: prints what a phone reports (device texts, battery, operator) and makes a
// picture its wallpaper. Run against the SDK's simulated phones, it then checks through
// the simulator's control interface that the phone holds the new wallpaper and that the
// session left nothing open or unfreed. With --beside-program it finds the simulator as
// SimPhone::LoadBesideProgram does, from where the program lies.
//   phone_report.exe SERIAL SIMULATOR_FOLDER|--beside-program
// Exit status: 0 done, 1 the library failed, 2 bad command line, 3 the simulator disagrees.
#include <cstdio>
#include <cwchar>
#include <string>

#include "phoneapi.h"
#include "simphone_loader.h"

namespace {

const wchar_t kWallpaper[] = L"C:\\Pictures\\harbour.jpg";

// Reports a failed call and gives the exit status of a library failure.
int Failed(const char* call, uint32_t rc) {
  std::printf("%s failed: 0x%08X\n", call, rc);
  return 1;
}

const wchar_t* Text(const wchar_t* text) { return text ? text : L"(none)"; }

// One session of device information and one of device control on the phone.
int Report(const wchar_t* serial) {
  uint32_t rc = DIAPI_Initialize(DIAPI_INTERFACE_VERSION, nullptr);
  if (rc != RC_OK) return Failed("DIAPI_Initialize", rc);
  uint32_t version = 0;
  DIAPI_GetAPIVersion(&version);
  std::printf("interface version %u\n", version);

  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE phone = nullptr;
  rc = DIAPI_OpenHandle(serial, &media, 0, &phone);
  if (rc != RC_OK) return Failed("DIAPI_OpenHandle", rc);
  DIAPI_DEVICE_INFO device = {sizeof device};
  rc = DIAPI_GetDeviceInfo(phone, 0, &device);
  if (rc != RC_OK) return Failed("DIAPI_GetDeviceInfo", rc);
  std::printf("model %ls, firmware %ls, address %ls\n", Text(device.text1), Text(device.text3),
              Text(device.hardwareAddress));
  DIAPI_FreeDeviceInfo(&device);
  uint32_t charge = 0, charging = 0;
  rc = DIAPI_GetBatteryInfo(phone, 0, &charge, &charging);
  if (rc != RC_OK) return Failed("DIAPI_GetBatteryInfo", rc);
  std::printf("battery %u (%u)\n", charge, charging);
  DIAPI_OPERATOR_INFO network = {sizeof network};
  rc = DIAPI_GetOperatorInfo(phone, 0, &network);
  if (rc != RC_OK) return Failed("DIAPI_GetOperatorInfo", rc);
  std::printf("operator %ls (%u %u)\n", Text(network.text), network.number1, network.number2);
  DIAPI_FreeOperatorInfo(&network);
  DIAPI_CloseHandle(phone);
  DIAPI_Terminate(nullptr);

  rc = DCAPI_Initialize(DCAPI_INTERFACE_VERSION, nullptr);
  if (rc != RC_OK) return Failed("DCAPI_Initialize", rc);
  media = PHONEAPI_MEDIA_ANY;
  rc = DCAPI_OpenHandle(serial, &media, 0, &phone);
  if (rc != RC_OK) return Failed("DCAPI_OpenHandle", rc);
  rc = DCAPI_SetWallpaper(phone, 0, kWallpaper);
  if (rc != RC_OK) return Failed("DCAPI_SetWallpaper", rc);
  std::printf("wallpaper set to %ls\n", kWallpaper);
  DCAPI_CloseHandle(phone);
  DCAPI_Terminate(nullptr);
  return 0;
}

// What the simulated phone received and whether the session released everything.
int CheckSimulator(SimPhone& sim, const char* serial) {
  char wallpaper[512] = {};
  if (sim.phone_get(serial, "wallpaper", wallpaper, sizeof wallpaper) != SIM_OK) {
    std::printf("simulator: no phone %s\n", serial);
    return 3;
  }
  char expected[512] = {};
  std::snprintf(expected, sizeof expected, "%ls", kWallpaper);
  std::printf("the phone's wallpaper: %s\n", wallpaper);
  sim.wait_idle(5000);
  uint32_t outstanding = sim.outstanding();
  std::printf("outstanding in the simulator: %u\n", outstanding);
  return std::string(wallpaper) == expected && outstanding == 0 ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: phone_report SERIAL SIMULATOR_FOLDER|--beside-program\n");
    return 2;
  }
  const std::string narrow = argv[1];  // serial numbers are digits
  const std::wstring serial(narrow.begin(), narrow.end());
  // Held from before the session to after it: the service libraries load the same
  // simphone.dll, and the world lives as long as one of them keeps it loaded.
  const std::string where = argv[2];
  SimPhone sim = where == "--beside-program" ? SimPhone::LoadBesideProgram() : SimPhone::Load(where);
  if (!sim) {
    std::printf("simulator: %s\n", sim.error().c_str());
    return 3;
  }
  int status = Report(serial.c_str());
  return status != 0 ? status : CheckSimulator(sim, narrow.c_str());
}
