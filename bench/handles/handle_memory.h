#pragma once
// What an open handle costs in memory, and what it needs at the least: the committed
// private memory of the process split into thread stacks and the rest, a thread that waits
// (as a handle's worker does), and the simulator's share of a link opened straight on the
// simulated service library.
//
// Under Wine a thread's stack is committed whole (the program's stack reserve, 1 MB here),
// and beside it Wine keeps a block per thread of its own (the thread's kernel-side stack
// and its thread environment block): so a thread that merely waits commits about 2 MB.
// And of every load and unload of a library (an open loads the device-management library
// and unloads it again) the process keeps some heap memory for good.
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct CommittedMemory {
  double stackBytes = 0;  // allocations that hold a guard page: thread stacks
  double otherBytes = 0;  // the heaps' busy blocks, and everything else committed and private

  CommittedMemory operator-(const CommittedMemory& other) const {
    return {stackBytes - other.stackBytes, otherBytes - other.otherBytes};
  }
  CommittedMemory operator/(double count) const { return {stackBytes / count, otherBytes / count}; }
};

// The process's committed private memory, by a walk of its address space (the process
// counters of the platform are not filled in everywhere), its heaps counted by their busy
// blocks.
CommittedMemory CommittedPrivateMemory();

// The memory of one thread that waits, measured over 100 of them once every one waits.
CommittedMemory WaitingThreadMemory();

// The memory the simulator keeps per link: `count` links opened on `serials` in turn,
// straight on the simulated service library of the folder `simFolder` (Kel: KelAPI64.dll,
// else TDMY_DXIFAPI.dll), per link; negative when a link did not open.
double BareLinkBytes(const std::string& simFolder, bool kel, const std::vector<std::wstring>& serials, uint32_t count);

// The memory the process keeps of one LoadLibraryA + FreeLibrary of `path`, over `rounds`.
double LoadKeptBytes(const std::string& path, uint32_t rounds);

}  // namespace bench
