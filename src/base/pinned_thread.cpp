#include "base/pinned_thread.h"

#include <windows.h>

#include <new>

namespace phoneapi {
namespace {

// What a new thread receives; the thread frees it before it runs the body.
struct PinnedStart {
  void (*body)(void* context);
  void* context;
  HMODULE pinnedModule;
};

// Start routine of every thread the library starts. The module pin is dropped last, as the
// thread exits, so the code stays mapped while it runs.
DWORD WINAPI PinnedThreadProc(void* parameter) {
  const PinnedStart start = *static_cast<PinnedStart*>(parameter);
  delete static_cast<PinnedStart*>(parameter);
  start.body(start.context);
  if (start.pinnedModule != nullptr) ::FreeLibraryAndExitThread(start.pinnedModule, 0);
  return 0;
}

// A reference on the module holding this code, for a thread that runs it; null if none.
HMODULE PinThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&PinnedThreadProc), &module);
  return module;
}

}  // namespace

UniqueHandle StartPinnedThreadWith(void (*body)(void* context), void* context, uint32_t* threadId) {
  auto* start = new (std::nothrow) PinnedStart{body, context, nullptr};
  if (start == nullptr) return UniqueHandle();
  start->pinnedModule = PinThisModule();
  DWORD id = 0;
  UniqueHandle thread(::CreateThread(nullptr, 0, &PinnedThreadProc, start, 0, &id));
  if (!thread) {
    UniqueModule unusedPin(start->pinnedModule);
    delete start;
    return thread;
  }
  if (threadId != nullptr) *threadId = id;
  return thread;
}

}  // namespace phoneapi
