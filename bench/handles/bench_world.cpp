/*
 * Builds the text of the simulated world and a table through which each API family can be opened,
 * called and closed in the same way. The world text takes its serials from the two serial
 * functions offered to callers, so an index below kPhonesPerPlatform names a phone that exists in
 * it. The table's functions initialize nothing themselves.
 */
#include "bench_world.h"

#include <cstdio>

namespace bench {

// Zero padding to nine digits gives every serial 13 characters: i = 0 yields 4471000100000, i = 49
// yields 4471000100049.
std::wstring DxifSerial(uint32_t i) {
  wchar_t text[32];
  std::swprintf(text, 32, L"4471%09u", 100000 + i);
  return text;
}

std::wstring Z7Serial(uint32_t i) {
  wchar_t text[32];
  std::swprintf(text, 32, L"4472%09u", 200000 + i);
  return text;
}

// Converts character by character, which keeps the text intact only for ASCII; the serials are all
// digits.
static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string BenchWorldText() {
  std::string world;
  for (uint32_t i = 0; i < kPhonesPerPlatform; ++i) {
    world += "[phone " + Narrow(DxifSerial(i)) + "]\nplatform = 0x2000020\n"
             "connection = media=4 value1=1 value2=0 text1=\"USB cable\" text2=\"COM4\"\n"
             "network = 3\nbattery = 70,1\noperator = 901,7,1,\"Brightwave\"\n";
    world += "[phone " + Narrow(Z7Serial(i)) + "]\nplatform = 0x1000001\n"
             "connection = media=2 value1=1 value2=0 text1=\"Bluetooth\" text2=\"COM9\"\n";
  }
  return world;
}

namespace {

uint32_t NetworkLevel(PHONEAPI_HANDLE handle) {
  uint32_t level = 0;
  return DIAPI_GetNetworkLevel(handle, 0, &level);
}

// The phones have no call: the answer comes back as the phone's rejection, a full exchange.
uint32_t AnswerCall(PHONEAPI_HANDLE handle) {
  uint32_t status = 0;
  return CCAPI_AnswerCall(handle, 0, 1, &status);
}

uint32_t ReadBeginEnd(PHONEAPI_HANDLE handle) {
  PHONEAPI_HANDLE reading = nullptr;
  // The caller gets the result of ReadBegin; ReadEnd runs even after a failed begin and its own
  // result is dropped.
  const uint32_t begun = ELOGAPI_ReadBegin(handle, 0, &reading);
  ELOGAPI_ReadEnd(handle);
  return begun;
}

uint32_t SetWallpaper(PHONEAPI_HANDLE handle) { return DCAPI_SetWallpaper(handle, 0, L"C:\\pictures\\harbour.jpg"); }

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid.
const std::vector<FamilyUnderTest>& Families() {
  static const std::vector<FamilyUnderTest> families = {
      {"DIAPI", &DIAPI_OpenHandle, &DIAPI_CloseHandle, false, true, "GetNetworkLevel", &NetworkLevel},
      {"CCAPI", &CCAPI_OpenHandle, &CCAPI_CloseHandle, true, true, "AnswerCall", &AnswerCall},
      {"ELOGAPI", &ELOGAPI_OpenHandle, &ELOGAPI_CloseHandle, true, true, "ReadBegin+ReadEnd", &ReadBeginEnd},
      {"DCAPI", &DCAPI_OpenHandle, &DCAPI_CloseHandle, false, false, "SetWallpaper", &SetWallpaper},
  };
  return families;
}

bool InitializeFamilies() {
  // The chain stops at the first family that fails, leaving the later ones uninitialized.
  return DIAPI_Initialize(PHONEAPI_INTERFACE_VERSION, nullptr) == 0 &&
         CCAPI_Initialize(PHONEAPI_INTERFACE_VERSION, nullptr) == 0 &&
         ELOGAPI_Initialize(PHONEAPI_INTERFACE_VERSION, nullptr) == 0 &&
         DCAPI_Initialize(PHONEAPI_INTERFACE_VERSION, nullptr) == 0;
}

void TerminateFamilies() {
  DIAPI_Terminate(nullptr);
  CCAPI_Terminate(nullptr);
  ELOGAPI_Terminate(nullptr);
  DCAPI_Terminate(nullptr);
}

}  // namespace bench
