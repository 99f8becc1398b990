#include "api/lifecycle.h"

#include <windows.h>

#include "api/handle_set.h"
#include "api/handler_lifetime.h"
#include "base/com_apartment.h"
#include "base/fault_guard.h"
#include "base/pointer_check.h"
#include "notify/stop_deadline.h"
#include "notify/worker_time_outs.h"
#include "phoneapi.h"

namespace phoneapi {
namespace {

constexpr uint32_t kInterfaceVersion = PHONEAPI_INTERFACE_VERSION;
constexpr int kTerminateWaits = 30;
constexpr DWORD kTerminateWaitMs = 1000;

// Lowers InitCount by one unless it is already zero; gives the count afterwards.
uint32_t CountOut(std::atomic<uint32_t>& count) {
  uint32_t current = count.load();
  while (current > 0 && !count.compare_exchange_weak(current, current - 1)) {
  }
  return current > 0 ? current - 1 : 0;
}

// One member of the close-all, closed as CloseHandle closes it. A member that is gone,
// still being opened or already being closed by its CloseHandle is left alone.
void CloseMember(Family family, HandleSet& set, const void* member) {
  if (!set.BeginClose(member)) return;
  void* handle = const_cast<void*>(member);
  if (!IsReadablePointer(handle)) {
    set.Remove(member);
    return;
  }
  GuardedCall([&] { return CloseAndDestroyHandler(family, set, handle); });
}

}  // namespace

uint32_t InitializeFamily(Family family, uint32_t version, const void* reserved) {
  if (family == Family::DeviceControl) {
    if (reserved != nullptr) return RC_INVALID_POINTER;
    if (version == 0 || version > kInterfaceVersion) return RC_VERSION_NOT_SUPPORTED;
  } else {
    if (version == 0) return RC_INVALID_PARAMETER;
    if (reserved != nullptr) return RC_INVALID_POINTER;
    if (version != kInterfaceVersion) return RC_VERSION_NOT_SUPPORTED;
  }
  CountersOf(family).initCount.fetch_add(1);
  return RC_OK;
}

uint32_t TerminateFamily(Family family, const void* reserved) {
  if (reserved != nullptr) return RC_INVALID_POINTER;
  FamilyCounters& counters = CountersOf(family);
  if (CountOut(counters.initCount) > 0) return RC_OK;
  for (int wait = 0; wait < kTerminateWaits && counters.callsInProgress.load() != 0; ++wait) {
    ::Sleep(kTerminateWaitMs);
  }
  CloseAllHandles(family);
  return RC_OK;
}

void CloseAllHandles(Family family) {
  ComApartment com;
  // The waits of all the closes (for workers, for calls inside) end by one deadline.
  SharedStopDeadline deadline(kWorkerStopTimeoutMs);
  // The members present now are the budget; handlers opened meanwhile stay open.
  GuardedCall([&] {
    HandleSet& set = HandleSetOf(family);
    for (const void* member : set.Members()) CloseMember(family, set, member);
  });
}

}  // namespace phoneapi
