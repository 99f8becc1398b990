#include "deviceinfo/device_info_replies.h"

#include "base/client_memory.h"
#include "base/foreign_memory.h"
#include "base/result.h"
#include "deviceinfo/device_info_exchange.h"

namespace phoneapi {
namespace {

constexpr uint32_t kNotAvailable = PHONEAPI_VALUE_NOT_AVAILABLE;

// Touches the length prefix and every character of a system string the reply hands over,
// so that a text in unreadable memory or without terminator faults here, under the
// reader's guard, rather than in the client that reads or releases it later.
void ProbeHandedOverText(const wchar_t* text) {
  (void)*(reinterpret_cast<const volatile uint32_t*>(text) - 1);
  for (const volatile wchar_t* cursor = text; *cursor != 0; ++cursor) {
  }
}

// Writes a field of the client's record with the value it already holds: a record that
// cannot be written faults here, before the text meant for it is allocated, so the fault
// never leaves a copy that nobody owns.
void ProbeWritable(wchar_t*& field) {
  wchar_t* volatile& slot = field;
  slot = slot;
}

}  // namespace

wchar_t** DeviceTextsReader::FieldFor(uint16_t type) const {
  switch (type) {
    case kInfoText1:
      return &record_->text1;
    case kInfoText3:
      return &record_->text3;
    case kInfoText4:
      return &record_->text4;
    case kInfoAddress:
      return &record_->hardwareAddress;
    default:
      return nullptr;
  }
}

void DeviceTextsReader::Store(wchar_t*& field, DeviceInfoType type, wchar_t* text) {
  if (filled_[type]) ReleaseString(field);
  field = text;
  filled_[type] = true;
}

uint32_t DeviceTextsReader::operator()(const DeviceInfoMessage& reply) {
  wchar_t** field = FieldFor(reply.infoType);
  if (field == nullptr) return RC_OK;
  HardwareAddress address = {};
  if (reply.infoType == kInfoAddress) {
    AddressPayload payload = {};
    if (!ReadForeign(payload, reply.payload)) return RC_UNEXPECTED_EXCEPTION;
    // A reply without an address leaves the field as it was.
    if (payload.address == nullptr) return RC_OK;
    if (!ReadForeign(address, payload.address)) return RC_UNEXPECTED_EXCEPTION;
  }
  ProbeWritable(*field);
  wchar_t* text = nullptr;
  if (reply.infoType == kInfoAddress) {
    text = FormatHardwareAddress(address);
  } else {
    RETURN_IF_NOT_OK(CopyPayloadText(static_cast<const wchar_t*>(reply.payload), text));
  }
  Store(*field, static_cast<DeviceInfoType>(reply.infoType), text);
  return RC_OK;
}

uint32_t ReadPlatformReply(const DeviceInfoMessage& reply, DIAPI_PLATFORM_INFO* record) {
  if (reply.infoType != kInfoPlatform) return RC_OK;
  PlatformPayload payload = {};
  if (!ReadForeign(payload, reply.payload)) return RC_UNEXPECTED_EXCEPTION;
  record->value1 = payload.value1;
  record->value2 = payload.value2;
  record->value3 = payload.value3;
  return RC_OK;
}

uint32_t ReadBatteryReply(const DeviceInfoMessage& reply, uint32_t* first, uint32_t* second) {
  uint32_t firstValue = kNotAvailable, secondValue = kNotAvailable;
  if (reply.infoType == kInfoBattery) {
    BatteryPayload payload = {};
    if (!ReadForeign(payload, reply.payload)) return RC_UNEXPECTED_EXCEPTION;
    firstValue = payload.first;
    secondValue = payload.second;
  }
  *first = firstValue;
  *second = secondValue;
  return RC_OK;
}

uint32_t ReadNetworkLevelReply(const DeviceInfoMessage& reply, uint32_t* level) {
  uint32_t value = kNotAvailable;
  if (reply.infoType == kInfoNetworkLevel) {
    NetworkLevelPayload payload = {};
    if (!ReadForeign(payload, reply.payload)) return RC_UNEXPECTED_EXCEPTION;
    value = payload.level;
  }
  *level = value;
  return RC_OK;
}

HandedOverText::~HandedOverText() { ReleaseString(text_); }

uint32_t ReadOperatorReply(const DeviceInfoMessage& reply, DIAPI_OPERATOR_INFO* record, HandedOverText& pending) {
  uint32_t number1 = kNotAvailable, number2 = kNotAvailable, number3 = kNotAvailable;
  BSTR text = nullptr;
  if (reply.infoType == kInfoOperator) {
    OperatorPayload payload = {};
    if (!ReadForeign(payload, reply.payload)) return RC_UNEXPECTED_EXCEPTION;
    number1 = payload.number1;
    number2 = payload.number2;
    number3 = payload.number3;
    text = payload.text;
    if (text) ProbeHandedOverText(text);
    pending.Hold(text);
  }
  record->number1 = number1;
  record->number2 = number2;
  record->number3 = number3;
  record->text = text;
  pending.Delivered();
  return RC_OK;
}

}  // namespace phoneapi
