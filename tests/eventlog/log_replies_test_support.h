#pragma once
// What the event-log converters' tests share: heap blocks of an exact size (the bound the
// library reads a reply's array by), and the items a store delivers.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eventlog/stored_log_items.h"

namespace phonetest {

// A zero-filled block of the process heap holding `count` entries, freed with the owner.
template <class T>
class HeapEntries {
 public:
  explicit HeapEntries(size_t count)
      : entries_(static_cast<T*>(::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, count * sizeof(T)))) {}
  ~HeapEntries() { ::HeapFree(::GetProcessHeap(), 0, entries_); }
  HeapEntries(const HeapEntries&) = delete;
  HeapEntries& operator=(const HeapEntries&) = delete;
  T& operator[](size_t i) { return entries_[i]; }
  T* get() const { return entries_; }

 private:
  T* entries_;
};

// An item as the store delivers it, its texts taken out of the system strings.
struct DeliveredItem {
  ELOG_ITEM raw;
  std::wstring text1, text2;
};

inline std::vector<DeliveredItem> DeliveredItems(phoneapi::StoredLogItems& store) {
  std::vector<DeliveredItem> items;
  store.ResetReadPosition();
  while (store.HasItemAtReadPosition()) {
    DeliveredItem item = {};
    item.raw.size = sizeof item.raw;
    EXPECT_EQ(store.CopyOut(&item.raw), 0u);
    item.text1 = item.raw.text1 ? item.raw.text1 : L"<null>";
    item.text2 = item.raw.text2 ? item.raw.text2 : L"<null>";
    ::SysFreeString(item.raw.text1);
    ::SysFreeString(item.raw.text2);
    items.push_back(item);
  }
  return items;
}

}  // namespace phonetest
