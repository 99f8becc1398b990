#pragma once
// PhoneAPI64.dll as phonectl uses it: loaded at run time like any client would, exports
// looked up by name and called through the types that phoneapi.h declares for them.
//
// Typical usage:
//   PhoneLibrary library;                       // loads PhoneAPI64.dll beside phonectl.exe
//   auto getDeviceInfo = PHONECTL_ENTRY(library, DIAPI_GetDeviceInfo);
//   uint32_t rc = getDeviceInfo(handle, 0, &info);
// A missing export throws MissingExport, which main turns into exit status 3.
#include <windows.h>

#include <string>

#include "phoneapi.h"

namespace phonectl {

struct MissingExport {
  std::string what;
};

class PhoneLibrary {
 public:
  // Loads PhoneAPI64.dll from the folder of the running program, or else from the other
  // safe default folders (System32, folders the program added), never from the current
  // folder or PATH; throws MissingExport when neither finds it.
  PhoneLibrary();
  ~PhoneLibrary();
  PhoneLibrary(const PhoneLibrary&) = delete;
  PhoneLibrary& operator=(const PhoneLibrary&) = delete;

  // The export `name` as a pointer of type Function; throws MissingExport when absent.
  template <typename Function>
  Function Resolve(const char* name) const {
    FARPROC entry = ::GetProcAddress(module_, name);
    if (entry == nullptr) throw MissingExport{std::string("PhoneAPI64.dll lacks the export ") + name};
    return reinterpret_cast<Function>(reinterpret_cast<void*>(entry));
  }

  // The full path of the loaded file.
  std::wstring Path() const;

 private:
  HMODULE module_ = nullptr;
};

// The export of that name, typed by its declaration in phoneapi.h.
#define PHONECTL_ENTRY(library, name) ((library).Resolve<decltype(&::name)>(#name))

}  // namespace phonectl
