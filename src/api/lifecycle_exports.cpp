// Initialize, Terminate and GetAPIVersion of the four families. The four GetAPIVersion
// names are one function (the module-definition file aliases it).
#include "api/call_frame.h"
#include "api/lifecycle.h"
#include "base/pointer_check.h"
#include "phoneapi.h"

using namespace phoneapi;

/* In: version, reserved (NULL). Out: RC_OK, RC_INVALID_PARAMETER (version 0),
 * RC_INVALID_POINTER (reserved), RC_VERSION_NOT_SUPPORTED. */
extern "C" uint32_t DIAPI_Initialize(uint32_t version, void* reserved) {
  return GuardedCall([&] { return InitializeFamily(Family::DeviceInfo, version, reserved); });
}
extern "C" uint32_t CCAPI_Initialize(uint32_t version, void* reserved) {
  return GuardedCall([&] { return InitializeFamily(Family::CallControl, version, reserved); });
}
extern "C" uint32_t ELOGAPI_Initialize(uint32_t version, void* reserved) {
  return GuardedCall([&] { return InitializeFamily(Family::EventLog, version, reserved); });
}
/* Device control tests the reserved pointer first and accepts versions 1 to 10. */
extern "C" uint32_t DCAPI_Initialize(uint32_t version, void* reserved) {
  return GuardedCall([&] { return InitializeFamily(Family::DeviceControl, version, reserved); });
}

/* In: reserved (NULL). Out: RC_OK, RC_INVALID_POINTER. The last one closes the family's
 * handles. */
extern "C" uint32_t DIAPI_Terminate(void* reserved) {
  return GuardedCall([&] { return TerminateFamily(Family::DeviceInfo, reserved); });
}
extern "C" uint32_t CCAPI_Terminate(void* reserved) {
  return GuardedCall([&] { return TerminateFamily(Family::CallControl, reserved); });
}
extern "C" uint32_t ELOGAPI_Terminate(void* reserved) {
  return GuardedCall([&] { return TerminateFamily(Family::EventLog, reserved); });
}
extern "C" uint32_t DCAPI_Terminate(void* reserved) {
  return GuardedCall([&] { return TerminateFamily(Family::DeviceControl, reserved); });
}

/* Out: *version = 10; RC_INVALID_POINTER when version is null or unreadable. */
extern "C" uint32_t DIAPI_GetAPIVersion(uint32_t* version) {
  return GuardedCall([&] {
    if (!IsReadablePointer(version)) return RC_INVALID_POINTER;
    *version = PHONEAPI_INTERFACE_VERSION;
    return RC_OK;
  });
}
