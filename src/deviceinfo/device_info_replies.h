#pragma once
// How the replies of MSG_DEVICE_INFO become the client's outputs, one reader per read
// operation. Each runs as the reader of one exchange (see device_info_exchange.h), so
// under its fault guard: it copies the fields its type has from the payload first (a
// payload shorter than them gives 0x80100010) and only then allocates or writes, so that
// a malformed payload leaves the outputs untouched. The reply's own info type decides
// what is read and written; each returns 0 or 0x80100010.
#include <cstdint>

#include "deviceinfo/device_info_message.h"
#include "phoneapi.h"

namespace phoneapi {

// Types 1 to 4 into the device record. One object serves the four exchanges of one read:
// a field it filled and that a later reply of the same type fills again is released
// first, so a phone answering two requests with one type does not leak the first text.
// The destination field is written before its text is allocated, so a record the client
// passed unwritable faults with nothing allocated.
class DeviceTextsReader {
 public:
  explicit DeviceTextsReader(DIAPI_DEVICE_INFO* record) : record_(record) {}
  uint32_t operator()(const DeviceInfoMessage& reply);

 private:
  // The record's field for a text type; null for the types this reader ignores.
  wchar_t** FieldFor(uint16_t type) const;
  void Store(wchar_t*& field, DeviceInfoType type, wchar_t* text);

  DIAPI_DEVICE_INFO* record_;
  bool filled_[kInfoText4 + 1] = {};
};

// Type 5; a reply of another type leaves the record as it was.
uint32_t ReadPlatformReply(const DeviceInfoMessage& reply, DIAPI_PLATFORM_INFO* record);
// Type 6; another type marks both values not available.
uint32_t ReadBatteryReply(const DeviceInfoMessage& reply, uint32_t* first, uint32_t* second);
// Type 7; another type marks the level not available.
uint32_t ReadNetworkLevelReply(const DeviceInfoMessage& reply, uint32_t* level);
// Type 8, the text taken over as the very string the reply carries, once it has been
// read to its terminator (a text that cannot be read faults instead of reaching the
// client); another type marks the numbers not available and leaves no text.

// The operator text that a reply hands over, from the moment it is known to be a sound
// text until the client's record holds it. The DXIF library releases the payload but not
// the text, so when writing the record faults in between, this holder releases the text
// on the way out instead of leaving it without owner.
class HandedOverText {
 public:
  HandedOverText() = default;
  ~HandedOverText();
  HandedOverText(const HandedOverText&) = delete;
  HandedOverText& operator=(const HandedOverText&) = delete;

  // For the reader (under its fault guard): plain stores, no allocation.
  void Hold(BSTR text) { *static_cast<BSTR volatile*>(&text_) = text; }
  void Delivered() { *static_cast<BSTR volatile*>(&text_) = nullptr; }

 private:
  BSTR text_ = nullptr;
};

// `pending` holds the handed-over text until the record has it.
uint32_t ReadOperatorReply(const DeviceInfoMessage& reply, DIAPI_OPERATOR_INFO* record, HandedOverText& pending);

}  // namespace phoneapi
