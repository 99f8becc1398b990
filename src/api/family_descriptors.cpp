#include "api/family_descriptors.h"

#include "callcontrol/dxif_call_control.h"
#include "callcontrol/kel_call_control_z7.h"
#include "device/platforms.h"
#include "devicecontrol/dxif_device_control.h"
#include "deviceinfo/dxif_device_info.h"
#include "eventlog/dxif_event_log.h"
#include "eventlog/kel_event_log_z7.h"

namespace phoneapi {
namespace {

// ---- The platforms of each family: one row per handler class, ended by a row without one. ----

constexpr PlatformRow kDeviceInfoPlatforms[] = {
    {kPlatformDxif, &kHandlerClassOf<CDxifDeviceInfo>},
    {0, nullptr},
};
constexpr PlatformRow kCallControlPlatforms[] = {
    {kPlatformDxif, &kHandlerClassOf<CDxifCallControl>},
    {kPlatformZ7, &kHandlerClassOf<CKelCallControlZ7>},
    {0, nullptr},
};
constexpr PlatformRow kEventLogPlatforms[] = {
    {kPlatformDxif, &kHandlerClassOf<CDxifEventLog>},
    {kPlatformZ7, &kHandlerClassOf<CKelEventLogZ7>},
    {0, nullptr},
};
constexpr PlatformRow kDeviceControlPlatforms[] = {
    {kPlatformDxif, &kHandlerClassOf<CDxifDeviceControl>},
    {0, nullptr},
};

// ---- The families, in the order of self-registration's values. ----

constexpr FamilyDescriptor kFamilies[kFamilyCount] = {
    {Family::DeviceInfo, VersionRule::kCurrentOnly, FailedOpen::kUntouched, L"DIAPI64", kDeviceInfoPlatforms},
    {Family::DeviceControl, VersionRule::kUpToCurrent, FailedOpen::kNull, L"DCAPI64", kDeviceControlPlatforms},
    {Family::EventLog, VersionRule::kCurrentOnly, FailedOpen::kUntouched, L"ELOGAPI64", kEventLogPlatforms},
    {Family::CallControl, VersionRule::kCurrentOnly, FailedOpen::kUntouched, L"CCAPI64", kCallControlPlatforms},
};

std::atomic<const PlatformRow*> g_overrides[kFamilyCount] = {};

}  // namespace

const HandlerClass* FamilyDescriptor::HandlerClassFor(uint32_t platform) const {
  if (const PlatformRow* testRow = PlatformRowOverride(family).load()) {
    if (testRow->platform == platform) return testRow->handlerClass;
  }
  for (const PlatformRow* row = platforms; row->handlerClass != nullptr; ++row) {
    if (row->platform == platform) return row->handlerClass;
  }
  return nullptr;
}

// Every family has its row, so the search always ends inside the table.
const FamilyDescriptor& DescriptorOf(Family family) {
  for (const FamilyDescriptor& descriptor : kFamilies) {
    if (descriptor.family == family) return descriptor;
  }
  return kFamilies[0];
}

FamilyDescriptorTable& AllFamilyDescriptors() { return kFamilies; }

std::atomic<const PlatformRow*>& PlatformRowOverride(Family family) { return g_overrides[IndexOf(family)]; }

}  // namespace phoneapi
