/* PhoneAPI64: the client interface of PhoneAPI64.dll (device information, call control,
 * event log, device control). Usable from C and C++. */
#ifndef PHONEAPI_H
#define PHONEAPI_H

#include <stdint.h>

#ifdef PHONEAPI_BUILD
#define PHONEAPI_API
#else
#define PHONEAPI_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes: every exported function returns one of these, or a code of a service
 * library passed on unchanged. */
#define RC_OK                     0x00000000u
#define RC_SERVICE_NOT_LOADED     0x80100004u
#define RC_VERSION_NOT_SUPPORTED  0x80100005u
#define RC_UNEXPECTED_EXCEPTION   0x80100010u
#define RC_INVALID_POINTER        0x80100012u
#define RC_INVALID_PARAMETER      0x80100013u
#define RC_INVALID_HANDLE         0x80100014u
#define RC_NO_MEMORY              0x80100015u
#define RC_CALL_REQUEST_FAILED    0x80100022u
#define RC_DEVICE_NOT_SUPPORTED   0x80100023u
#define RC_LOG_NOT_AVAILABLE      0x80100025u
#define RC_REJECTED_BY_DEVICE     0x80100026u
#define RC_LIBRARY_NOT_FOUND      0x80100100u
#define RC_ENTRY_POINT_MISSING    0x80100101u
#define RC_NO_SUCH_CONNECTION     0x80200001u
#define RC_NO_MORE_ITEMS          0x80300000u

PHONEAPI_API uint32_t DIAPI_GetAPIVersion(uint32_t* version);

#ifdef __cplusplus
}
#endif

#endif /* PHONEAPI_H */
