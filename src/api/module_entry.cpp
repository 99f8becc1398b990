// The library's entry point. It only keeps the module handle: nothing is bound, released
// or closed here, whatever the reason of the call.
#include <windows.h>

#include "api/module_handle.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD, LPVOID) {
  phoneapi::StoreLibraryModule(module);
  return TRUE;
}
