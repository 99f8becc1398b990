#pragma once
// The world of the simulated phones as phonectl reaches it: the simphone.dll beside the
// device-management library that the registry names (the one PhoneAPI64.dll's service
// libraries load), for the length of a command. With a phone maker's library there is
// none, and the commands that need it say so.
//
// Typical usage:
//   SimulatorWorld world = SimulatorWorld::Registered();
//   if (!world) { ... world.why() says why there is none ... }
//   uint32_t rc = world.Call(&::sim_event_incoming_call, "sim_event_incoming_call")(serial, number, 0, &id);
#include <windows.h>

#include <optional>
#include <string>

#include "simphone.h"

namespace phonectl {

// The path the registry gives for the device-management library, or nothing.
std::optional<std::wstring> RegisteredDeviceManagementLibrary();

// The simulator's platform identifiers of the two kinds of phone the library serves.
inline constexpr char kDxifPlatform[] = "0x2000020";
inline constexpr char kZ7Platform[] = "0x1000001";
// What a platform identifier of the simulator means to the library: "DXIF phone",
// "Z7 phone", or "phone of platform 0x..." for one the library serves with no service.
std::string SimulatedPlatformName(const std::string& platform);

class SimulatorWorld {
 public:
  // simphone.dll of the registered device-management library's folder, if it is there.
  static SimulatorWorld Registered();
  explicit SimulatorWorld(const std::wstring& folder);
  SimulatorWorld(SimulatorWorld&& other) noexcept;
  ~SimulatorWorld();
  SimulatorWorld(const SimulatorWorld&) = delete;
  SimulatorWorld& operator=(const SimulatorWorld&) = delete;

  explicit operator bool() const { return module_ != nullptr && serial_ && get_ && lastError_; }
  // Why there is no simulator (empty when there is one).
  const std::string& why() const { return why_; }

  // The control function `name`, typed as declared in simphone.h; null when this
  // simulator lacks it.
  template <typename Function>
  Function Entry(const char* name) const {
    return module_ ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module_, name))) : nullptr;
  }

  // The serial number of phone `index`; the simulator's result code on failure.
  uint32_t Serial(uint32_t index, std::string& serial) const;
  // A value of sim_phone_get; nothing when the phone has none.
  std::optional<std::string> Get(const std::string& serial, const char* key) const;

 private:
  SimulatorWorld() = default;
  HMODULE module_ = nullptr;
  decltype(&::sim_phone_serial) serial_ = nullptr;
  decltype(&::sim_phone_get) get_ = nullptr;
  decltype(&::sim_last_error) lastError_ = nullptr;
  std::string why_;
};

// The control function of a simulator, typed by its declaration in simphone.h.
#define PHONECTL_SIM_ENTRY(world, name) ((world).Entry<decltype(&::name)>(#name))

}  // namespace phonectl
