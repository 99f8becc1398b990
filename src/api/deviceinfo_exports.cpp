// The device-information operations: five reads, three Free functions, registration.
#include "api/call_frame.h"
#include "base/client_memory.h"
#include "base/pointer_check.h"
#include "deviceinfo/device_info_handler.h"
#include "handles/notifying_handler.h"
#include "phoneapi.h"

#include <cstring>

using namespace phoneapi;

/* In: handle, reserved 0, info with size 40. Out: texts the phone answered (release
 * with DIAPI_FreeDeviceInfo). */
extern "C" uint32_t DIAPI_GetDeviceInfo(PHONEAPI_HANDLE handle, int32_t reserved, DIAPI_DEVICE_INFO* info) {
  return HandleOperation<CDeviceInfoHandler>(handle, [&](CDeviceInfoHandler& h) {
    if (reserved != 0) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(info)) return RC_INVALID_POINTER;
    if (info->size != sizeof(DIAPI_DEVICE_INFO)) return RC_INVALID_PARAMETER;
    return h.GetDeviceInfo(info);
  });
}

/* In: info with size 40. Clears the size, then releases the four texts. */
extern "C" uint32_t DIAPI_FreeDeviceInfo(DIAPI_DEVICE_INFO* info) {
  return GuardedCall([&] {
    if (!IsReadablePointer(info)) return RC_INVALID_POINTER;
    if (info->size != sizeof(DIAPI_DEVICE_INFO)) return RC_INVALID_PARAMETER;
    info->size = 0;
    for (wchar_t** text : {&info->text1, &info->text4, &info->text3, &info->hardwareAddress}) {
      ReleaseString(TakeFromRecord(*text));
    }
    return RC_OK;
  });
}

/* In: handle, reserved 0, info with size 16. */
extern "C" uint32_t DIAPI_GetPlatformInfo(PHONEAPI_HANDLE handle, int32_t reserved, DIAPI_PLATFORM_INFO* info) {
  return HandleOperation<CDeviceInfoHandler>(handle, [&](CDeviceInfoHandler& h) {
    if (reserved != 0) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(info)) return RC_INVALID_POINTER;
    if (info->size != sizeof(DIAPI_PLATFORM_INFO)) return RC_INVALID_PARAMETER;
    return h.GetPlatformInfo(info);
  });
}

/* In: info with size 16. Zeroes the whole record. */
extern "C" uint32_t DIAPI_FreePlatformInfo(DIAPI_PLATFORM_INFO* info) {
  return GuardedCall([&] {
    if (!IsReadablePointer(info)) return RC_INVALID_POINTER;
    if (info->size != sizeof(DIAPI_PLATFORM_INFO)) return RC_INVALID_PARAMETER;
    std::memset(info, 0, sizeof(*info));
    return RC_OK;
  });
}

/* In: handle, reserved 0, two value pointers. */
extern "C" uint32_t DIAPI_GetBatteryInfo(PHONEAPI_HANDLE handle, int32_t reserved, uint32_t* battery1,
                                         uint32_t* battery2) {
  return HandleOperation<CDeviceInfoHandler>(handle, [&](CDeviceInfoHandler& h) {
    if (reserved != 0) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(battery1) || !IsReadablePointer(battery2)) return RC_INVALID_POINTER;
    return h.GetBatteryInfo(battery1, battery2);
  });
}

/* In: handle, reserved 0, level pointer. */
extern "C" uint32_t DIAPI_GetNetworkLevel(PHONEAPI_HANDLE handle, int32_t reserved, uint32_t* level) {
  return HandleOperation<CDeviceInfoHandler>(handle, [&](CDeviceInfoHandler& h) {
    if (reserved != 0) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(level)) return RC_INVALID_POINTER;
    return h.GetNetworkLevel(level);
  });
}

/* In: handle, reserved 0, info with size 24. Out: numbers and text (release with
 * DIAPI_FreeOperatorInfo). */
extern "C" uint32_t DIAPI_GetOperatorInfo(PHONEAPI_HANDLE handle, int32_t reserved, DIAPI_OPERATOR_INFO* info) {
  return HandleOperation<CDeviceInfoHandler>(handle, [&](CDeviceInfoHandler& h) {
    if (reserved != 0) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(info)) return RC_INVALID_POINTER;
    if (info->size != sizeof(DIAPI_OPERATOR_INFO)) return RC_INVALID_PARAMETER;
    return h.GetOperatorInfo(info);
  });
}

/* In: info with size 24. Releases the text and zeroes the whole record. */
extern "C" uint32_t DIAPI_FreeOperatorInfo(DIAPI_OPERATOR_INFO* info) {
  return GuardedCall([&] {
    if (!IsReadablePointer(info)) return RC_INVALID_POINTER;
    if (info->size != sizeof(DIAPI_OPERATOR_INFO)) return RC_INVALID_PARAMETER;
    ReleaseString(TakeFromRecord(info->text));
    std::memset(info, 0, sizeof(*info));
    return RC_OK;
  });
}

/* In: handle, flag NOTIFY_REGISTER / NOTIFY_UNREGISTER, kind DI_NTF_*, interface. */
extern "C" uint32_t DIAPI_RegisterNotifyIF(PHONEAPI_HANDLE handle, uint32_t flag, uint32_t kind, IDINotify* notify) {
  return HandleOperation<CDeviceInfoHandler>(handle, [&](CDeviceInfoHandler& h) {
    if (!IsReadablePointer(notify)) return RC_INVALID_POINTER;
    if (kind != DI_NTF_BATTERY && kind != DI_NTF_NETWORK_LEVEL && kind != DI_NTF_OPERATOR) {
      return RC_INVALID_PARAMETER;
    }
    if (flag != NOTIFY_REGISTER && flag != NOTIFY_UNREGISTER) return RC_INVALID_PARAMETER;
    return ChangeRegistration(h, notify, flag);
  });
}
