#pragma once
// Makes allocations of one module fail on purpose, so that a test can see what each of the
// library's allocation sites answers when memory runs out. The module's imports of the
// process heap (HeapAlloc), of the C run time (malloc and calloc, behind operator new and
// every container) and of the system strings (SysAllocString, SysAllocStringLen,
// SysAllocStringByteLen) are pointed at stand-ins that pass every call on to the real
// function, except the one (or the ones) the plan names: the nth allocation of one kind
// counted from the moment the plan is set, optionally only those of a given size or those
// made on the thread that set the plan. A heap allocation asked to raise on failure
// (HEAP_GENERATE_EXCEPTIONS) raises STATUS_NO_MEMORY, as the heap does.
//
// Typical usage:
//   FailingAllocations& failing = FailingAllocations::OfLibrary();
//   failing.FailNth(Allocation::kHeapBlock, 1, {16, kThisThread});   // the next 16-byte block
//   EXPECT_EQ(CCAPI_CreateCall(handle, 0, 1, &number, &callId, &status), RC_UNEXPECTED_EXCEPTION);
//   EXPECT_EQ(failing.Failed(), 1);                                   // the plan was met
//   failing.Clear();
//
// The same stand-ins (and those of HeapFree, free and realloc) can also keep the blocks the
// module allocates from a mark on and has not freed yet, so that a test sees a block the
// library lost, however much the simulator and the platform allocate meanwhile:
//   failing.TrackLiveBlocks();   ...   EXPECT_EQ(0, failing.LiveBlocks());
//
// Threading: the stand-ins run on any thread of the module; the plan is set and cleared by
// the test's thread while nothing else changes it. The redirection stays for the life of
// the process (the module may allocate at any time), so there is no uninstall.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "import_redirect.h"

namespace phonetest {

enum class Allocation { kHeapBlock, kObject, kSystemString };

// Which allocations of the kind count: of `bytes` bytes (0: any size; a system string's
// size is its length in characters), and on the planning thread only or on any.
inline constexpr bool kThisThread = true;
struct AllocationMatch {
  size_t bytes = 0;
  bool thisThreadOnly = false;
};

class FailingAllocations : public LibraryImports<FailingAllocations> {
 public:
  // Fails the `nth` matching allocation of `kind` from now (1: the next one), once.
  void FailNth(Allocation kind, int nth, AllocationMatch match = {}) { Plan(kind, match, nth - 1, 1); }
  // Fails every matching allocation of `kind` from now until Clear.
  void FailEvery(Allocation kind, AllocationMatch match = {}) { Plan(kind, match, 0, 1 << 30); }
  // Fails nothing, but counts the matching allocations from now (Seen).
  void Count(Allocation kind, AllocationMatch match = {}) { Plan(kind, match, 1 << 30, 0); }
  void Clear() { State().armed.store(false); }

  // Matching allocations since the plan was set, and how many of them were failed.
  int Seen() const { return State().seen.load(); }
  int Failed() const { return State().failed.load(); }

  // From now on, keeps every heap block and run-time block the module allocates until it
  // frees it (blocks allocated before are not kept, and their frees are ignored).
  void TrackLiveBlocks() {
    Live& live = Tracked();
    ::AcquireSRWLockExclusive(&live.lock);
    live.blocks.clear();
    live.tracking = true;
    ::ReleaseSRWLockExclusive(&live.lock);
  }
  // The blocks allocated since TrackLiveBlocks and not freed.
  int LiveBlocks() const {
    Live& live = Tracked();
    ::AcquireSRWLockShared(&live.lock);
    const int count = static_cast<int>(live.blocks.size());
    ::ReleaseSRWLockShared(&live.lock);
    return count;
  }
  void StopTracking() {
    Live& live = Tracked();
    ::AcquireSRWLockExclusive(&live.lock);
    live.tracking = false;
    live.blocks.clear();
    ::ReleaseSRWLockExclusive(&live.lock);
  }

 private:
  // The module's live blocks while tracking; the set allocates through this program's own
  // run time, which the stand-ins do not see.
  struct Live {
    SRWLOCK lock = SRWLOCK_INIT;
    bool tracking = false;
    std::unordered_set<void*> blocks;
  };
  static Live& Tracked() {
    static Live* live = new Live;  // never destroyed: the module may free at any time
    return *live;
  }
  // A block the module allocated (or, `allocated` false, freed), while tracking.
  static void Noted(void* block, bool allocated) {
    if (block == nullptr) return;
    Live& live = Tracked();
    ::AcquireSRWLockExclusive(&live.lock);
    if (live.tracking && allocated) live.blocks.insert(block);
    if (live.tracking && !allocated) live.blocks.erase(block);
    ::ReleaseSRWLockExclusive(&live.lock);
  }
  static void Allocated(void* block) { Noted(block, true); }
  static void Freed(void* block) { Noted(block, false); }

  struct PlanState {
    std::atomic<bool> armed{false};
    Allocation kind = Allocation::kHeapBlock;
    size_t bytes = 0;
    DWORD thread = 0;
    std::atomic<int> skip{0};
    std::atomic<int> failures{0};
    std::atomic<int> seen{0};
    std::atomic<int> failed{0};
  };
  static PlanState& State() {
    static PlanState state;
    return state;
  }

  static void Plan(Allocation kind, AllocationMatch match, int skip, int failures) {
    PlanState& s = State();
    s.armed.store(false);
    s.kind = kind;
    s.bytes = match.bytes;
    s.thread = match.thisThreadOnly ? ::GetCurrentThreadId() : 0;
    s.skip.store(skip);
    s.failures.store(failures);
    s.seen.store(0);
    s.failed.store(0);
    s.armed.store(true);
  }

  // Whether this allocation is to fail.
  static bool FailThis(Allocation kind, size_t bytes) {
    PlanState& s = State();
    if (!s.armed.load() || s.kind != kind) return false;
    if (s.bytes != 0 && s.bytes != bytes) return false;
    if (s.thread != 0 && s.thread != ::GetCurrentThreadId()) return false;
    s.seen.fetch_add(1);
    if (s.skip.fetch_sub(1) > 0) return false;
    if (s.failures.fetch_sub(1) <= 0) return false;
    s.failed.fetch_add(1);
    return true;
  }

  using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
  using HeapFreeFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
  using MallocFn = void*(__cdecl*)(size_t);
  using CallocFn = void*(__cdecl*)(size_t, size_t);
  using FreeFn = void(__cdecl*)(void*);
  using ReallocFn = void*(__cdecl*)(void*, size_t);
  using SysAllocStringFn = BSTR(WINAPI*)(const OLECHAR*);
  using SysAllocStringLenFn = BSTR(WINAPI*)(const OLECHAR*, UINT);
  using SysAllocStringByteLenFn = BSTR(WINAPI*)(LPCSTR, UINT);
  struct Originals {
    HeapAllocFn heapAlloc = nullptr;
    HeapFreeFn heapFree = nullptr;
    MallocFn malloc = nullptr;
    CallocFn calloc = nullptr;
    FreeFn free = nullptr;
    ReallocFn realloc = nullptr;
    SysAllocStringFn sysAllocString = nullptr;
    SysAllocStringLenFn sysAllocStringLen = nullptr;
    SysAllocStringByteLenFn sysAllocStringByteLen = nullptr;
  };
  static Originals& Real() {
    static Originals originals;
    return originals;
  }

  static LPVOID WINAPI HeapAllocStandIn(HANDLE heap, DWORD flags, SIZE_T bytes) {
    if (FailThis(Allocation::kHeapBlock, bytes)) {
      if (flags & HEAP_GENERATE_EXCEPTIONS) ::RaiseException(STATUS_NO_MEMORY, 0, 0, nullptr);
      return nullptr;
    }
    void* block = Real().heapAlloc(heap, flags, bytes);
    Allocated(block);
    return block;
  }
  static BOOL WINAPI HeapFreeStandIn(HANDLE heap, DWORD flags, LPVOID block) {
    Freed(block);
    return Real().heapFree(heap, flags, block);
  }
  static void* __cdecl MallocStandIn(size_t bytes) {
    if (FailThis(Allocation::kObject, bytes)) return nullptr;
    void* block = Real().malloc(bytes);
    Allocated(block);
    return block;
  }
  static void* __cdecl CallocStandIn(size_t count, size_t size) {
    if (FailThis(Allocation::kObject, count * size)) return nullptr;
    void* block = Real().calloc(count, size);
    Allocated(block);
    return block;
  }
  static void __cdecl FreeStandIn(void* block) {
    Freed(block);
    Real().free(block);
  }
  static void* __cdecl ReallocStandIn(void* block, size_t bytes) {
    void* moved = Real().realloc(block, bytes);
    if (moved != nullptr || bytes == 0) Freed(block);
    Allocated(moved);
    return moved;
  }
  static BSTR WINAPI SysAllocStringStandIn(const OLECHAR* text) {
    return FailThis(Allocation::kSystemString, text != nullptr ? std::wcslen(text) : 0) ? nullptr
                                                                                         : Real().sysAllocString(text);
  }
  static BSTR WINAPI SysAllocStringLenStandIn(const OLECHAR* text, UINT length) {
    return FailThis(Allocation::kSystemString, length) ? nullptr : Real().sysAllocStringLen(text, length);
  }
  static BSTR WINAPI SysAllocStringByteLenStandIn(LPCSTR bytes, UINT length) {
    return FailThis(Allocation::kSystemString, length / sizeof(OLECHAR)) ? nullptr
                                                                         : Real().sysAllocStringByteLen(bytes, length);
  }

  template <class Function>
  static bool Redirect(HMODULE module, const char* library, const char* function, Function standIn,
                       Function& original) {
    return RedirectImport(module, library, function, standIn, original);
  }

  friend class LibraryImports<FailingAllocations>;
  explicit FailingAllocations(HMODULE module) {
    if (module == nullptr) return;
    Originals& real = Real();
    installed_ = Redirect(module, "KERNEL32.dll", "HeapAlloc", &HeapAllocStandIn, real.heapAlloc) &&
                 Redirect(module, "KERNEL32.dll", "HeapFree", &HeapFreeStandIn, real.heapFree) &&
                 Redirect(module, "msvcrt.dll", "malloc", &MallocStandIn, real.malloc) &&
                 Redirect(module, "msvcrt.dll", "calloc", &CallocStandIn, real.calloc) &&
                 Redirect(module, "msvcrt.dll", "free", &FreeStandIn, real.free) &&
                 Redirect(module, "msvcrt.dll", "realloc", &ReallocStandIn, real.realloc) &&
                 Redirect(module, "OLEAUT32.dll", "SysAllocString", &SysAllocStringStandIn, real.sysAllocString) &&
                 Redirect(module, "OLEAUT32.dll", "SysAllocStringLen", &SysAllocStringLenStandIn,
                          real.sysAllocStringLen) &&
                 Redirect(module, "OLEAUT32.dll", "SysAllocStringByteLen", &SysAllocStringByteLenStandIn,
                          real.sysAllocStringByteLen);
  }

};

// The library's stand-ins as a fixture holds them: checked to be installed, and the plan
// cleared when the fixture goes, so that a test that stops halfway leaves nothing failing
// for the next.
class FailingAllocationsOfTest {
 public:
  FailingAllocationsOfTest() { EXPECT_TRUE(failing_.Installed()) << "the library's imports were not redirected"; }
  ~FailingAllocationsOfTest() {
    failing_.Clear();
    failing_.StopTracking();
  }
  FailingAllocationsOfTest(const FailingAllocationsOfTest&) = delete;
  FailingAllocationsOfTest& operator=(const FailingAllocationsOfTest&) = delete;
  FailingAllocations* operator->() const { return &failing_; }
  FailingAllocations& operator*() const { return failing_; }

 private:
  FailingAllocations& failing_ = FailingAllocations::OfLibrary();
};

// One row of a table of allocation sites: the allocation to fail (the `nth` of `kind` that
// matches), the operation run under it on the handle of `phone`, the result it must give,
// and what must hold afterwards.
struct AllocationSite {
  const char* name;
  const wchar_t* phone;
  Allocation kind;
  AllocationMatch match;
  int nth;
  std::function<uint32_t()> act;
  uint32_t expected;
  std::function<void()> afterwards;
};

// Runs the site's operation with its allocation failing: the allocation must have been
// made and failed once, the result must be the site's; then `afterwards`.
inline void ExpectSiteAnswers(FailingAllocations& failing, const AllocationSite& site) {
  failing.FailNth(site.kind, site.nth, site.match);
  const uint32_t result = site.act();
  EXPECT_EQ(1, failing.Failed()) << "the allocation was never made";
  failing.Clear();
  EXPECT_EQ(site.expected, result) << std::hex << "got 0x" << result;
  if (site.afterwards) site.afterwards();
}

}  // namespace phonetest
