#include "api/handler_lifetime.h"

#include "api/family_handlers.h"
#include "api/handle_bases.h"
#include "api/handle_set.h"
#include "base/com_apartment.h"
#include "base/fault_guard.h"
#include "base/result.h"
#include "notify/stop_deadline.h"
#include "notify/worker_run.h"
#include "notify/worker_time_outs.h"

namespace phoneapi {
namespace {

// Through the virtual destructor of the handle base, which is the handler's first base.
// A handler kept for its service library only leaves the set: its memory stays.
uint32_t DestroyHandler(Family family, void* handle) {
  return VisitFamily(family, [handle](auto tag) -> uint32_t {
    auto* base = static_cast<HandleBase<decltype(tag)::value>*>(handle);
    if (base->KeptForServiceLibrary()) {
      HandleSetOf(decltype(tag)::value).Remove(handle);
      return RC_OK;
    }
    return GuardedCall([&] { delete base; });
  });
}

}  // namespace

uint32_t CloseHandler(Family family, void* handle) {
  return VisitFamily(family, [handle](auto tag) -> uint32_t {
    return GuardedCall([&] { return HandlerAt<HandlerOf<decltype(tag)::value>>(handle)->Close(); });
  });
}

uint32_t FinishClose(Family family, HandleSet& set, void* handle, uint32_t closed, uint32_t waitMs) {
  if (CurrentWorkerRun() == nullptr) set.WaitUntilIdle(handle, waitMs);
  if (!set.DestroyNowOrWhenIdle(handle)) return closed;
  const uint32_t destroyed = DestroyHandler(family, handle);
  return IsFailure(destroyed) ? destroyed : closed;
}

uint32_t CloseAndDestroyHandler(Family family, HandleSet& set, void* handle) {
  // The worker's stop and the wait for the calls inside share one stop time-out.
  SharedStopDeadline deadline(kWorkerStopTimeoutMs);
  const uint32_t closed = CloseHandler(family, handle);
  return FinishClose(family, set, handle, closed, deadline.RemainingMs());
}

void DestroyLeftBehind(Family family, void* handle) {
  ComApartment com;
  DestroyHandler(family, handle);
}

}  // namespace phoneapi
