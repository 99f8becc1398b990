#pragma once
// How a __try body reaches the work it guards. With this compiler a structured-exception
// scope covers the calls made inside the __try body, not each of its instructions: a
// fault raised by an instruction of the guarded function itself (an inlined copy, a load
// of a client record) lies outside every scope and ends the process instead of reaching
// the __except block. The compiler does not inline calls written in a __try body, but
// other optimizations can still move a callee's work into the caller (argument promotion
// turns a pointer parameter of an internal function into a value loaded at the call
// site). So each __try body of the library is a single call to a function reached
// through OutOfLine: its address is read back from volatile storage, which the optimizer
// cannot see through, so the callee stays an unknown function called for real.
//
// Typical usage (the function holding the __try holds no C++ object with a destructor):
//   __try {
//     return OutOfLine(&RunSteps)(undo, context);
//   } __except (EXCEPTION_EXECUTE_HANDLER) {
//     ...
//   }
//
// Most code needs none of this: GuardedCall (base/fault_guard.h) is the guard for bodies
// given as callables, and it is built this way.

namespace phoneapi {

// `function`, hidden from the optimizer, so that calling the result is a real call.
template <class Function>
Function* OutOfLine(Function* function) {
  Function* volatile hidden = function;
  return hidden;
}

}  // namespace phoneapi
