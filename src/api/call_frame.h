#pragma once
// The frame every exported function wraps around its work, one helper per frame kind.
// Inside the library a failure is thrown as the 32-bit result code itself; the frame
// returns a thrown code and turns anything else (another exception, a processor fault,
// a foreign exception raised by client code) into RC_UNEXPECTED_EXCEPTION. Nothing
// crosses the library's boundary.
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
// - CloseOperation: CloseHandle (see handler_lifetime.h).
//
// Both are built like GuardedCall, and because the __except path runs no destructors,
// the state to undo is kept in a plain record that the outer function can see.
#include <cstdint>
#include <type_traits>

#include "api/family.h"
#include "api/handle_bases.h"
#include "base/fault_guard.h"
#include "phoneapi.h"

namespace phoneapi {

using HandlerBody = uint32_t (*)(void* handle, void* context);

uint32_t RunHandleOperation(Family family, const void* handle, HandlerBody body, void* context);
uint32_t RunCloseOperation(Family family, const void* handle);

// The handle-operation frame around `body(handler)`.
template <class Handler, class Body>
uint32_t HandleOperation(const void* handle, Body&& body) {
  using B = std::remove_reference_t<Body>;
  return RunHandleOperation(
      Handler::kFamily, handle,
      [](void* h, void* context) -> uint32_t { return (*static_cast<B*>(context))(*HandlerAt<Handler>(h)); },
      const_cast<void*>(static_cast<const void*>(&body)));
}

// The close frame of the family's CloseHandle.
inline uint32_t CloseOperation(Family family, const void* handle) { return RunCloseOperation(family, handle); }

}  // namespace phoneapi
