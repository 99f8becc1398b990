#pragma once
// One guard for every call into code the library does not control (client notification
// interfaces, a destruction handed over by the close path): nothing raised inside may end
// the calling thread or cross back into the library's own frames.
//
// Typical usage:
//   uint32_t rc = GuardedInvoke([&] { sink->OnLinkNotify(); });
//
// The result is 0, the 32-bit result code that was thrown, or 0x80100010 for any other C++
// exception, a foreign exception (such as 0xE06D7363 from another compiler's run time) or
// a processor fault. On the last two, destructors of the frames inside the guard do not
// run: keep the guarded body free of state that must be restored.
#include <cstdint>
#include <type_traits>

namespace phoneapi {

using GuardedBody = void (*)(void* context);

// Runs body(context) under both a structured-exception and a C++ exception guard.
uint32_t CallGuarded(GuardedBody body, void* context);

// Runs a callable under the same guard.
template <typename Callable>
uint32_t GuardedInvoke(Callable&& callable) {
  using Stored = std::remove_reference_t<Callable>;
  return CallGuarded([](void* context) { (*static_cast<Stored*>(context))(); },
                     const_cast<void*>(static_cast<const void*>(&callable)));
}

}  // namespace phoneapi
