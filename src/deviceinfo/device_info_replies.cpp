#include "deviceinfo/device_info_replies.h"

#include "base/client_memory.h"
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

void DeviceTextsReader::operator()(const DeviceInfoMessage& reply) {
  wchar_t** field = FieldFor(reply.infoType);
  if (field == nullptr) return;
  const uint8_t* address = nullptr;
  if (reply.infoType == kInfoAddress) {
    // A reply without an address leaves the field as it was.
    address = static_cast<const AddressPayload*>(reply.payload)->address;
    if (address == nullptr) return;
  }
  ProbeWritable(*field);
  wchar_t* text = address != nullptr ? FormatHardwareAddress(address)
                                     : CopyPayloadText(static_cast<const wchar_t*>(reply.payload));
  Store(*field, static_cast<DeviceInfoType>(reply.infoType), text);
}

void ReadPlatformReply(const DeviceInfoMessage& reply, DIAPI_PLATFORM_INFO* record) {
  if (reply.infoType != kInfoPlatform) return;
  const auto* payload = static_cast<const PlatformPayload*>(reply.payload);
  uint32_t value1 = payload->value1, value2 = payload->value2, value3 = payload->value3;
  record->value1 = value1;
  record->value2 = value2;
  record->value3 = value3;
}

void ReadBatteryReply(const DeviceInfoMessage& reply, uint32_t* first, uint32_t* second) {
  uint32_t firstValue = kNotAvailable, secondValue = kNotAvailable;
  if (reply.infoType == kInfoBattery) {
    const auto* payload = static_cast<const BatteryPayload*>(reply.payload);
    firstValue = payload->first;
    secondValue = payload->second;
  }
  *first = firstValue;
  *second = secondValue;
}

void ReadNetworkLevelReply(const DeviceInfoMessage& reply, uint32_t* level) {
  uint32_t value = kNotAvailable;
  if (reply.infoType == kInfoNetworkLevel) value = static_cast<const NetworkLevelPayload*>(reply.payload)->level;
  *level = value;
}

HandedOverText::~HandedOverText() { ReleaseString(text_); }

void ReadOperatorReply(const DeviceInfoMessage& reply, DIAPI_OPERATOR_INFO* record, HandedOverText& pending) {
  uint32_t number1 = kNotAvailable, number2 = kNotAvailable, number3 = kNotAvailable;
  BSTR text = nullptr;
  if (reply.infoType == kInfoOperator) {
    const auto* payload = static_cast<const OperatorPayload*>(reply.payload);
    number1 = payload->number1;
    number2 = payload->number2;
    number3 = payload->number3;
    text = payload->text;
    if (text) ProbeHandedOverText(text);
    pending.Hold(text);
  }
  record->number1 = number1;
  record->number2 = number2;
  record->number3 = number3;
  record->text = text;
  pending.Delivered();
}

}  // namespace phoneapi
