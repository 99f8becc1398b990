#pragma once
// Each family's abstract handler class, and the one place where code that holds a Family
// value at run time turns it into that class at compile time.
//
// Typical usage:
//   return VisitFamily(family, [&](auto tag) {
//     using Handler = HandlerOf<decltype(tag)::value>;
//     return HandlerAt<Handler>(handle)->Close();
//   });
#include <cstdint>
#include <type_traits>

#include "api/family.h"
#include "callcontrol/call_control_handler.h"
#include "devicecontrol/device_control_handler.h"
#include "deviceinfo/device_info_handler.h"
#include "eventlog/event_log_handler.h"
#include "phoneapi.h"

namespace phoneapi {

template <Family F>
struct FamilyHandler;
template <>
struct FamilyHandler<Family::DeviceInfo> {
  using type = CDeviceInfoHandler;
};
template <>
struct FamilyHandler<Family::CallControl> {
  using type = CCallControlHandler;
};
template <>
struct FamilyHandler<Family::EventLog> {
  using type = CEventLogHandler;
};
template <>
struct FamilyHandler<Family::DeviceControl> {
  using type = CDeviceControlHandler;
};

template <Family F>
using HandlerOf = typename FamilyHandler<F>::type;

template <Family F>
using FamilyTag = std::integral_constant<Family, F>;

// Calls visit(FamilyTag<F>{}) for the family `family` and gives its result code. A value
// outside the enumeration cannot come from the exports; it gives the catch-all code.
template <class Visit>
uint32_t VisitFamily(Family family, Visit&& visit) {
  switch (family) {
    case Family::DeviceInfo: return visit(FamilyTag<Family::DeviceInfo>{});
    case Family::CallControl: return visit(FamilyTag<Family::CallControl>{});
    case Family::EventLog: return visit(FamilyTag<Family::EventLog>{});
    case Family::DeviceControl: return visit(FamilyTag<Family::DeviceControl>{});
  }
  return RC_UNEXPECTED_EXCEPTION;
}

}  // namespace phoneapi
