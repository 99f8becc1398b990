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

class FailingAllocations {
 public:
  // The stand-ins installed in PhoneAPI64.dll (loaded by the test program).
  static FailingAllocations& OfLibrary() {
    static FailingAllocations failing(::GetModuleHandleW(L"PhoneAPI64.dll"));
    return failing;
  }

  // True when every import was redirected.
  bool Installed() const { return installed_; }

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

 private:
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
  using MallocFn = void*(__cdecl*)(size_t);
  using CallocFn = void*(__cdecl*)(size_t, size_t);
  using SysAllocStringFn = BSTR(WINAPI*)(const OLECHAR*);
  using SysAllocStringLenFn = BSTR(WINAPI*)(const OLECHAR*, UINT);
  using SysAllocStringByteLenFn = BSTR(WINAPI*)(LPCSTR, UINT);
  struct Originals {
    HeapAllocFn heapAlloc = nullptr;
    MallocFn malloc = nullptr;
    CallocFn calloc = nullptr;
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
    return Real().heapAlloc(heap, flags, bytes);
  }
  static void* __cdecl MallocStandIn(size_t bytes) {
    return FailThis(Allocation::kObject, bytes) ? nullptr : Real().malloc(bytes);
  }
  static void* __cdecl CallocStandIn(size_t count, size_t size) {
    return FailThis(Allocation::kObject, count * size) ? nullptr : Real().calloc(count, size);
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

  explicit FailingAllocations(HMODULE module) {
    if (module == nullptr) return;
    Originals& real = Real();
    installed_ = Redirect(module, "KERNEL32.dll", "HeapAlloc", &HeapAllocStandIn, real.heapAlloc) &&
                 Redirect(module, "msvcrt.dll", "malloc", &MallocStandIn, real.malloc) &&
                 Redirect(module, "msvcrt.dll", "calloc", &CallocStandIn, real.calloc) &&
                 Redirect(module, "OLEAUT32.dll", "SysAllocString", &SysAllocStringStandIn, real.sysAllocString) &&
                 Redirect(module, "OLEAUT32.dll", "SysAllocStringLen", &SysAllocStringLenStandIn,
                          real.sysAllocStringLen) &&
                 Redirect(module, "OLEAUT32.dll", "SysAllocStringByteLen", &SysAllocStringByteLenStandIn,
                          real.sysAllocStringByteLen);
  }

  bool installed_ = false;
};

// The library's stand-ins as a fixture holds them: checked to be installed, and the plan
// cleared when the fixture goes, so that a test that stops halfway leaves nothing failing
// for the next.
class FailingAllocationsOfTest {
 public:
  FailingAllocationsOfTest() { EXPECT_TRUE(failing_.Installed()) << "the library's imports were not redirected"; }
  ~FailingAllocationsOfTest() { failing_.Clear(); }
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
