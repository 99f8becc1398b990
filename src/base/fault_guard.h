#pragma once
// The one guard around work whose failures must not travel further: every exported call
// (inside its frame), a handler's Open and Close, the device lookup, the readers of
// replies, and every call into code the library does not control (client notification
// interfaces, a destruction handed over by the close path, a worker's task).
//
// Typical usage:
//   uint32_t rc = GuardedCall([&] { return handler->Open(serial, media); });
//   GuardedCall([&] { sink->OnLinkNotify(); });      // a void body gives RC_OK
//
// The result is the body's result (RC_OK for a body without one), or
// RC_UNEXPECTED_EXCEPTION (0x80100010) for any C++ exception (a std::bad_alloc among
// them: memory that runs out where no contract names a code of its own), a foreign
// exception (such as 0xE06D7363 from another compiler's run time) or a processor fault. The library itself throws nothing: its failures are
// returned codes (api/call_frame.h); what a guard catches comes from the standard library
// (an allocation), from code the library does not control, or from a fault. On a fault
// or a foreign exception, destructors of the frames inside the guard do not run: keep
// the guarded body free of state that must be restored, keep that state in a plain
// record the caller can see (as the exported-call frame does), or hold it in a FaultUndo
// (base/fault_undo.h), whose release the guard makes while those frames still exist.
//
// Processor faults are caught with __try/__except in a thin outer function; C++
// exceptions with try/catch in an inner one (CatchAsResult), where destructors do run.
// The outer function reaches the inner one through OutOfLine, so that no step is inlined
// where its faults would escape the __try scope.
#include <cstdint>

#include "base/callback_thunk.h"
#include "phoneapi.h"

namespace phoneapi {

using GuardedBody = uint32_t (*)(void* context);

// Runs body(context) under both guards; see above for the result.
uint32_t RunGuarded(GuardedBody body, void* context);

// The inner C++ catch alone, the one mapping of an exception to a result code: any C++
// exception, std::bad_alloc included, gives RC_UNEXPECTED_EXCEPTION. (RC_NO_MEMORY is
// not an exception's code: it is returned where a record the contract names cannot be
// allocated.) For the frames and guards, and around steps that hold owners (whose
// destructors must run) and cannot fault.
template <class Steps>
uint32_t CatchAsResult(Steps&& steps) {
  try {
    return steps();
  } catch (...) {
    return RC_UNEXPECTED_EXCEPTION;
  }
}

// `body()` under both guards; the callable is passed by reference and not copied.
template <class Body>
uint32_t GuardedCall(Body&& body) {
  return RunGuarded(&ResultThunk<Body>, ContextOf(body));
}

}  // namespace phoneapi
