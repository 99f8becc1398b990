// phone_level_msvc: a client built for MSVC's ABI (no C runtime): reads a phone's model
// and network level through PhoneAPI64.lib and prints them.
//   phone_level_msvc.exe SERIAL
// Exit status: 0 done, 1 the library failed, 2 bad command line.
#include "phoneapi.h"

extern "C" {
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size, unsigned long* written,
                                              void* overlapped);
__declspec(dllimport) wchar_t* __stdcall GetCommandLineW();
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);
}

namespace {

const unsigned long kStdOutput = static_cast<unsigned long>(-11);

// Writes ASCII text, or the low bytes of a wide text, to standard output.
template <typename Char>
void Print(const Char* text) {
  char buffer[256];
  unsigned long n = 0;
  while (text && text[n] && n < sizeof buffer) {
    buffer[n] = static_cast<char>(text[n]);
    ++n;
  }
  unsigned long written = 0;
  WriteFile(GetStdHandle(kStdOutput), buffer, n, &written, nullptr);
}

void PrintNumber(uint32_t value) {
  char digits[11];
  int at = 10;
  digits[at] = 0;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Print(digits + at);
}

void PrintFailure(const char* call, uint32_t rc) {
  Print(call);
  Print(" failed: ");
  PrintNumber(rc);
  Print("\n");
}

// The last word of the command line: the serial number.
const wchar_t* SerialArgument() {
  const wchar_t* line = GetCommandLineW();
  const wchar_t* last = nullptr;
  for (const wchar_t* p = line; *p; ++p)
    if (*p != L' ' && (p == line || p[-1] == L' ')) last = p;
  return last != line ? last : nullptr;
}

int Run() {
  const wchar_t* serial = SerialArgument();
  if (serial == nullptr) {
    Print("usage: phone_level_msvc SERIAL\n");
    return 2;
  }
  uint32_t rc = DIAPI_Initialize(DIAPI_INTERFACE_VERSION, nullptr);
  if (rc != RC_OK) return PrintFailure("DIAPI_Initialize", rc), 1;
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE phone = nullptr;
  rc = DIAPI_OpenHandle(serial, &media, 0, &phone);
  if (rc != RC_OK) return PrintFailure("DIAPI_OpenHandle", rc), 1;
  DIAPI_DEVICE_INFO device;
  device.size = sizeof device;
  device.hardwareAddress = device.text1 = device.text3 = device.text4 = nullptr;
  rc = DIAPI_GetDeviceInfo(phone, 0, &device);
  if (rc != RC_OK) return PrintFailure("DIAPI_GetDeviceInfo", rc), 1;
  Print("model ");
  Print(device.text1);
  DIAPI_FreeDeviceInfo(&device);
  uint32_t level = 0;
  rc = DIAPI_GetNetworkLevel(phone, 0, &level);
  if (rc != RC_OK) return PrintFailure("DIAPI_GetNetworkLevel", rc), 1;
  Print(", network level ");
  PrintNumber(level);
  Print("\n");
  DIAPI_CloseHandle(phone);
  DIAPI_Terminate(nullptr);
  return 0;
}

}  // namespace

extern "C" void mainCRTStartup() { ExitProcess(static_cast<unsigned int>(Run())); }
