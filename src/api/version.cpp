/*
 * Writes 10 through the caller's pointer once that pointer has tested readable.
 */
#include "phoneapi.h"
#include "api/pointer_check.h"

extern "C" uint32_t DIAPI_GetAPIVersion(uint32_t* version) {
  if (!phoneapi::IsReadablePointer(version)) return RC_INVALID_POINTER;
  *version = 10;
  return RC_OK;
}
