#include "api/call_frame.h"

#include <windows.h>

#include <utility>

#include "api/handle_set.h"
#include "api/handler_lifetime.h"
#include "api/out_of_line.h"
#include "api/pointer_check.h"

namespace phoneapi {
namespace {

// What a frame has taken so far and must give back on every way out.
struct FrameUndo {
  HandleSet* set = nullptr;  // the handler entered (rundown reference held)
  const void* handle = nullptr;
  FamilyCounters* counters = nullptr;  // CallsInProgress raised
};

// Gives back what the frame took. Each field is cleared before its step, so a fault
// inside a step is never undone twice by the __except path.
void LeaveFrame(FrameUndo& undo) {
  if (HandleSet* set = std::exchange(undo.set, nullptr)) set->ReleaseCall(undo.handle);
  if (FamilyCounters* counters = std::exchange(undo.counters, nullptr)) counters->callsInProgress.fetch_sub(1);
}

// Raises the family's CallsInProgress and records that it must be lowered.
void RaiseCallsInProgress(FrameUndo& undo, Family family) {
  FamilyCounters& counters = CountersOf(family);
  counters.callsInProgress.fetch_add(1);
  undo.counters = &counters;
}

// The inner C++ catch: a thrown code is the result, any other C++ exception the
// catch-all code. Destructors of `steps` run here, unlike on the __except path.
template <class Steps>
uint32_t CatchCodes(Steps&& steps) {
  try {
    return steps();
  } catch (uint32_t code) {
    return code;
  } catch (...) {
    return RC_UNEXPECTED_EXCEPTION;
  }
}

// The shell's steps: the body under the inner C++ catch.
uint32_t RunCatching(FrameBody body, void* context) {
  return CatchCodes([&] { return body(context); });
}

// Handle-operation steps: test the handle, enter the handler, raise the counter, run.
uint32_t EnterAndRun(FrameUndo& undo, Family family, const void* handle, HandlerBody body, void* context) {
  uint32_t result = CatchCodes([&] {
    if (!IsReadablePointer(handle)) return RC_INVALID_HANDLE;
    HandleSet& set = HandleSetOf(family);
    if (!set.AcquireCall(handle)) return RC_INVALID_HANDLE;
    undo.set = &set;
    undo.handle = handle;
    RaiseCallsInProgress(undo, family);
    return body(const_cast<void*>(handle), context);
  });
  LeaveFrame(undo);
  return result;
}

// Close steps: refuse new calls, wait for the ones inside, close, destroy. The handler
// is destroyed whatever its close operation gave, a fault too.
uint32_t CloseAndDestroy(FrameUndo& undo, Family family, const void* handle) {
  uint32_t result = CatchCodes([&] {
    if (!IsReadablePointer(handle)) return RC_INVALID_HANDLE;
    HandleSet& set = HandleSetOf(family);
    if (!set.BeginClose(handle)) return RC_INVALID_HANDLE;
    RaiseCallsInProgress(undo, family);
    set.WaitUntilIdle(handle);
    void* target = const_cast<void*>(handle);
    uint32_t closeResult = GuardedCall([&] { return CloseHandler(family, target); });
    DestroyHandler(family, target);
    return closeResult;
  });
  LeaveFrame(undo);
  return result;
}

}  // namespace

// The outer shell: processor faults and foreign exceptions become the catch-all code.
// Each __try below guards one call made through OutOfLine, so that a fault anywhere in
// the steps is inside its scope.
uint32_t RunGuarded(FrameBody body, void* context) {
  __try {
    return OutOfLine(&RunCatching)(body, context);
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    return RC_UNEXPECTED_EXCEPTION;
  }
}

// The handle-operation frame; on a fault, what the inner steps took is given back here.
uint32_t RunHandleOperation(Family family, const void* handle, HandlerBody body, void* context) {
  FrameUndo undo;
  __try {
    return OutOfLine(&EnterAndRun)(undo, family, handle, body, context);
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    LeaveFrame(undo);
    return RC_UNEXPECTED_EXCEPTION;
  }
}

// The close frame; on a fault (for example in the handler's destructor) the counter is
// lowered here.
uint32_t RunCloseOperation(Family family, const void* handle) {
  FrameUndo undo;
  __try {
    return OutOfLine(&CloseAndDestroy)(undo, family, handle);
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    LeaveFrame(undo);
    return RC_UNEXPECTED_EXCEPTION;
  }
}

}  // namespace phoneapi
