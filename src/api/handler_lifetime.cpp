#include "api/handler_lifetime.h"

#include "api/call_frame.h"
#include "api/com_apartment.h"
#include "api/handle_bases.h"
#include "callcontrol/call_control_handler.h"
#include "devicecontrol/device_control_handler.h"
#include "deviceinfo/device_info_handler.h"
#include "eventlog/event_log_handler.h"
#include "notify/deferred_destruction.h"

namespace phoneapi {
namespace {

// Deletes a handler given its most-derived address, which equals the address of its
// handle base (the first base).
template <Family F>
void DeleteOwner(void* owner) {
  delete static_cast<HandleBase<F>*>(owner);
}

template <Family F>
void Destroy(void* handle) {
  auto* base = static_cast<HandleBase<F>*>(handle);
  void* owner = dynamic_cast<void*>(base);
  // The deferral hands over the most-derived address; it can be used only when that is
  // the handle base's address, which the handler shape guarantees.
  if (owner == handle && DeferDestructionIfOwnWorker(owner, &DeleteOwner<F>)) return;
  delete base;
}

}  // namespace

// Dispatches to the family's close operation.
uint32_t CloseHandler(Family family, void* handle) {
  switch (family) {
    case Family::DeviceInfo: return HandlerAt<CDeviceInfoHandler>(handle)->Close();
    case Family::CallControl: return HandlerAt<CCallControlHandler>(handle)->Close();
    case Family::EventLog: return HandlerAt<CEventLogHandler>(handle)->Close();
    case Family::DeviceControl: return HandlerAt<CDeviceControlHandler>(handle)->Close();
  }
  return RC_UNEXPECTED_EXCEPTION;
}

// Dispatches to the family's handle base for the virtual destructor.
void DestroyHandler(Family family, void* handle) {
  switch (family) {
    case Family::DeviceInfo: return Destroy<Family::DeviceInfo>(handle);
    case Family::CallControl: return Destroy<Family::CallControl>(handle);
    case Family::EventLog: return Destroy<Family::EventLog>(handle);
    case Family::DeviceControl: return Destroy<Family::DeviceControl>(handle);
  }
}

// The close and destruction a close-all could not do while calls were inside.
void CloseAndDestroyLeftBehind(Family family, void* handle) {
  ComApartment com;
  GuardedCall([&] { return CloseHandler(family, handle); });
  GuardedCall([&] {
    DestroyHandler(family, handle);
    return RC_OK;
  });
}

}  // namespace phoneapi
