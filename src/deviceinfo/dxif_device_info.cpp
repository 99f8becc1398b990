#include "deviceinfo/dxif_device_info.h"

#include "binding/service_binding.h"
#include "deviceinfo/device_info_exchange.h"
#include "deviceinfo/device_info_replies.h"

namespace phoneapi {

// Joins the handle set (base) and holds the DXIF library for the handler's life.
CDxifDeviceInfo::CDxifDeviceInfo() { DxifBinding().AcquireBinding(kMessageLibraryVersion, 0); }

// Releases the DXIF library before the bases stop the worker and leave the handle set.
CDxifDeviceInfo::~CDxifDeviceInfo() { DxifBinding().ReleaseBinding(0); }

// Opens the link, starts the worker, and registers this handler's callback interface.
uint32_t CDxifDeviceInfo::Open(const wchar_t* serialNumber, uint32_t* media) {
  if (uint32_t opened = link_.Open(serialNumber, media); opened != RC_OK) return opened;
  StartWorker();
  return link_.RegisterNotification(this);
}

// Unregisters, closes the link (kept when the close fails) and stops the worker.
uint32_t CDxifDeviceInfo::Close() {
  if (!link_.IsOpen()) return RC_OK;
  link_.UnregisterNotification(this);
  uint32_t closed = link_.Close();
  StopWorker();
  return closed;
}

// Info types 1 to 4, in this order. Only the last exchange's result is reported, and a
// failed exchange leaves its field as the client set it.
uint32_t CDxifDeviceInfo::GetDeviceInfo(DIAPI_DEVICE_INFO* record) {
  DeviceTextsReader read(record);
  uint32_t result = RC_OK;
  for (DeviceInfoType type : {kInfoText1, kInfoAddress, kInfoText3, kInfoText4}) {
    result = ExchangeDeviceInfo(link_, type, read);
  }
  return result;
}

// Info type 5 into the three platform values.
uint32_t CDxifDeviceInfo::GetPlatformInfo(DIAPI_PLATFORM_INFO* record) {
  return ExchangeDeviceInfo(link_, kInfoPlatform,
                            [record](const DeviceInfoMessage& reply) { ReadPlatformReply(reply, record); });
}

// Info type 6 into the two battery values.
uint32_t CDxifDeviceInfo::GetBatteryInfo(uint32_t* first, uint32_t* second) {
  return ExchangeDeviceInfo(link_, kInfoBattery,
                            [first, second](const DeviceInfoMessage& reply) { ReadBatteryReply(reply, first, second); });
}

// Info type 7 into the network level.
uint32_t CDxifDeviceInfo::GetNetworkLevel(uint32_t* level) {
  return ExchangeDeviceInfo(link_, kInfoNetworkLevel,
                            [level](const DeviceInfoMessage& reply) { ReadNetworkLevelReply(reply, level); });
}

// Info type 8 into the operator numbers and text. A text the reply handed over that did
// not reach the record (writing the record faulted) is released when this returns.
uint32_t CDxifDeviceInfo::GetOperatorInfo(DIAPI_OPERATOR_INFO* record) {
  HandedOverText pending;
  return ExchangeDeviceInfo(link_, kInfoOperator, [record, &pending](const DeviceInfoMessage& reply) {
    ReadOperatorReply(reply, record, pending);
  });
}

// The library's incoming messages and link notices are not forwarded to clients.
uint32_t CDxifDeviceInfo::MessageArrived(DxifMessageHeader*) { return RC_OK; }

uint32_t CDxifDeviceInfo::LinkNotice() { return RC_OK; }

}  // namespace phoneapi
