#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD, LPVOID) { return TRUE; }
