#pragma once
// What the phone recorded, when the phone is the simulated one: if the service libraries
// that PhoneAPI64.dll loaded into this process are the simulator's, its world library
// (simphone.dll) is loaded too and can be asked. These functions never load it
// themselves, so against a real phone they find nothing and show nothing. (Only the
// devices command loads it, from the registered device-management library's folder.)
#include <optional>
#include <string>

namespace phonectl {

// The simulated phone's value for key ("wallpaper", "ringtone.3", "platform"), or
// nothing when no simulator is loaded in this process or it does not know the key.
std::optional<std::string> SimulatedPhoneState(const std::wstring& serial, const char* key);

// The simulator's text for its last error (why its world file could not be loaded), or
// nothing when no simulator is loaded in this process.
std::optional<std::string> SimulatorError();

}  // namespace phonectl
