#include "api/lifecycle.h"

#include <windows.h>

#include <vector>

#include "api/family_counters.h"
#include "api/family_descriptors.h"
#include "base/com_apartment.h"
#include "base/deadline.h"
#include "base/fault_guard.h"
#include "base/pointer_check.h"
#include "notify/worker_thread.h"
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

// The first step of the close-all for one member: marked closing and closed as CloseHandle
// closes it, its worker's stop asked for and handed to the close-all's deadline. A member
// that is gone, still being opened or already being closed by its CloseHandle is left
// alone; an unreadable one leaves the set. True when the member is to be finished.
bool BeginClosingMember(HandleSet& set, const void* member, uint32_t& result) {
  if (!set.BeginClose(member)) return false;
  void* handle = const_cast<void*>(member);
  if (!IsReadablePointer(handle)) {
    set.Remove(member);
    return false;
  }
  if (set.Close(handle) == RC_NOTIFICATION_STILL_RUNNING) result = RC_NOTIFICATION_STILL_RUNNING;
  return true;
}

}  // namespace

uint32_t InitializeFamily(Family family, uint32_t version, const void* reserved) {
  if (DescriptorOf(family).versionRule == VersionRule::kUpToCurrent) {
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
  // On a worker thread the calls in progress may be waiting for the very notification
  // this thread is in (a CloseHandle or an unregistration of its handle): they are not
  // waited for, and the close-all leaves a handler that a call is still inside to be
  // destroyed by the last call out, as it does after the wait.
  if (!OnWorkerThread()) {
    // Nothing signals the counter's fall: it is looked at once a wait period.
    WaitUntil(Deadline(kTerminateWaits * kTerminateWaitMs), [&] { return counters.callsInProgress.load() == 0; },
              SleepAtMost(kTerminateWaitMs));
  }
  return CloseAllHandles(family);
}

uint32_t CloseAllHandles(Family family) {
  ComApartment com;
  // Every close asks its worker to stop first; then one wait for all of them, and the
  // waits for the calls inside, end by one deadline.
  SharedStopDeadline deadline(kWorkerStopTimeoutMs, SharedStopDeadline::Stops::kTogether);
  uint32_t result = RC_OK;
  // The members present now are the budget; handlers opened meanwhile stay open.
  GuardedCall([&] {
    HandleSet& set = DescriptorOf(family).Set();
    const std::vector<const void*> members = set.Members();
    std::vector<void*> closing;
    closing.reserve(members.size());  // no allocation once members are marked closing
    for (const void* member : members) {
      if (BeginClosingMember(set, member, result)) closing.push_back(const_cast<void*>(member));
    }
    if (deadline.WaitForStoppedWorkers() == RC_NOTIFICATION_STILL_RUNNING) result = RC_NOTIFICATION_STILL_RUNNING;
    for (void* handle : closing) set.FinishClose(handle, RC_OK, deadline.RemainingMs());
  });
  return result;
}

}  // namespace phoneapi
