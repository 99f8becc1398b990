#include "console_interrupt.h"

#include <mutex>

namespace phonectl {
namespace {

// The handler is one function for the process: it finds the live object here, under a
// lock that the destructor takes too, so that no event reaches an object being destroyed.
std::mutex gCurrentLock;
ConsoleInterrupt* gCurrent = nullptr;

}  // namespace

ConsoleInterrupt::ConsoleInterrupt(std::function<void()> onInterrupt) : onInterrupt_(std::move(onInterrupt)) {
  {
    std::lock_guard<std::mutex> guard(gCurrentLock);
    gCurrent = this;
  }
  ::SetConsoleCtrlHandler(&ConsoleInterrupt::OnControlEvent, TRUE);
}

ConsoleInterrupt::~ConsoleInterrupt() {
  ::SetConsoleCtrlHandler(&ConsoleInterrupt::OnControlEvent, FALSE);
  std::lock_guard<std::mutex> guard(gCurrentLock);
  gCurrent = nullptr;
}

const char* ConsoleInterrupt::name() const {
  switch (event_.load()) {
    case CTRL_C_EVENT: return "Ctrl-C";
    case CTRL_BREAK_EVENT: return "Ctrl-Break";
    default: return "";
  }
}

BOOL WINAPI ConsoleInterrupt::OnControlEvent(DWORD event) {
  // Closing the console, logging off and shutting down end the process as usual.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  std::lock_guard<std::mutex> guard(gCurrentLock);
  if (gCurrent == nullptr) return FALSE;
  int none = kNone;
  gCurrent->event_.compare_exchange_strong(none, static_cast<int>(event));
  gCurrent->onInterrupt_();
  return TRUE;
}

}  // namespace phonectl
