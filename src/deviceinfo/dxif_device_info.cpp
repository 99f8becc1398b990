#include "deviceinfo/dxif_device_info.h"

#include "api/client_memory.h"
#include "binding/service_binding.h"
#include "deviceinfo/device_info_exchange.h"

namespace phoneapi {
namespace {

// The marker of a value the phone did not supply.
constexpr uint32_t kNotAvailable = 0xFFFFFFFFu;

}  // namespace

// Joins the handle set (base) and holds the DXIF library for the handler's life.
CDxifDeviceInfo::CDxifDeviceInfo() { DxifBinding().AcquireBinding(10, 0); }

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

// Info types 1 to 4; each reply fills the field of the type that came back. Only the
// last exchange's result is reported, and a failed exchange leaves its field as it was.
uint32_t CDxifDeviceInfo::GetDeviceInfo(DIAPI_DEVICE_INFO* record) {
  // A phone that answers two requests with the same type would otherwise leave the first
  // copy unreachable: a field this call already filled is released before it is refilled.
  bool filled[kInfoText4 + 1] = {};
  auto store = [&filled](wchar_t*& field, DeviceInfoType type, BSTR text) {
    if (filled[type]) ReleaseString(field);
    field = text;
    filled[type] = true;
  };
  uint32_t result = RC_OK;
  for (DeviceInfoType type : {kInfoText1, kInfoAddress, kInfoText3, kInfoText4}) {
    result = ExchangeDeviceInfo(link_, type, [record, &store](const DeviceInfoMessage& reply) {
      switch (reply.infoType) {
        case kInfoText1:
          store(record->text1, kInfoText1, CopyPayloadText(static_cast<const wchar_t*>(reply.payload)));
          break;
        case kInfoText3:
          store(record->text3, kInfoText3, CopyPayloadText(static_cast<const wchar_t*>(reply.payload)));
          break;
        case kInfoText4:
          store(record->text4, kInfoText4, CopyPayloadText(static_cast<const wchar_t*>(reply.payload)));
          break;
        case kInfoAddress:
          if (const uint8_t* address = static_cast<const AddressPayload*>(reply.payload)->address) {
            store(record->hardwareAddress, kInfoAddress, FormatHardwareAddress(address));
          }
          break;
        default:
          break;
      }
    });
  }
  return result;
}

// Info type 5; a reply of another type leaves the record as it was.
uint32_t CDxifDeviceInfo::GetPlatformInfo(DIAPI_PLATFORM_INFO* record) {
  return ExchangeDeviceInfo(link_, kInfoPlatform, [record](const DeviceInfoMessage& reply) {
    if (reply.infoType != kInfoPlatform) return;
    const auto* payload = static_cast<const PlatformPayload*>(reply.payload);
    uint32_t value1 = payload->value1, value2 = payload->value2, value3 = payload->value3;
    record->value1 = value1;
    record->value2 = value2;
    record->value3 = value3;
  });
}

// Info type 6; a reply of another type marks both values not available.
uint32_t CDxifDeviceInfo::GetBatteryInfo(uint32_t* first, uint32_t* second) {
  return ExchangeDeviceInfo(link_, kInfoBattery, [first, second](const DeviceInfoMessage& reply) {
    uint32_t firstValue = kNotAvailable, secondValue = kNotAvailable;
    if (reply.infoType == kInfoBattery) {
      const auto* payload = static_cast<const BatteryPayload*>(reply.payload);
      firstValue = payload->first;
      secondValue = payload->second;
    }
    *first = firstValue;
    *second = secondValue;
  });
}

// Info type 7; a reply of another type marks the level not available.
uint32_t CDxifDeviceInfo::GetNetworkLevel(uint32_t* level) {
  return ExchangeDeviceInfo(link_, kInfoNetworkLevel, [level](const DeviceInfoMessage& reply) {
    *level = reply.infoType == kInfoNetworkLevel ? static_cast<const NetworkLevelPayload*>(reply.payload)->level
                                                 : kNotAvailable;
  });
}

// Info type 8; the operator text is taken over as the very string the reply carries.
uint32_t CDxifDeviceInfo::GetOperatorInfo(DIAPI_OPERATOR_INFO* record) {
  return ExchangeDeviceInfo(link_, kInfoOperator, [record](const DeviceInfoMessage& reply) {
    uint32_t number1 = kNotAvailable, number2 = kNotAvailable, number3 = kNotAvailable;
    BSTR text = nullptr;
    if (reply.infoType == kInfoOperator) {
      const auto* payload = static_cast<const OperatorPayload*>(reply.payload);
      number1 = payload->number1;
      number2 = payload->number2;
      number3 = payload->number3;
      text = payload->text;
    }
    record->number1 = number1;
    record->number2 = number2;
    record->number3 = number3;
    record->text = text;
  });
}

uint32_t CDxifDeviceInfo::MessageArrived(DxifMessageHeader*) { return RC_OK; }

uint32_t CDxifDeviceInfo::LinkNotice() { return RC_OK; }

}  // namespace phoneapi
