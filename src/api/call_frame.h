#pragma once
// The frame every exported function wraps around its work, one helper per frame kind,
// and the library's one error model.
//
// Error model:
// - A failure travels inside the library as a returned 32-bit result code, handed up with
//   RETURN_IF_NOT_OK / RETURN_IF_FAILED (base/result.h). The library throws nothing.
// - Exceptions still arise from the standard library (an allocation that fails, as
//   std::bad_alloc) and from code the library does not control; processor faults arise
//   from memory it does not own. The one guard (GuardedCall, base/fault_guard.h) turns
//   each of them (std::bad_alloc, another C++ exception, a foreign exception, a processor
//   fault) into RC_UNEXPECTED_EXCEPTION, the code of an unexpected failure. It runs
//   in every frame below and around what the library does not control: client
//   notification interfaces, the readers of the service libraries' replies and records,
//   the calls into those libraries (their wrappers), the worker's task. Where a step of
//   the notification machinery must let nothing out (a library's callback pushing a
//   record, the worker's walk over the interfaces of one record, a worker being stopped,
//   from a destructor too), the guard's C++ half (CatchAsResult) gives the same mapping.
//   That is the library's only catch.
// - An allocation the library makes itself uses a form that reports failure (HeapAllocZero
//   gives null, a nothrow new, a system string copy gives null) and is answered where it
//   happens with the code the operation's contract names for it: RC_NO_MEMORY
//   (0x80100015) only for the records a message becomes, where the contract names that
//   code (a DXIF call notification record, answered to the DXIF library; a DXIF log
//   item); a null field or a skipped item where the contract says so; 0x80100010
//   everywhere else (the blocks of a call creation and a status entry, a device lookup's
//   texts, a device-control path copy, a handler that cannot be built). An allocation
//   failure that reaches a guard as std::bad_alloc (a container's storage: the interface
//   set's entry of a registration, the stored items of a read) is 0x80100010 as well.
// Nothing crosses the library's boundary.
//
// Typical usage (an export reads as its argument checks plus one forwarding call):
//   return HandleOperation<CCallControlHandler>(handle, [&](CCallControlHandler& h) {
//     if (reserved != 0) return RC_INVALID_PARAMETER;
//     if (!IsReadablePointer(status)) return RC_INVALID_POINTER;
//     return h.AnswerCall(callId, status);
//   });
//
// Frame kinds:
// - GuardedCall (base/fault_guard.h): the outer shell alone (Initialize, Terminate,
//   GetAPIVersion, OpenHandle, the Free functions).
// - HandleOperation: the handle is tested (readable, then a member of the family's set),
//   the handler is entered (its set counts the call, so it cannot be destroyed under
//   it) and the family's CallsInProgress is raised; the body then checks the remaining
//   arguments and calls the handler. Every way out, a processor fault included, leaves
//   the handler and lowers CallsInProgress exactly once.
// - CloseOperation: CloseHandle (see handles/handle_set.h for the steps of a close).
//
// Both are built like GuardedCall, and because the __except path runs no destructors,
// the state to undo is kept in a plain record that the outer function can see.
#include <cstdint>

#include "base/callback_thunk.h"
#include "base/fault_guard.h"
#include "handles/family.h"
#include "handles/handle_base.h"
#include "phoneapi.h"

namespace phoneapi {

using HandlerBody = uint32_t (*)(void* context, void* handle);

uint32_t RunHandleOperation(Family family, const void* handle, HandlerBody body, void* context);
uint32_t RunCloseOperation(Family family, const void* handle);

// The handle-operation frame around `body(handler)`.
template <class Handler, class Body>
uint32_t HandleOperation(const void* handle, Body&& body) {
  auto onHandler = [&body](void* entered) -> uint32_t { return body(*HandlerAt<Handler>(entered)); };
  return RunHandleOperation(Handler::kFamily, handle, &ResultThunk<decltype(onHandler), void*>, ContextOf(onHandler));
}

// The close frame of the family's CloseHandle.
inline uint32_t CloseOperation(Family family, const void* handle) { return RunCloseOperation(family, handle); }

}  // namespace phoneapi
