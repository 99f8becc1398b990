#pragma once
// The device record: what the device lookup learned about one phone. It lives for one
// OpenHandle call, on that call's stack: built empty, filled once by FindDevice, read by
// handle opening for the platform alone (which chooses the handler class), destroyed on
// every way out. No handler sees it: each handler opens its own link by serial number.
// The other fields are filled because the lookup reads the whole structure and the
// properties in one go; they are there for diagnostics and tests.
//
// Typical usage (handle opening):
//   CDeviceHandlerBase device;
//   RETURN_IF_FAILED(device.FindDevice(serialNumber, media));   // writes the chosen media
//   ... the handler class for device.platform ...
#include <cstdint>

#include "base/owned_string.h"

namespace phoneapi {

class CTDMYDeviceInfo {
 public:
  CTDMYDeviceInfo() = default;
  CTDMYDeviceInfo(const CTDMYDeviceInfo&) = delete;
  CTDMYDeviceInfo& operator=(const CTDMYDeviceInfo&) = delete;

  // Finds the phone through the device-management library and fills this record; writes
  // the chosen connection media back into *media (LookUpDevice, device_lookup.h, which
  // says what it returns).
  uint32_t FindDevice(const wchar_t* serialNumber, uint32_t* media);

  // From the device structure.
  OwnedString deviceText1;
  OwnedString deviceText2;
  OwnedString deviceText3;
  OwnedString deviceText4;
  // From the selected connection entry.
  uint32_t connectionValue1 = 0;
  uint32_t connectionMedia = 0;
  OwnedString connectionText1;
  OwnedString connectionText2;
  uint32_t connectionValue2 = 0;
  // From the general information; 0 until a lookup succeeded, so a failed lookup is
  // never mistaken for a supported phone.
  uint32_t platform = 0;
  OwnedString informationText1;
  OwnedString informationText2;
  OwnedString informationText3;
  uint32_t informationValue1 = 0;
  uint32_t informationValue2 = 0;
  // Properties of Z7 phones.
  OwnedString generation;
  OwnedString cellularSystem;
  OwnedString messageServer;
  OwnedString calendarServer;
  OwnedString largestMultimediaMessage;
  OwnedString systemDriveFolder;
  OwnedString applicationsFolder;
  OwnedString gamesFolder;
  OwnedString messagesFolder;
  OwnedString bookmarksFolder;
  // Properties of the other phones.
  bool phonebookSync10 = true;
  bool phonebookSync08 = true;
  bool phonebookSync04 = true;
  bool bookmarksSupported = false;
};

// The record as OpenHandle builds it: polymorphic, with a virtual destructor only.
class CDeviceHandlerBase : public CTDMYDeviceInfo {
 public:
  CDeviceHandlerBase() = default;
  virtual ~CDeviceHandlerBase() = default;
};

}  // namespace phoneapi
