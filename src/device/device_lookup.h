#pragma once
// The phone's lookup through the device-management library, the work behind
// CTDMYDeviceInfo::FindDevice. It binds the library for the length of one lookup and opens
// its device manager each time; every structure the library hands out is given back, the
// manager closed and the binding released on every way out, a processor fault included.
#include <cstdint>

#include "device/device_record.h"

namespace phoneapi {

// Fills `record` for the phone `serialNumber` and writes the chosen connection media back
// into *media. Negative result on failure (the library's own codes unchanged,
// 0x80100012 or 0x80100013 for the arguments, 0x80200001 without a connection of the
// media, 0x80100023 for a platform not accepted, 0x80100010 for a text that cannot be
// copied or a structure that cannot be read), otherwise 0 or the non-negative result of
// the property query.
uint32_t LookUpDevice(CTDMYDeviceInfo& record, const wchar_t* serialNumber, uint32_t* media);

}  // namespace phoneapi
