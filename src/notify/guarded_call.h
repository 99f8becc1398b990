#pragma once
// The guard around every call into code the library does not control (client notification
// interfaces, a destruction handed over by the close path): nothing raised inside may end
// the calling thread or cross back into the library's own frames. It is the exported-call
// frame's outer shell, for bodies that give no result.
//
// Typical usage:
//   uint32_t rc = GuardedInvoke([&] { sink->OnLinkNotify(); });
//
// The result is 0, the 32-bit result code that was thrown, or 0x80100010 for any other C++
// exception, a foreign exception (such as 0xE06D7363 from another compiler's run time) or
// a processor fault. On the last two, destructors of the frames inside the guard do not
// run: keep the guarded body free of state that must be restored.
#include <cstdint>

#include "api/call_frame.h"
#include "phoneapi.h"

namespace phoneapi {

template <typename Callable>
uint32_t GuardedInvoke(Callable&& callable) {
  return GuardedCall([&]() -> uint32_t {
    callable();
    return RC_OK;
  });
}

}  // namespace phoneapi
