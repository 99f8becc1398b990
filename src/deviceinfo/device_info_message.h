#pragma once
// The one request of the device-information service, MSG_DEVICE_INFO, and the reply
// payloads the phone attaches to it, one layout per info type. The request names the
// wanted piece of information by its info type; the library writes the reply into the
// same record, with the reply's own info type and a payload it owns until
// DXIFAPI_FreeMessage.
#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <cstdint>

#include "binding/dxif_message.h"

namespace phoneapi {

inline constexpr uint32_t kMsgDeviceInfo = 0x0B01;

enum DeviceInfoType : uint16_t {
  kInfoText1 = 1,
  kInfoAddress = 2,
  kInfoText3 = 3,
  kInfoText4 = 4,
  kInfoPlatform = 5,
  kInfoBattery = 6,
  kInfoNetworkLevel = 7,
  kInfoOperator = 8,
};

struct DeviceInfoMessage {
  DxifMessageHeader header;  // size 24, identifier 0x0B01
  uint16_t infoType;         // request: the type wanted; reply: the type answered
  uint8_t zero[6];
  const void* payload;       // reply only; null when the phone sent none
};
static_assert(sizeof(DeviceInfoMessage) == 24);
static_assert(offsetof(DeviceInfoMessage, infoType) == 8);
static_assert(offsetof(DeviceInfoMessage, payload) == 16);

// Types 1, 3 and 4: the payload pointer points at the zero-terminated UTF-16 text itself.

// Type 2: a pointer to the six bytes of the hardware address.
struct HardwareAddress {
  uint8_t bytes[6];
};
static_assert(sizeof(HardwareAddress) == 6);
struct AddressPayload {
  uint8_t unused[8];
  const HardwareAddress* address;
};
static_assert(offsetof(AddressPayload, address) == 8);

// Type 5: three 16-bit platform values.
struct PlatformPayload {
  uint8_t unused[4];
  uint16_t value1;
  uint16_t value2;
  uint8_t gap[2];
  uint16_t value3;
};
static_assert(offsetof(PlatformPayload, value1) == 4);
static_assert(offsetof(PlatformPayload, value2) == 6);
static_assert(offsetof(PlatformPayload, value3) == 10);

// Type 6: two battery bytes.
struct BatteryPayload {
  uint8_t unused[8];
  uint8_t first;
  uint8_t second;
};
static_assert(offsetof(BatteryPayload, first) == 8);
static_assert(offsetof(BatteryPayload, second) == 9);

// Type 7: the network level byte.
struct NetworkLevelPayload {
  uint8_t unused[8];
  uint8_t level;
};
static_assert(offsetof(NetworkLevelPayload, level) == 8);

// Type 8: three 16-bit operator numbers and the operator text, a system string that the
// reader takes over (DXIFAPI_FreeMessage does not release it).
struct OperatorPayload {
  uint8_t unused[8];
  uint16_t number1;
  uint16_t number2;
  uint16_t number3;
  uint8_t gap[2];
  BSTR text;
};
static_assert(offsetof(OperatorPayload, number1) == 8);
static_assert(offsetof(OperatorPayload, number2) == 10);
static_assert(offsetof(OperatorPayload, number3) == 12);
static_assert(offsetof(OperatorPayload, text) == 16);

}  // namespace phoneapi
