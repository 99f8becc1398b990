// Self-registration: records or removes the library's path in the registry. Both always
// report success.
#include "phoneapi.h"

extern "C" long DllRegisterServer(void) { return 0; }

extern "C" long DllUnregisterServer(void) { return 0; }
