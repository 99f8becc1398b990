#include "eventlog/stored_log_items.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "base/client_memory.h"
#include "base/fault_guard.h"
#include "base/pointer_check.h"

namespace phoneapi {
namespace {

// The six time-stamp fields as one number, year first, so that a greater key is a later
// time; each field compares as an unsigned number, as the phone gave it.
uint64_t TimeKey(const ELOG_ITEM& item) {
  return static_cast<uint64_t>(item.year) << 40 | static_cast<uint64_t>(item.month) << 32 |
         static_cast<uint64_t>(item.day) << 24 | static_cast<uint64_t>(item.hour) << 16 |
         static_cast<uint64_t>(item.minute) << 8 | item.second;
}

// An item with its time key, as the ordering works on them.
struct Keyed {
  uint64_t key;
  ELOG_ITEM* item;
};

// Newest first, equal keys in their order: a radix sort over the key's seven bytes, least
// significant first, each pass a stable counting sort on the inverted byte (so greater
// keys come first); a pass over a byte that every key shares is skipped, as the year and
// often the month are. Linear in the number of items, so that ordering a long log costs
// no more per item than reading it.
void SortNewestFirst(std::vector<Keyed>& keyed) {
  if (keyed.size() < 2) return;
  std::vector<Keyed> sorted(keyed.size());
  for (unsigned shift = 0; shift < 56; shift += 8) {
    size_t offsets[256] = {};
    for (const Keyed& k : keyed) ++offsets[0xFF - ((k.key >> shift) & 0xFF)];
    if (offsets[0xFF - ((keyed.front().key >> shift) & 0xFF)] == keyed.size()) continue;
    size_t next = 0;
    for (size_t& offset : offsets) next += std::exchange(offset, next);
    for (const Keyed& k : keyed) sorted[offsets[0xFF - ((k.key >> shift) & 0xFF)]++] = k;
    keyed.swap(sorted);
  }
}

// Newest first: the order of the stored items, compared on the items themselves.
bool Newer(const OwnedLogItem& a, const OwnedLogItem& b) { return TimeKey(*a) > TimeKey(*b); }

// Writes the 80 bytes of `copy` into the client's record (a plain copy, no destructor:
// it runs under a fault guard).
void WriteClientItem(ELOG_ITEM* client, const ELOG_ITEM* copy) { std::memcpy(client, copy, sizeof *copy); }

}  // namespace

// Texts first (each field cleared before its string goes), then the record, wiped.
void LogItemRelease::operator()(ELOG_ITEM* item) const {
  if (!IsReadablePointer(item)) return;
  ReleaseString(TakeFromRecord(item->text2));
  ReleaseString(TakeFromRecord(item->text1));
  ReleaseBlock(item, true);
}

// Zero-filled, so padding and fields a handler does not set read as zero.
OwnedLogItem NewLogItem() {
  return OwnedLogItem(static_cast<ELOG_ITEM*>(HeapAllocZero(sizeof(ELOG_ITEM))));
}

// The copy keeps the stored text's length, embedded zeros included. A stored text is the
// library's own system string, so a null test is the whole check.
BSTR CopyStoredText(BSTR text) {
  if (text == nullptr) return nullptr;
  return ::SysAllocStringLen(text, ::SysStringLen(text));
}

// Delivery order is arrival order, after everything stored before.
void StoredLogItems::Append(OwnedLogItem item) {
  SettleTimeOrder();
  items_.push_back(std::move(item));
  settled_ = items_.size();
}

// Held behind the settled items until SettleTimeOrder places it.
void StoredLogItems::InsertByTime(OwnedLogItem item) { items_.push_back(std::move(item)); }

// The new items sorted by their keys (SortNewestFirst) and put back in that order, then
// merged with the settled ones, a settled item before a new one with the same time stamp:
// the order the one-by-one insertion gives. The keys are (time key, item) pairs, so the
// sort never reaches into the items themselves; the merge does only when a read that was
// not ended left items settled. Without memory for the keys, the same order in place.
void StoredLogItems::SettleTimeOrder() {
  if (settled_ == items_.size()) return;
  const size_t added = items_.size() - settled_;
  std::vector<Keyed> keyed;
  const uint32_t sorted = CatchAsResult([&] {
    keyed.reserve(added);
    for (size_t i = settled_; i < items_.size(); ++i) keyed.push_back({TimeKey(*items_[i]), items_[i].get()});
    SortNewestFirst(keyed);
    return RC_OK;
  });
  if (sorted != RC_OK) {
    SettleTimeOrderInPlace();
    return;
  }
  // Ownership moves only now that nothing can throw: each slot of the new items gives up
  // its item and takes the one the sort put there.
  for (size_t i = settled_; i < items_.size(); ++i) items_[i].release();
  for (size_t i = 0; i < added; ++i) items_[settled_ + i].reset(keyed[i].item);
  MergeSettled();
}

// A stable sort and a stable merge, each with a buffer when one can be had and in place
// when not (the standard library's), comparing the items' time keys directly.
void StoredLogItems::SettleTimeOrderInPlace() {
  std::stable_sort(items_.begin() + static_cast<ptrdiff_t>(settled_), items_.end(), Newer);
  MergeSettled();
}

// The settled items and the sorted new ones behind them become one order; stable, so a
// settled item stays before a new one with the same time stamp.
void StoredLogItems::MergeSettled() {
  std::inplace_merge(items_.begin(), items_.begin() + static_cast<ptrdiff_t>(settled_), items_.end(), Newer);
  settled_ = items_.size();
}

// The stored item keeps its own texts; the client's copies are released by FreeLogItem.
uint32_t StoredLogItems::CopyOut(ELOG_ITEM* client) {
  const ELOG_ITEM& stored = *items_[position_];
  ELOG_ITEM copy = stored;
  // The client's texts are made first and written with the record, so a record that
  // faults on the write leaves nothing allocated that nobody owns.
  copy.text2 = CopyStoredText(stored.text2);
  copy.text1 = CopyStoredText(stored.text1);
  const uint32_t written = GuardedCall([&] {
    WriteClientItem(client, &copy);
    return RC_OK;
  });
  if (written != RC_OK) {
    ReleaseString(copy.text2);
    ReleaseString(copy.text1);
    return written;
  }
  ++position_;
  PrefetchAhead();
  return RC_OK;
}

// A read in time order visits the stored records and their texts in an order unrelated to
// where the heap put them; once a log outgrows the processor's caches, each item would
// wait for memory three times over. Asking for the next item's texts and the one after
// it now lets those loads run while the client handles the item just delivered.
void StoredLogItems::PrefetchAhead() const {
  if (position_ + 1 < settled_) __builtin_prefetch(items_[position_ + 1].get());
  if (position_ < settled_) {
    const ELOG_ITEM* next = items_[position_].get();
    __builtin_prefetch(next->text1);
    __builtin_prefetch(next->text2);
  }
}

// Every item, settled or not, goes with its texts.
void StoredLogItems::Release() {
  items_.clear();
  settled_ = 0;
  position_ = 0;
}

}  // namespace phoneapi
