// A library that tests plant where no library may be looked for (the current folder, a
// folder of PATH), and also put where one should be found (a registered path, the
// application's folder), under the file name of a library the code under test loads
// (TDMY_DXIFAPI.dll, PhoneAPI64.dll). Each load is told: DllMain appends the copy's full
// path and a ";" to the process's environment variable PHONEAPI_PLANTED_LOADS (read by
// planted_folders.h) and writes "planted library loaded: <path>" to stderr, which a test
// that runs another program reads. Its two exports stand in for a DXIF library's
// Initialize and Terminate, so that a load that is meant to happen succeeds.
#include <windows.h>

static void TellLoad(HINSTANCE module) {
  WCHAR path[1024] = {0};
  DWORD length = GetModuleFileNameW(module, path, 1000);
  WCHAR loads[8192] = {0};
  DWORD had = GetEnvironmentVariableW(L"PHONEAPI_PLANTED_LOADS", loads, 8000);
  if (had >= 8000) had = 0;
  if (had + length + 2 < 8192) {
    lstrcpyW(loads + had, path);
    lstrcatW(loads, L";");
    SetEnvironmentVariableW(L"PHONEAPI_PLANTED_LOADS", loads);
  }
  char line[3200] = "planted library loaded: ";
  int prefix = lstrlenA(line);
  int written = WideCharToMultiByte(CP_UTF8, 0, path, (int)length, line + prefix, 3000, NULL, NULL);
  line[prefix + written] = '\n';
  DWORD ignored = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, (DWORD)(prefix + written + 1), &ignored, NULL);
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) TellLoad(module);
  return TRUE;
}

__declspec(dllexport) unsigned int DXIFAPI_Initialize(unsigned int version, unsigned long long reserved) {
  (void)version;
  (void)reserved;
  return 0;
}

__declspec(dllexport) unsigned int DXIFAPI_Terminate(unsigned long long reserved) {
  (void)reserved;
  return 0;
}
