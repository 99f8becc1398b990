#include "line_ends.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace phonectl {

bool RunsUnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void UseTheHostsLineEnds() {
  if (!RunsUnderWine()) return;
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace phonectl
