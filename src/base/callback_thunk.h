#pragma once
// The one way a callable (a lambda, with its captures) is handed to code that takes a plain
// function and a context pointer: a C-style callback, or a guard or reader kept out of
// line so that it is not a template. The callable stays where it is, in the caller's frame;
// its address is the context, and the thunk calls it. The context lives no longer than the
// call that receives it: the callee must not keep it.
//
// Typical usage:
//   uint32_t RunGuarded(uint32_t (*body)(void* context), void* context);    // out of line
//   template <class Body> uint32_t GuardedCall(Body&& body) {
//     return RunGuarded(&ResultThunk<Body>, ContextOf(body));
//   }
#include <cstdint>
#include <type_traits>
#include <utility>

#include "phoneapi.h"

namespace phoneapi {

// The context pointer of a callable.
template <class Callable>
void* ContextOf(Callable& callable) {
  return const_cast<void*>(static_cast<const void*>(&callable));
}

// Calls the callable at `context` with `arguments` and gives its result code; a callable
// without a result gives RC_OK.
template <class Callable, class... Arguments>
uint32_t ResultThunk(void* context, Arguments... arguments) {
  auto& callable = *static_cast<std::remove_reference_t<Callable>*>(context);
  if constexpr (std::is_void_v<decltype(callable(std::forward<Arguments>(arguments)...))>) {
    callable(std::forward<Arguments>(arguments)...);
    return RC_OK;
  } else {
    return callable(std::forward<Arguments>(arguments)...);
  }
}

}  // namespace phoneapi
