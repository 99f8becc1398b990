#include "api/handler_lifetime.h"

#include "api/family_handlers.h"
#include "api/handle_bases.h"
#include "base/com_apartment.h"
#include "base/fault_guard.h"
#include "base/result.h"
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

uint32_t CloseAndDestroyHandler(Family family, void* handle) {
  return VisitFamily(family, [handle](auto tag) -> uint32_t {
    constexpr Family kFamily = decltype(tag)::value;
    const uint32_t closed = GuardedCall([&] { return HandlerAt<HandlerOf<kFamily>>(handle)->Close(); });
    const uint32_t destroyed = GuardedCall([&] { Destroy<kFamily>(handle); });
    return IsFailure(destroyed) ? destroyed : closed;
  });
}

uint32_t StopNotifications(Family family, void* handle) {
  return VisitFamily(family, [handle](auto tag) -> uint32_t {
    constexpr Family kFamily = decltype(tag)::value;
    if constexpr (kFamily == Family::DeviceControl) {
      return RC_OK;
    } else {
      // On the handler's own worker (a Terminate from inside one of its notifications) the
      // worker ends after this delivery instead: the handler is destroyed later by the call
      // inside it, on that call's thread, whose close must still wait for this thread.
      void* owner = dynamic_cast<void*>(static_cast<HandleBase<kFamily>*>(handle));
      if (owner == handle && EndOwnWorkerAfterDelivery(owner)) return RC_OK;
      return GuardedCall([&] { return HandlerAt<HandlerOf<kFamily>>(handle)->StopWorker(); });
    }
  });
}

void CloseAndDestroyLeftBehind(Family family, void* handle) {
  ComApartment com;
  GuardedCall([&] { return CloseAndDestroyHandler(family, handle); });
}

}  // namespace phoneapi
