#include "deviceinfo/device_info_exchange.h"

#include <windows.h>

#include <cstdio>

#include "base/fault_guard.h"
#include "base/pointer_check.h"
#include "base/result.h"
#include "binding/service_binding.h"
#include "phoneapi.h"

namespace phoneapi {

uint32_t ExchangeDeviceInfoWith(DxifLink& link, DeviceInfoType type, DeviceInfoReader reader, void* context,
                                bool& replyMalformed) {
  replyMalformed = false;
  DeviceInfoMessage message = {};
  message.header.size = sizeof message;
  message.header.identifier = kMsgDeviceInfo;
  message.infoType = type;
  ServiceExchange exchange(DxifBinding());
  RETURN_IF_NOT_OK(link.Send(&message.header));
  if (!IsReadablePointer(message.payload)) return RC_OK;
  // The reader runs under the library's guard, which catches its faults wherever they arise.
  const bool read = GuardedCall([&] { reader(message, context); }) == RC_OK;
  // The payload is the DXIF library's allocation, so it is released even when reading it
  // faulted: the library knows what it attached, and keeping it would leak it.
  const uint32_t freed = link.Free(&message.header);
  replyMalformed = !read;
  return read ? freed : RC_UNEXPECTED_EXCEPTION;
}

BSTR CopyPayloadText(const wchar_t* text) {
  // Measured first, so that a text running into unreadable memory faults before anything
  // is allocated.
  const volatile wchar_t* cursor = text;
  UINT length = 0;
  while (cursor[length] != 0) ++length;
  return ::SysAllocStringLen(text, length);
}

BSTR FormatHardwareAddress(const uint8_t* address) {
  uint8_t bytes[6];
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<const volatile uint8_t*>(address)[i];
  char narrow[100] = {};
  std::snprintf(narrow, sizeof narrow, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3],
                bytes[4], bytes[5]);
  wchar_t wide[100] = {};
  if (::MultiByteToWideChar(CP_UTF8, 0, narrow, -1, wide, 100) <= 1) return nullptr;
  return ::SysAllocString(wide);
}

}  // namespace phoneapi
