#include "deviceinfo/device_info_exchange.h"

#include <windows.h>

#include <cstdio>

#include "base/client_memory.h"
#include "base/pointer_check.h"
#include "base/result.h"
#include "binding/link_exchange.h"
#include "phoneapi.h"

namespace phoneapi {
namespace {

// The longest text a payload may hold, in characters, terminator included: a system
// string's length is 32 bits.
constexpr size_t kMaxPayloadText = 0x7FFFFFFF;

}  // namespace

uint32_t ExchangeDeviceInfoWith(DxifLink& link, DeviceInfoType type, DeviceInfoReader reader, void* context,
                                bool& replyMalformed) {
  replyMalformed = false;
  DeviceInfoMessage message = {};
  message.header.size = sizeof message;
  message.header.identifier = kMsgDeviceInfo;
  message.infoType = type;
  DxifExchange exchange(link, &message.header);
  RETURN_IF_NOT_OK(exchange.Send());
  if (!IsReadablePointer(message.payload)) {
    exchange.NothingToRelease();
    return RC_OK;
  }
  // The payload is the DXIF library's allocation, so it is released even when reading it
  // failed: the library knows what it attached, and keeping it would leak it. The reader
  // runs under the exchange's guard, which catches its faults wherever they arise.
  const bool read = exchange.ReadGuarded([&] { return reader(context, message); }) == RC_OK;
  const uint32_t freed = exchange.Release();
  replyMalformed = !read;
  return read ? freed : RC_UNEXPECTED_EXCEPTION;
}

uint32_t CopyPayloadText(const wchar_t* text, BSTR& copy) {
  // Measured first, so that a text running into unreadable memory faults before anything
  // is allocated; no further than the payload's heap block, when it is one.
  const size_t limit = EntriesInsideArray(text, kMaxPayloadText, sizeof(wchar_t));
  const volatile wchar_t* cursor = text;
  size_t length = 0;
  while (length < limit && cursor[length] != 0) ++length;
  if (length == limit) return RC_UNEXPECTED_EXCEPTION;
  copy = ::SysAllocStringLen(text, static_cast<UINT>(length));
  return RC_OK;
}

BSTR FormatHardwareAddress(const HardwareAddress& address) {
  const uint8_t* bytes = address.bytes;
  char narrow[100] = {};
  std::snprintf(narrow, sizeof narrow, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3],
                bytes[4], bytes[5]);
  wchar_t wide[100] = {};
  if (::MultiByteToWideChar(CP_UTF8, 0, narrow, -1, wide, 100) <= 1) return nullptr;
  return ::SysAllocString(wide);
}

}  // namespace phoneapi
