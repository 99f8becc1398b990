// OpenHandle and CloseHandle of the four families.
#include "api/call_frame.h"
#include "api/handle_opening.h"
#include "phoneapi.h"

using namespace phoneapi;

namespace {
uint32_t OpenInFamily(Family family, const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                      PHONEAPI_HANDLE* handle) {
  return GuardedCall([&] { return OpenHandle(family, serialNumber, media, reserved, handle); });
}
}  // namespace

/* In: serial number, media (in/out), reserved 0, handle out. Out: RC_OK and *handle, or
 * RC_INVALID_POINTER / RC_INVALID_PARAMETER for the arguments, or the lookup's or the
 * link's failure. */
extern "C" uint32_t DIAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                     PHONEAPI_HANDLE* handle) {
  return OpenInFamily(Family::DeviceInfo, serialNumber, media, reserved, handle);
}
extern "C" uint32_t CCAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                     PHONEAPI_HANDLE* handle) {
  return OpenInFamily(Family::CallControl, serialNumber, media, reserved, handle);
}
extern "C" uint32_t ELOGAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                       PHONEAPI_HANDLE* handle) {
  return OpenInFamily(Family::EventLog, serialNumber, media, reserved, handle);
}
/* Stores NULL in *handle before the lookup. */
extern "C" uint32_t DCAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                     PHONEAPI_HANDLE* handle) {
  return OpenInFamily(Family::DeviceControl, serialNumber, media, reserved, handle);
}

/* In: handle. Out: the close operation's result (the handle is gone whatever it is), or
 * RC_INVALID_HANDLE. Waits for calls still inside the handler on other threads. */
extern "C" uint32_t DIAPI_CloseHandle(PHONEAPI_HANDLE handle) { return CloseOperation(Family::DeviceInfo, handle); }
extern "C" uint32_t CCAPI_CloseHandle(PHONEAPI_HANDLE handle) { return CloseOperation(Family::CallControl, handle); }
extern "C" uint32_t ELOGAPI_CloseHandle(PHONEAPI_HANDLE handle) { return CloseOperation(Family::EventLog, handle); }
extern "C" uint32_t DCAPI_CloseHandle(PHONEAPI_HANDLE handle) { return CloseOperation(Family::DeviceControl, handle); }
