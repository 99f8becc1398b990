#pragma once
// Counts every call a module makes through its import table: each by-name entry of the
// module's import address table is pointed at a small thunk that adds one to its own
// counter and jumps on to the original function. The thunk touches no register but the
// flags, so it serves any signature. Used to see which kernel, registry and COM calls an
// operation of the library makes (per open, per close, per call).
//
// Typical usage:
//   ImportCallCounter counter;
//   counter.Install(::GetModuleHandleA("PhoneAPI64.dll"));
//   auto before = counter.Snapshot();  ... the operation, n times ...
//   PrintPerOperation("open+close", ImportCallCounter::Difference(before, counter.Snapshot()), n);
//
// Threading: counters are added to atomically from any thread; Install runs once, before
// the module's calls that are to be counted.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ImportCount {
  std::string name;  // "KERNEL32.dll!CreateEventW"
  uint64_t calls = 0;
};

class ImportCallCounter {
 public:
  ImportCallCounter() = default;
  ImportCallCounter(const ImportCallCounter&) = delete;
  ImportCallCounter& operator=(const ImportCallCounter&) = delete;

  // Redirects every by-name import of `module`; false when none could be redirected.
  // The thunks stay for the life of the process (the module may call through them at any
  // time), so there is no uninstall.
  bool Install(HMODULE module);

  std::vector<ImportCount> Snapshot() const;
  // after - before, entries that did not change left out.
  static std::vector<ImportCount> Difference(const std::vector<ImportCount>& before,
                                             const std::vector<ImportCount>& after);

 private:
  struct Thunk;
  std::vector<std::string> names_;
  std::vector<Thunk*> thunks_;
};

// Prints "label: N calls per operation: name count, ..." with the counts divided by
// `operations`, largest first, the module names dropped.
void PrintPerOperation(const char* label, std::vector<ImportCount> counts, uint32_t operations);

}  // namespace bench
