#pragma once
// Ctrl-C and Ctrl-Break as a request to stop rather than the end of the process, for a
// command that must clean up before it exits (watch hangs up the calls it placed). While
// a ConsoleInterrupt lives, the console's control handler records the event and calls
// `onInterrupt`; a Linux shell's Ctrl-C (SIGINT to the Wine process) arrives the same way.
//
// Typical usage:
//   ConsoleInterrupt interrupt([&] { waiting.Stop(); });
//   ... wait, then clean up ...
//   if (interrupt.happened()) report.Interrupted(interrupt.name());
//
// Threading: `onInterrupt` runs on the thread the system starts for the control event,
// never on the thread that created the object; it must only signal. The destructor waits
// for a call of `onInterrupt` in progress, and afterwards the handler calls it no more.
// One ConsoleInterrupt at a time.
#include <windows.h>

#include <atomic>
#include <functional>

namespace phonectl {

class ConsoleInterrupt {
 public:
  explicit ConsoleInterrupt(std::function<void()> onInterrupt);
  ~ConsoleInterrupt();
  ConsoleInterrupt(const ConsoleInterrupt&) = delete;
  ConsoleInterrupt& operator=(const ConsoleInterrupt&) = delete;

  bool happened() const { return event_.load() != kNone; }
  // "Ctrl-C" or "Ctrl-Break", for the first event that arrived (empty when none did).
  const char* name() const;

 private:
  static constexpr int kNone = -1;
  static BOOL WINAPI OnControlEvent(DWORD event);

  std::function<void()> onInterrupt_;
  std::atomic<int> event_{kNone};  // CTRL_C_EVENT or CTRL_BREAK_EVENT once one arrived
};

}  // namespace phonectl
