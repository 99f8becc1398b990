#pragma once
// Memory that ends in the middle of a record: two fresh pages, the second made
// PAGE_NOACCESS. The one no-access-page helper of the tests (the simulator has its own,
// for the replies it builds).
// - Straddle(record, n): a client record that starts n bytes before the unreadable page,
//   so its first byte passes the library's pointer check while the rest of it (from byte
//   n on) faults when touched.
// - AtEnd(bytes, size): a reply or text whose last byte is the last readable one.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace phonetest {

// The platform's page size.
inline size_t PageSize() {
  SYSTEM_INFO system = {};
  ::GetSystemInfo(&system);
  return system.dwPageSize;
}

class PageEdge {
 public:
  PageEdge() : page_(PageSize()) {
    base_ = static_cast<uint8_t*>(::VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD previous = 0;
    protected_ = base_ != nullptr && ::VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &previous);
  }
  ~PageEdge() {
    if (base_ != nullptr) ::VirtualFree(base_, 0, MEM_RELEASE);
  }
  PageEdge(const PageEdge&) = delete;
  PageEdge& operator=(const PageEdge&) = delete;

  // True when the two pages exist and the second is unreadable.
  explicit operator bool() const { return protected_; }

  // The first `readable` bytes of `record` copied to just before the unreadable page; the
  // returned address is where the record then starts.
  template <class Record>
  Record* Straddle(const Record& record, size_t readable) {
    uint8_t* at = base_ + page_ - readable;
    std::memcpy(at, &record, readable < sizeof record ? readable : sizeof record);
    return reinterpret_cast<Record*>(at);
  }

  // `size` bytes copied so that they end where the readable memory ends (a reply whose
  // last byte is the last readable one); the returned address is where they start.
  const void* AtEnd(const void* bytes, size_t size) {
    uint8_t* at = base_ + page_ - size;
    std::memcpy(at, bytes, size);
    return at;
  }

  // The first address of the unreadable page.
  const void* Unreadable() const { return base_ + page_; }

 private:
  size_t page_ = 0;
  uint8_t* base_ = nullptr;
  bool protected_ = false;
};

// One page holding a copy of a record that may be read but not written, as a client's
// record in read-only memory. Hold copies a record in and protects the page; Held reads
// what the page holds.
class ReadOnlyPage {
 public:
  ReadOnlyPage() : page_(PageSize()) {
    base_ = static_cast<uint8_t*>(::VirtualAlloc(nullptr, page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  }
  ~ReadOnlyPage() {
    if (base_ != nullptr) ::VirtualFree(base_, 0, MEM_RELEASE);
  }
  ReadOnlyPage(const ReadOnlyPage&) = delete;
  ReadOnlyPage& operator=(const ReadOnlyPage&) = delete;

  explicit operator bool() const { return base_ != nullptr; }

  // `record` copied to the start of the page, which is then read-only; null when the
  // protection cannot be changed.
  template <class Record>
  Record* Hold(const Record& record) {
    DWORD previous = 0;
    if (!::VirtualProtect(base_, page_, PAGE_READWRITE, &previous)) return nullptr;
    std::memcpy(base_, &record, sizeof record);
    if (!::VirtualProtect(base_, page_, PAGE_READONLY, &previous)) return nullptr;
    return reinterpret_cast<Record*>(base_);
  }

  template <class Record>
  const Record* Held() const {
    return reinterpret_cast<const Record*>(base_);
  }

 private:
  size_t page_ = 0;
  uint8_t* base_ = nullptr;
};

// How much of a straddling record is readable: only its first byte (the size field itself
// runs into the unreadable page), or its whole size field and nothing after it.
inline constexpr size_t kFirstByteOnly = 1;
inline constexpr size_t kSizeFieldOnly = sizeof(uint32_t);

}  // namespace phonetest
