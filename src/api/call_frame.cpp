#include "api/call_frame.h"

#include <windows.h>

#include <utility>

#include "api/family_counters.h"
#include "base/fault_guard.h"
#include "base/fault_undo.h"
#include "base/out_of_line.h"
#include "base/pointer_check.h"
#include "handles/handle_set.h"

namespace phoneapi {
namespace {

// What a frame has taken so far and must give back on every way out.
struct FrameUndo {
  HandleSet* set = nullptr;  // the handler entered (rundown reference held)
  HandleSet::EnteredCall entered;
  FamilyCounters* counters = nullptr;  // CallsInProgress raised
};

// Gives back what the frame took. Each field is cleared before its step, so a fault
// inside a step is never undone twice by the __except path.
void LeaveFrame(FrameUndo& undo) {
  if (HandleSet* set = std::exchange(undo.set, nullptr)) set->ReleaseCall(undo.entered);
  if (FamilyCounters* counters = std::exchange(undo.counters, nullptr)) counters->callsInProgress.fetch_sub(1);
}

// Raises the family's CallsInProgress and records that it must be lowered.
void RaiseCallsInProgress(FrameUndo& undo, Family family) {
  FamilyCounters& counters = CountersOf(family);
  counters.callsInProgress.fetch_add(1);
  undo.counters = &counters;
}

// Handle-operation steps: test the handle, enter the handler, raise the counter, run.
uint32_t EnterAndRun(FrameUndo& undo, Family family, const void* handle, HandlerBody body, void* context) {
  uint32_t result = CatchAsResult([&] {
    if (!IsReadablePointer(handle)) return RC_INVALID_HANDLE;
    HandleSet& set = HandleSetOf(family);
    const HandleSet::EnteredCall entered = set.AcquireCall(handle);
    if (entered.state == nullptr) return RC_INVALID_HANDLE;
    undo.entered = entered;
    undo.set = &set;
    RaiseCallsInProgress(undo, family);
    return body(context, const_cast<void*>(handle));
  });
  LeaveFrame(undo);
  return result;
}

// Close steps: refuse new calls, close at once, then destroy once the calls inside have
// left (see HandleSet::CloseAndDestroy). The handler is destroyed whatever its close
// operation gave, a fault too.
uint32_t CloseAndDestroy(FrameUndo& undo, Family family, const void* handle) {
  uint32_t result = CatchAsResult([&] {
    if (!IsReadablePointer(handle)) return RC_INVALID_HANDLE;
    HandleSet& set = HandleSetOf(family);
    if (!set.BeginClose(handle)) return RC_INVALID_HANDLE;
    RaiseCallsInProgress(undo, family);
    return set.CloseAndDestroy(const_cast<void*>(handle));
  });
  LeaveFrame(undo);
  return result;
}

}  // namespace

// The handle-operation frame; on a fault, what the inner steps took is given back here.
uint32_t RunHandleOperation(Family family, const void* handle, HandlerBody body, void* context) {
  FrameUndo undo;
  FaultUndo* const mark = FaultUndo::Innermost();
  __try {
    return OutOfLine(&EnterAndRun)(undo, family, handle, body, context);
  } __except (FaultUndo::UndoAboveAndHandle(mark)) {
    LeaveFrame(undo);
    return RC_UNEXPECTED_EXCEPTION;
  }
}

// The close frame; on a fault (for example in the handler's destructor) the counter is
// lowered here.
uint32_t RunCloseOperation(Family family, const void* handle) {
  FrameUndo undo;
  FaultUndo* const mark = FaultUndo::Innermost();
  __try {
    return OutOfLine(&CloseAndDestroy)(undo, family, handle);
  } __except (FaultUndo::UndoAboveAndHandle(mark)) {
    LeaveFrame(undo);
    return RC_UNEXPECTED_EXCEPTION;
  }
}

}  // namespace phoneapi
