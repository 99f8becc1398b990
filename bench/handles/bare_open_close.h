#pragma once
// The floor of an OpenHandle+CloseHandle: the platform work that an open and a close of
// the library need, done bare, in the order in which the library does it:
//   open:  the device lookup's share: the device-management library's path read from the
//          registry, the library loaded, initialized, terminated and unloaded;
//          cold only (no handle of any family open): the message library's path read, the
//          library loaded and initialized, "Options" read, and the request watcher started:
//          on the opening thread, its two named request events opened (or created with
//          their access list; the owner of one that existed already read and checked),
//          requests signalled before dropped (the events reset), its stop event; then a
//          thread, pinning the module it runs, that waits on the three;
//          a family with notifications: the worker's stop and work events and its thread,
//          which pins its module, enters the multithreaded apartment and waits on the two;
//   close: the worker stopped: its stop event set, the thread joined, the events closed;
//          cold only: the message library terminated and unloaded, then the watcher stopped
//          the same way.
// The threads run beside the opening thread as the library's do: the open waits for no
// thread to start, the close waits for each one to end. So a thread costs the floor what
// it costs the open and the close, not a start-up and a join back to back: on a machine
// with CPUs to spare a thread's start-up (under Wine about a third of a start and join)
// overlaps the rest of the open. The request events are opened before the watcher starts,
// as the library opens them, so that a request signalled once an open has returned is
// never lost: that work is the opening thread's. The named request events are the
// replay's own (their names carry the process id), so the library's watchers never see
// them; the replay creates them on every cold open, as the library does when no other
// process holds its events.
//
// Typical usage:
//   OpenCloseWork work{folder + "QenAPI64.dll", folder + "TDMY_DXIFAPI.dll", "DXIFAPI_Initialize",
//                      "DXIFAPI_Terminate", "DXIFAPI", /*cold=*/true, /*worker=*/true};
//   AlternateRounds(5, 16, row, [&] { OpenAndClose(); }, [&] { BareOpenClose(work); });
//
// Threading: call from one thread; every thread it starts has ended when it returns.
#include <cstdint>
#include <string>

namespace bench {

struct OpenCloseWork {
  std::string deviceManagementLibrary;  // the full path the registry names, as a fallback
  std::string messageLibrary;           // the same for the message library (cold only)
  const char* messageInitialize;
  const char* messageTerminate;
  const char* messageRegistryValue;  // its path's value under HKLM\SOFTWARE\Tandemy\API\.
  bool cold;
  bool worker;
};

// One bare open+close.
void BareOpenClose(const OpenCloseWork& work);

}  // namespace bench
