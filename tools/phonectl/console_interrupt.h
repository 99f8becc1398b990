#pragma once
// A request to stop rather than the end of the process, for a command that must clean up
// before it exits (watch hangs up the calls it placed): Ctrl-C and Ctrl-Break, and a
// Linux shell's SIGINT, SIGTERM and SIGHUP. While a ConsoleInterrupt lives, the console's
// control handler records the event and calls `onInterrupt`.
//
// Under Wine a SIGINT to the process arrives as a console Ctrl-C, but SIGTERM and SIGHUP
// end a Windows program at once. The launcher bin/phonectl therefore starts a watch with
// those two ignored, catches them itself and sends the program a SIGINT, having first
// written the signal's name ("SIGTERM", "SIGHUP") into the file that the environment
// variable PHONECTL_SIGNAL_FILE names (a Windows path); the handler reads it there, so
// that the watch reports what ended it and exits with that signal's status. The SIGINT
// is only the quick way in: Wine turns it into a Ctrl-C through the process's console,
// and when the terminal has just closed (SIGHUP) that console may be gone already. So
// while the variable is set, a thread of the object also looks at the file ten times a
// second, and a name written there is the same interrupt whether or not a Ctrl-C follows.
//
// Typical usage:
//   ConsoleInterrupt interrupt([&] { waiting.Stop(); });
//   ... wait, then clean up ...
//   if (interrupt.happened()) report.Interrupted(interrupt.name(), interrupt.exitStatus());
//
// Threading: `onInterrupt` runs on the thread the system starts for the control event, or
// on the object's file watcher, never on the thread that created the object; it must only
// signal. The destructor waits for a call of `onInterrupt` in progress and for the file
// watcher, and afterwards neither calls it any more.
// One ConsoleInterrupt at a time. Once an interrupt has arrived, later ones are taken as
// the same request for the rest of the process (a second Ctrl-C while the watch cleans up
// or prints its report does not cut it short; the clean-up's waits are bounded).
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace phonectl {

class ConsoleInterrupt {
 public:
  explicit ConsoleInterrupt(std::function<void()> onInterrupt);
  ~ConsoleInterrupt();
  ConsoleInterrupt(const ConsoleInterrupt&) = delete;
  ConsoleInterrupt& operator=(const ConsoleInterrupt&) = delete;

  bool happened() const { return kind_.load() != nullptr; }
  // What ended the run: "Ctrl-C", "Ctrl-Break", "SIGTERM" or "SIGHUP" (empty when nothing did).
  const char* name() const;
  // The exit status for it, as shells give a process a signal ended: 130 (SIGINT, and
  // Ctrl-Break), 143 (SIGTERM), 129 (SIGHUP).
  int exitStatus() const;

  // How an interrupt is named and what exit status it gives the run.
  struct Kind {
    const char* name;
    int exitStatus;
  };

 private:
  static BOOL WINAPI OnControlEvent(DWORD event);
  // Until the object goes: a signal name the launcher wrote is taken as its interrupt.
  void WatchSignalFile();

  std::function<void()> onInterrupt_;
  std::atomic<const Kind*> kind_{nullptr};  // the first interrupt that arrived
  std::mutex watcherLock_;
  std::condition_variable watcherWake_;
  bool ending_ = false;  // under watcherLock_
  std::thread fileWatcher_;
};

}  // namespace phonectl
