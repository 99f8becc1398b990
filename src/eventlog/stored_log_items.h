#pragma once
// The items of an event-log read, as a handler keeps them between ReadBegin and ReadEnd:
// records of the process heap that the store owns together with their two texts, in the
// order in which ReadNext delivers them, and the read position.
//
// Typical usage (a handler's read operations, under the handler's read lock):
//   OwnedLogItem item = NewLogItem();          // zero-filled; null when out of memory
//   ... fill *item ...
//   store.Append(std::move(item));             // DXIF: delivered in reply order
//   store.InsertByTime(std::move(other));      // Z7: newest first, see below
//   store.SettleTimeOrder();                   // once, at the end of the fetch
//   if (store.HasItemAtReadPosition()) store.CopyOut(clientItem);
//   store.Release();                           // ReadEnd
//
// Time order: the items given to InsertByTime end up exactly where inserting each one,
// in turn, before the first stored item with an older time stamp would put it: newest
// first, items with equal time stamps in the order of their insertion, items already
// stored before them. Inserting one by one would cost a walk per item; the store instead
// collects them behind the settled items and merges them in once (a stable radix sort on
// the time stamp, then a stable merge), so a fetch of n items costs O(n). The sort's keys
// need storage of their own; when that cannot be had, the same order is made in place
// (a stable sort and merge that use no more memory than they can get), so settling never
// fails. Until SettleTimeOrder runs the new items are not delivered.
//
// Threading: none of its own; the handler's read lock serialises every use.
#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "phoneapi.h"

namespace phoneapi {

// Releases a stored item: its texts, then the record, wiped, to the process heap.
struct LogItemRelease {
  void operator()(ELOG_ITEM* item) const;
};
using OwnedLogItem = std::unique_ptr<ELOG_ITEM, LogItemRelease>;

// A zero-filled 80-byte record of the process heap; null when it cannot be allocated.
OwnedLogItem NewLogItem();

// A system string copy of a stored text (its exact length); null for null or when the
// copy cannot be allocated.
BSTR CopyStoredText(BSTR text);

class StoredLogItems {
 public:
  StoredLogItems() = default;
  StoredLogItems(const StoredLogItems&) = delete;
  StoredLogItems& operator=(const StoredLogItems&) = delete;

  // Adds an item after every stored one (items given to InsertByTime are settled first).
  // Throws std::bad_alloc when the store cannot grow; the item is then released.
  void Append(OwnedLogItem item);
  // Adds an item in time order (see the header comment); delivered after SettleTimeOrder.
  // Throws std::bad_alloc as Append does.
  void InsertByTime(OwnedLogItem item);
  // Merges the items given to InsertByTime since the last call into the stored order.
  // Never fails: without memory for the keys it orders in place.
  void SettleTimeOrder();
  // The same order made in place, as SettleTimeOrder does when the keys find no memory
  // (for the tests, which cannot make an allocation fail inside this program).
  void SettleTimeOrderInPlace();

  bool HasItemAtReadPosition() const { return position_ < settled_; }
  // Copies the item at the read position into the client's record, with new copies of
  // its texts, and advances the position. A record that cannot be written gives
  // 0x80100010 with nothing allocated left behind and the position unchanged.
  uint32_t CopyOut(ELOG_ITEM* client);
  void ResetReadPosition() { position_ = 0; }
  // Releases every stored item and puts the read position back to the start.
  void Release();

 private:
  // Starts the loads of the items the next reads will deliver (a hint; reads nothing).
  void PrefetchAhead() const;
  // Merges the sorted new items into the settled ones; all are settled afterwards.
  void MergeSettled();

  // The settled items in delivery order, then InsertByTime's items in insertion order.
  std::vector<OwnedLogItem> items_;
  size_t settled_ = 0;  // how many of items_ are in delivery order
  uint32_t position_ = 0;
};

}  // namespace phoneapi
