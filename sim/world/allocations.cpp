#include "allocations.h"

#include <oleauto.h>

#include <cstring>

#include "edge_memory.h"

namespace simphone {

void* Allocations::Alloc(AllocKind kind, size_t bytes) {
  void* p = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes ? bytes : 1);
  if (p) {
    live_[p] = {kind, false};
    // The heap may reuse a released address; left in freed_, it would make WasFreed true for a
    // live block.
    freed_.erase(p);
  }
  return p;
}

void* Allocations::AllocAtEdge(AllocKind kind, size_t bytes) {
  void* p = simphone::AllocAtEdge(bytes);
  if (p) {
    live_[p] = {kind, true};
    freed_.erase(p);
  }
  return p;
}

// A heap block is nearly always followed by more of the heap; one that ends where the
// heap's committed memory ends is set aside and another taken.
void* Allocations::AllocBeforeReadable(AllocKind kind, size_t bytes, size_t tail) {
  constexpr int kTries = 8;
  void* setAside[kTries] = {};
  void* p = nullptr;
  for (int i = 0; i < kTries; ++i) {
    p = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes ? bytes : 1);
    if (!p || IsReadableRange(static_cast<uint8_t*>(p) + (bytes ? bytes : 1), tail)) break;
    setAside[i] = p;
    p = nullptr;
  }
  for (void* block : setAside) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
  }
  if (p) {
    live_[p] = {kind, false};
    freed_.erase(p);
  }
  return p;
}

BSTR Allocations::AllocString(const std::wstring& text) {
  BSTR s = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
  if (s) {
    live_[s] = {AllocKind::String, false};
    freed_.erase(s);
  }
  return s;
}

BSTR Allocations::HandOverString(const std::wstring& text) {
  BSTR s = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
  if (s) {
    ++handedOver_;
    freed_.erase(s);
  }
  return s;
}

FreeOutcome Allocations::Free(void* p) {
  auto it = live_.find(p);
  if (it == live_.end()) return freed_.count(p) ? FreeOutcome::AlreadyFreed : FreeOutcome::NotOurs;
  // The edge test comes first because an edge block can carry any kind, even String, and must not
  // reach SysFreeString or HeapFree.
  if (it->second.atEdge)
    ReleaseAtEdge(p);
  else if (it->second.kind == AllocKind::String)
    SysFreeString(static_cast<BSTR>(p));
  else
    HeapFree(GetProcessHeap(), 0, p);
  live_.erase(it);
  freed_.insert(p);
  return FreeOutcome::Freed;
}

uint32_t Allocations::Outstanding(AllocKind kind) const {
  uint32_t n = 0;
  for (auto& [p, live] : live_) n += live.kind == kind;
  return n;
}

// Free erases the entry it is given, which ends the loop. It also fills freed_, so that set is
// emptied afterwards.
void Allocations::Clear() {
  while (!live_.empty()) Free(live_.begin()->first);
  freed_.clear();
  handedOver_ = 0;
}

// The guarded reads sit in functions without C++ objects to unwind. The compiler only
// covers calls that may raise with a __try scope, so the memory access happens in a
// helper called through a pointer it cannot see through.
namespace {

void RawCopy(void* to, const void* from, size_t bytes) { memcpy(to, from, bytes); }

int RawLength(const wchar_t* s, int limit) {
  int n = 0;
  while (n < limit && s[n]) ++n;
  return n;
}

void (*volatile copyThrough)(void*, const void*, size_t) = &RawCopy;
int (*volatile lengthThrough)(const wchar_t*, int) = &RawLength;

}  // namespace

static bool GuardedCopy(void* to, const void* from, size_t bytes) {
  __try {
    copyThrough(to, from, bytes);
    return true;
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    return false;
  }
}

bool SafeCopy(void* to, const void* from, size_t bytes) {
  if (!from || !to) return false;
  return GuardedCopy(to, from, bytes);
}

static int GuardedLength(const wchar_t* s, int limit) {
  __try {
    return lengthThrough(s, limit);
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    // -1 marks a fault, since 0 is the length of a valid empty string.
    return -1;
  }
}

bool SafeReadString(const wchar_t* from, std::wstring* out) {
  if (!from) return false;
  int n = GuardedLength(from, 4096);
  if (n < 0) return false;
  out->assign(from, n);
  return true;
}

void (*volatile freeStringThrough)(BSTR) = &SysFreeString;

static bool GuardedFreeString(wchar_t* s) {
  __try {
    freeStringThrough(s);
    return true;
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    return false;
  }
}

bool ReleaseForeignString(wchar_t* s) {
  if (!s) return true;
  return GuardedFreeString(s);
}

bool ReleaseForeignBlock(void* p) {
  if (!p) return true;
  if (!HeapValidate(GetProcessHeap(), 0, p)) return false;
  return HeapFree(GetProcessHeap(), 0, p) != 0;
}

}  // namespace simphone
