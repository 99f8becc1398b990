#pragma once
// The one description of each family of exports, which every table of the API layer
// reads: the family (and so its handle set), the handler class that serves each platform
// of the family, the rule its Initialize checks the interface version by, what a failed
// OpenHandle leaves in the client's handle variable, and the registry value under which
// self-registration records the library for it.
//
// A new family is one descriptor here (with its enumerator in handles/family.h), its
// exports file and its folder under src/.
//
// Typical usage:
//   const FamilyDescriptor& family = DescriptorOf(Family::CallControl);
//   const HandlerClass* served = family.HandlerClassFor(device.platform);   // null: not served
//   for (const FamilyDescriptor& each : AllFamilyDescriptors()) ... each.registryValueName ...
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "handles/family.h"
#include "handles/handle_base.h"
#include "handles/handle_set.h"

namespace phoneapi {

// How handlers of one class are built and opened. `build` makes one and gives its handle
// (it is a member of its family's set, not yet handed out); `open` runs its Open.
struct HandlerClass {
  void* (*build)();
  uint32_t (*open)(void* handle, const wchar_t* serialNumber, uint32_t* media);
};

// The handler class `Concrete` (derived from its family's abstract handler).
template <class Concrete>
inline constexpr HandlerClass kHandlerClassOf = {
    []() -> void* { return HandleValueOf(new Concrete()); },
    [](void* handle, const wchar_t* serialNumber, uint32_t* media) -> uint32_t {
      return HandlerAt<Concrete>(handle)->Open(serialNumber, media);
    }};

// A platform the family serves, and the handler class that serves it.
struct PlatformRow {
  uint32_t platform;
  const HandlerClass* handlerClass;  // null in the row that ends a family's rows
};

// How Initialize checks the interface version and the reserved pointer, in this order.
enum class VersionRule {
  kCurrentOnly,  // version 0: RC_INVALID_PARAMETER; reserved: RC_INVALID_POINTER; not 10: RC_VERSION_NOT_SUPPORTED
  kUpToCurrent,  // reserved: RC_INVALID_POINTER; 0 or above 10: RC_VERSION_NOT_SUPPORTED
};

// What a failed OpenHandle leaves in the client's handle variable.
enum class FailedOpen {
  kUntouched,  // written only on success
  kNull,       // null stored before anything else can fail
};

struct FamilyDescriptor {
  Family family;
  VersionRule versionRule;
  FailedOpen failedOpen;
  const wchar_t* registryValueName;
  const PlatformRow* platforms;  // ended by a row without a class

  HandleSet& Set() const { return HandleSetOf(family); }
  // The handler class for phones of `platform` (a test's row first, see
  // PlatformRowOverride); null when the family does not serve the platform.
  const HandlerClass* HandlerClassFor(uint32_t platform) const;
};

// The descriptor of `family`.
const FamilyDescriptor& DescriptorOf(Family family);

// Every family's descriptor, in the order in which self-registration writes and deletes
// their registry values (the order of the product family's installers).
using FamilyDescriptorTable = const FamilyDescriptor[kFamilyCount];
FamilyDescriptorTable& AllFamilyDescriptors();

// The seam through which a test puts a handler class of its own in a family's table: while
// the slot holds a row, phones of its platform get handlers of its class in place of the
// table's. Null in production; tests set it with an RAII owner of their own.
std::atomic<const PlatformRow*>& PlatformRowOverride(Family family);

}  // namespace phoneapi
