#pragma once
// Reads of memory the library does not own and cannot trust: the records, arrays and
// texts a message library's reply or incoming message points to, and a client's texts.
// Every read goes through a fault guard of its own and reports a fault as failure, so a
// malformed record can end a conversion but never the process. Nothing here throws.
//
// The one reader of foreign arrays is ReadForeignArray. A library's record says how many
// entries its array holds, and the count may be wrong. The array is read only as far as
// it is the array's own:
// - when the array is a block of the process heap (as the service libraries allocate
//   theirs), as far as the block reaches: a count larger than the block never reads the
//   heap's neighbouring blocks as entries;
// - any other memory, as far as it can be read.
// The entries inside that bound are handed over in order, each as a copy; a count that
// reaches beyond it ends the read with 0x80100010 once they have been. A single record
// (ReadForeign) is the one-entry case: a payload shorter than the fields read from it
// is refused whole, heap block or not.
//
// Typical usage (a converter of a library's reply):
//   RETURN_IF_NOT_OK(ReadForeignArray(reply.entries, reply.entryCount, [&](const DxifLogEntry& entry) {
//     return StoreEntry(entry, stored);     // a copy, handed over outside any fault guard
//   }));
//   DxifCallNumber block = {};
//   if (!ReadForeign(block, message.number)) return RC_UNEXPECTED_EXCEPTION;
//   entry.number = CopyString(block.number);   // null for a text that cannot be read
#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/callback_thunk.h"
#include "phoneapi.h"

namespace phoneapi {

// What ReadForeignEntries calls for each entry, once its copy is in place.
using ForeignEntryVisit = uint32_t (*)(void* context);

// The reader's steps: each of the `count` entries of `entrySize` bytes at `array` inside
// the bound above is copied to `entry` (`entrySize` bytes of the caller's) under a fault
// guard, then `visit(context)` runs outside any guard (no visit: the copy is all). RC_OK
// when every entry was read and visited; the first non-zero result of a visit, which ends
// the read; 0x80100010 when `array` is null or unreadable (and `count` not 0), when an
// entry cannot be read, or when `count` reaches beyond the array's heap block.
uint32_t ReadForeignEntries(const void* array, size_t count, size_t entrySize, void* entry, ForeignEntryVisit visit,
                            void* context);

// The `count` entries of type T at `array`, each copy handed to `visit(const T&)`, which
// returns a result code (a non-zero one ends the read) or nothing. A visit may allocate
// and hold owners: it runs outside the guards. Results as ReadForeignEntries.
template <class T, class Visit>
uint32_t ReadForeignArray(const T* array, size_t count, Visit&& visit) {
  static_assert(std::is_trivially_copyable_v<T>, "entries are copied byte by byte");
  T entry{};
  auto visitCopy = [&] { return visit(static_cast<const T&>(entry)); };
  return ReadForeignEntries(array, count, sizeof(T), &entry, &ResultThunk<decltype(visitCopy)>, ContextOf(visitCopy));
}

// Copies the `bytes` bytes of the foreign record at `from` to `to`; false (and `to`
// partly written) when `from` is null or unreadable, when the memory is not readable that
// far, or when `from` is a heap block shorter than `bytes`.
bool ReadForeign(void* to, const void* from, size_t bytes);

// A copy of the record of type T at `from`; false as for ReadForeign.
template <class T>
bool ReadForeign(T& to, const void* from) {
  return ReadForeign(&to, from, sizeof(T));
}

// A system string copy of the zero-terminated UTF-16 text at `source`; null when the
// source is null or unreadable, runs into unreadable memory before its terminator, or the
// copy cannot be allocated. The text is measured before anything is allocated.
BSTR CopyString(const wchar_t* source);

}  // namespace phoneapi
