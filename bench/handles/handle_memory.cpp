#include "handle_memory.h"

#include <windows.h>

#include <map>
#include <set>
#include <vector>

namespace bench {

namespace {

// Pages and heap blocks are matched by the base of their allocation, because a block's address
// lies somewhere inside it.
const void* AllocationBaseOf(const void* address) {
  MEMORY_BASIC_INFORMATION region;
  return ::VirtualQuery(address, &region, sizeof region) == sizeof region ? region.AllocationBase : nullptr;
}

// The bytes of every heap's busy blocks, and the allocations the heaps live in: a heap
// keeps what a free gave back committed for its next allocation, so its share is counted
// by its blocks, not by its committed pages.
double HeapBusyBytes(std::set<const void*>& heapAllocations) {
  std::vector<HANDLE> heaps(::GetProcessHeaps(0, nullptr) + 16);
  heaps.resize(::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
  double busy = 0;
  for (HANDLE heap : heaps) {
    // The lock keeps other threads from changing the heap during the walk. A heap that cannot be
    // locked is skipped, and its pages are then counted by the caller like other private memory.
    if (!::HeapLock(heap)) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (::HeapWalk(heap, &entry)) {
      // Entered for free entries as well, so that an allocation without a busy block is still left
      // out of the page count.
      heapAllocations.insert(AllocationBaseOf(entry.lpData));
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
    }
    ::HeapUnlock(heap);
  }
  return busy;
}

}  // namespace

CommittedMemory CommittedPrivateMemory() {
  std::set<const void*> heapAllocations;
  CommittedMemory memory;
  // Has to run before the page scan, which relies on the filled set to avoid counting heap memory
  // twice.
  memory.otherBytes = HeapBusyBytes(heapAllocations);
  struct Allocation {
    size_t committed = 0;
    bool guarded = false;
  };
  std::map<const void*, Allocation> allocations;
  MEMORY_BASIC_INFORMATION region;
  // Steps from region to region through the address space until VirtualQuery fails past its end.
  for (const char* address = nullptr; ::VirtualQuery(address, &region, sizeof region) == sizeof region;
       address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State != MEM_COMMIT || region.Type != MEM_PRIVATE || heapAllocations.count(region.AllocationBase)) continue;
    // One allocation can consist of several regions with different protection, so they are summed
    // by base before it is decided where the total belongs.
    Allocation& allocation = allocations[region.AllocationBase];
    allocation.committed += region.RegionSize;
    // A guard page marks a thread's stack: 8 KB in use plus a 4 KB guard page add 12 KB to
    // stackBytes, while the merely reserved rest is not counted.
    if (region.Protect & PAGE_GUARD) allocation.guarded = true;
  }
  for (const auto& entry : allocations) {
    (entry.second.guarded ? memory.stackBytes : memory.otherBytes) += static_cast<double>(entry.second.committed);
  }
  return memory;
}

namespace {

struct WaitingThreads {
  HANDLE release;  // set: every thread ends
  HANDLE waiting;  // a semaphore each thread releases once, just before its wait
};

DWORD WINAPI WaitingThread(void* parameter) {
  const WaitingThreads& threads = *static_cast<const WaitingThreads*>(parameter);
  ::ReleaseSemaphore(threads.waiting, 1, nullptr);
  ::WaitForSingleObject(threads.release, INFINITE);
  return 0;
}

// Starts `count` threads and waits until every one is waiting; the memory per thread
// then, or nothing when `measure` is false.
CommittedMemory MemoryOfWaitingThreads(uint32_t count, bool measure) {
  WaitingThreads shared{::CreateEventW(nullptr, TRUE, FALSE, nullptr), ::CreateSemaphoreW(nullptr, 0, count, nullptr)};
  const CommittedMemory before = measure ? CommittedPrivateMemory() : CommittedMemory{};
  std::vector<HANDLE> threads;
  for (uint32_t i = 0; i < count; ++i) {
    if (HANDLE thread = ::CreateThread(nullptr, 0, &WaitingThread, &shared, 0, nullptr)) threads.push_back(thread);
  }
  for (size_t i = 0; i < threads.size(); ++i) ::WaitForSingleObject(shared.waiting, INFINITE);
  const CommittedMemory perThread =
      measure && !threads.empty() ? (CommittedPrivateMemory() - before) / static_cast<double>(threads.size())
                                  : CommittedMemory{};
  ::SetEvent(shared.release);
  for (HANDLE thread : threads) {
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
  }
  ::CloseHandle(shared.waiting);
  ::CloseHandle(shared.release);
  return perThread;
}

}  // namespace

// Measured once the threads wait, as a handle's worker does by the time the handles'
// memory is measured: a thread that has not yet run keeps memory of its start (about 60 KB
// more under Wine) and its stack is not yet marked as one. The first round is not
// measured: it may grow what the platform keeps for any number of threads.
CommittedMemory WaitingThreadMemory() {
  constexpr uint32_t kThreads = 100;
  MemoryOfWaitingThreads(kThreads, false);
  return MemoryOfWaitingThreads(kThreads, true);
}

double BareLinkBytes(const std::string& simFolder, bool kel, const std::vector<std::wstring>& serials, uint32_t count) {
  HMODULE library = ::LoadLibraryA((simFolder + (kel ? "KelAPI64.dll" : "TDMY_DXIFAPI.dll")).c_str());
  if (library == nullptr) return -1;
  auto entry = [library](const char* name) { return reinterpret_cast<void*>(::GetProcAddress(library, name)); };
  auto initialize = reinterpret_cast<uint32_t (*)(uint32_t, uintptr_t)>(entry(kel ? "KelAPI_Initialize" : "DXIFAPI_Initialize"));
  auto terminate = reinterpret_cast<uint32_t (*)(uintptr_t)>(entry(kel ? "KelAPI_Terminate" : "DXIFAPI_Terminate"));
  auto open = reinterpret_cast<uint32_t (*)(const wchar_t*, uint32_t*, void**)>(
      entry(kel ? "KelOpenConnectionUsingSN" : "DXIFAPI_OpenHandle"));
  auto close = reinterpret_cast<uint32_t (*)(void*)>(entry(kel ? "KelCloseConnection" : "DXIFAPI_CloseHandle"));
  double perLink = -1;
  if (initialize && terminate && open && close && initialize(10, 0) == 0) {
    // Taken after loading and initializing, so the library's fixed cost is not charged to the
    // links.
    const CommittedMemory before = CommittedPrivateMemory();
    std::vector<void*> links;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t media = 1;  // any
      void* link = nullptr;
      // Serials are reused in turn: with 50 of them, link 50 opens the first again. One failed
      // open makes the result -1.
      if (open(serials[i % serials.size()].c_str(), &media, &link) != 0) break;
      links.push_back(link);
    }
    const CommittedMemory added = CommittedPrivateMemory() - before;
    if (links.size() == count) perLink = (added.stackBytes + added.otherBytes) / count;
    for (void* link : links) close(link);
    terminate(0);
  }
  ::FreeLibrary(library);
  return perLink;
}

double LoadKeptBytes(const std::string& path, uint32_t rounds) {
  // The first load may set up what every later one shares.
  ::FreeLibrary(::LoadLibraryA(path.c_str()));
  const CommittedMemory before = CommittedPrivateMemory();
  for (uint32_t i = 0; i < rounds; ++i) ::FreeLibrary(::LoadLibraryA(path.c_str()));
  // Memory left behind is averaged: 40,960 bytes after 10 rounds give 4,096 per load.
  const CommittedMemory kept = (CommittedPrivateMemory() - before) / rounds;
  return kept.stackBytes + kept.otherBytes;
}

}  // namespace bench
