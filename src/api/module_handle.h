#pragma once
// The library's own module handle, kept by the module entry for self-registration.
#include <windows.h>

namespace phoneapi {

void StoreLibraryModule(HMODULE module);
// Null until the module entry has run (for example in unit tests linked statically).
HMODULE LibraryModule();

}  // namespace phoneapi
