#include "deviceinfo/dxif_device_info.h"

#include "deviceinfo/device_info_exchange.h"
#include "deviceinfo/device_info_replies.h"

namespace phoneapi {

// Info types 1 to 4, in this order. Only the last exchange's result is reported, and a
// failed exchange leaves its field as the client set it; a malformed reply ends the read
// with 0x80100010.
uint32_t CDxifDeviceInfo::GetDeviceInfo(DIAPI_DEVICE_INFO* record) {
  DeviceTextsReader read(record);
  uint32_t result = RC_OK;
  for (DeviceInfoType type : {kInfoText1, kInfoAddress, kInfoText3, kInfoText4}) {
    bool replyMalformed = false;
    result = ExchangeDeviceInfo(link_, type, read, replyMalformed);
    if (replyMalformed) return result;
  }
  return result;
}

// Info type 5 into the three platform values.
uint32_t CDxifDeviceInfo::GetPlatformInfo(DIAPI_PLATFORM_INFO* record) {
  return ExchangeDeviceInfo(link_, kInfoPlatform,
                            [record](const DeviceInfoMessage& reply) { return ReadPlatformReply(reply, record); });
}

// Info type 6 into the two battery values.
uint32_t CDxifDeviceInfo::GetBatteryInfo(uint32_t* first, uint32_t* second) {
  return ExchangeDeviceInfo(link_, kInfoBattery,
                            [first, second](const DeviceInfoMessage& reply) { return ReadBatteryReply(reply, first, second); });
}

// Info type 7 into the network level.
uint32_t CDxifDeviceInfo::GetNetworkLevel(uint32_t* level) {
  return ExchangeDeviceInfo(link_, kInfoNetworkLevel,
                            [level](const DeviceInfoMessage& reply) { return ReadNetworkLevelReply(reply, level); });
}

// Info type 8 into the operator numbers and text. A text the reply handed over that did
// not reach the record (writing the record faulted) is released when this returns.
uint32_t CDxifDeviceInfo::GetOperatorInfo(DIAPI_OPERATOR_INFO* record) {
  HandedOverText pending;
  return ExchangeDeviceInfo(link_, kInfoOperator, [record, &pending](const DeviceInfoMessage& reply) {
    return ReadOperatorReply(reply, record, pending);
  });
}

// The library's incoming messages and link notices are not forwarded to clients.
uint32_t CDxifDeviceInfo::MessageArrived(DxifMessageHeader*) { return RC_OK; }

uint32_t CDxifDeviceInfo::LinkNotice() { return RC_OK; }

}  // namespace phoneapi
