#pragma once
// The one readability test applied to every pointer argument and to every pointer the
// library follows into memory it does not own: non-null and readable per the platform.
#include <windows.h>

namespace phoneapi {

inline bool IsReadablePointer(const void* pointer) {
  return pointer != nullptr && !::IsBadCodePtr(reinterpret_cast<FARPROC>(const_cast<void*>(pointer)));
}

}  // namespace phoneapi
