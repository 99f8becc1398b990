#include "edge_memory.h"

#include <windows.h>

#include <cstdint>

namespace simphone {

namespace {

size_t PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

// The process's one no-access page, released when the process ends.
class NoAccessPage {
 public:
  NoAccessPage() : base_(VirtualAlloc(nullptr, PageSize(), MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS)) {}
  ~NoAccessPage() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
  }
  NoAccessPage(const NoAccessPage&) = delete;
  NoAccessPage& operator=(const NoAccessPage&) = delete;
  void* base() const { return base_; }

 private:
  void* base_;
};

}  // namespace

// Reserves the readable pages the block needs plus one, and makes the last one no-access.
void* AllocAtEdge(size_t bytes) {
  if (bytes == 0) bytes = 1;
  size_t page = PageSize();
  size_t readable = (bytes + page - 1) / page * page;
  auto* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, readable + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!base) return nullptr;
  DWORD previous = 0;
  if (!VirtualProtect(base + readable, page, PAGE_NOACCESS, &previous)) {
    VirtualFree(base, 0, MEM_RELEASE);
    return nullptr;
  }
  return base + readable - bytes;
}

// The block's pages are found from its address, so callers keep only the block pointer.
void ReleaseAtEdge(void* block) {
  MEMORY_BASIC_INFORMATION region = {};
  if (VirtualQuery(block, &region, sizeof region) == sizeof region && region.AllocationBase)
    VirtualFree(region.AllocationBase, 0, MEM_RELEASE);
}

// Region by region, without touching the memory (a guard page stays a guard page).
bool IsReadableRange(const void* p, size_t bytes) {
  auto* at = static_cast<const uint8_t*>(p);
  const uint8_t* end = at + bytes;
  if (end < at) return false;
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  while (at < end) {
    MEMORY_BASIC_INFORMATION region = {};
    if (VirtualQuery(at, &region, sizeof region) != sizeof region) return false;
    if (region.State != MEM_COMMIT || !(region.Protect & kReadable) || (region.Protect & PAGE_GUARD)) return false;
    at = static_cast<const uint8_t*>(region.BaseAddress) + region.RegionSize;
  }
  return true;
}

// Somewhere inside the page rather than its first byte: a pointer into it, not beside it.
void* NoAccessAddress() {
  static NoAccessPage page;
  return page.base() ? static_cast<uint8_t*>(page.base()) + 64 : reinterpret_cast<void*>(uintptr_t{0x10});
}

}  // namespace simphone
