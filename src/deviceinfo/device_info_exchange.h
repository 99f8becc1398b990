#pragma once
// One exchange of MSG_DEVICE_INFO: the request for one info type, the reply read by the
// caller's reader, the reply's payload released.
//
// Typical usage (an operation of the handler):
//   uint32_t rc = ExchangeDeviceInfo(link_, kInfoBattery, [&](const DeviceInfoMessage& reply) {
//     if (reply.infoType == kInfoBattery) { ... read reply.payload ... }
//   });
//
// The reader runs only when the send returned 0 and the payload is readable, and it runs
// under a fault guard: a malformed payload (one shorter than the fields its type has, as
// a heap block or at the edge of readable memory; a pointer into unreadable memory; a
// text running into an unmapped page or past its heap block) ends the exchange with
// 0x80100010 instead of a crash or bytes that are not the reply's, after the payload has
// been released all the same, and ends the operation too (a read of several exchanges
// asks no further). A reader copies the fields of its type with ReadForeign (bounded by
// the payload's heap block) and returns 0x80100010 when they are not all there, or 0. It
// must not throw, must hold no object with a destructor (a fault skips destructors), and
// must read everything it needs before it allocates or writes. Results: the send's
// failure unchanged (nothing read, nothing freed), 0 for a reply without payload (nothing
// read, nothing freed), 0x80100010 for a malformed reply, else DXIFAPI_FreeMessage's
// result.
#include <cstdint>
#include <utility>

#include "base/callback_thunk.h"
#include "binding/dxif_link.h"
#include "deviceinfo/device_info_message.h"

namespace phoneapi {

using DeviceInfoReader = uint32_t (*)(void* context, const DeviceInfoMessage& reply);

// The exchange itself; see ExchangeDeviceInfo below for the usual form. `replyMalformed`
// says whether the reader faulted on the reply.
uint32_t ExchangeDeviceInfoWith(DxifLink& link, DeviceInfoType type, DeviceInfoReader reader, void* context,
                                bool& replyMalformed);

// One exchange whose reply `read` (any callable taking the reply and returning a result
// code) reads; not copied.
template <typename Read>
uint32_t ExchangeDeviceInfo(DxifLink& link, DeviceInfoType type, Read&& read, bool& replyMalformed) {
  return ExchangeDeviceInfoWith(link, type, &ResultThunk<Read, const DeviceInfoMessage&>, ContextOf(read),
                                replyMalformed);
}

// The same for an operation of one exchange, whose result says it all.
template <typename Read>
uint32_t ExchangeDeviceInfo(DxifLink& link, DeviceInfoType type, Read&& read) {
  bool replyMalformed = false;
  return ExchangeDeviceInfo(link, type, std::forward<Read>(read), replyMalformed);
}

// A payload that is the zero-terminated UTF-16 text itself, copied to `copy` (a system
// string; null when it cannot be allocated): 0, or 0x80100010 when the text does not end
// inside the payload's heap block. For readers: it faults (under the reader's guard) on
// text that runs into unreadable memory.
uint32_t CopyPayloadText(const wchar_t* text, BSTR& copy);

// The six bytes as "00:1A:2B:3C:4D:5E" in a new system string; null when the text cannot
// be made.
BSTR FormatHardwareAddress(const HardwareAddress& address);

}  // namespace phoneapi
