#pragma once
// Helpers shared by the two call-control handlers: heap blocks and system strings for the
// records they build, the call identifier's flag bits, the phone's number-type byte, and
// how far an array handed over by a message library can be read.
//
// Everything here accepts foreign memory (the message library's records, the client's
// number text) and never faults or throws: a text that cannot be read gives null, an
// allocation that fails gives null.
#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <cstdint>

namespace phoneapi {

// True for the results with which a binding answers without reaching its library (not
// loaded, or without the entry point): the library then saw nothing of the request.
bool LibraryNotReached(uint32_t result);

// `size` zero-filled bytes of the process heap; null when the heap cannot supply them.
void* HeapAllocZero(size_t size);

// A system string copy of the zero-terminated UTF-16 text at `source`; null when the
// source is null or unreadable, runs into unreadable memory before its terminator, or the
// copy cannot be allocated.
BSTR CopyString(const wchar_t* source);

// Clears the four high bits (0x10, 0x20, 0x40, 0x80) of a non-zero call identifier and
// sets `flags` to the highest of them that was set; `flags` is left alone when none was
// and when the identifier is 0. The caller starts `flags` at 0.
void StripCallIdFlags(uint8_t& callId, uint8_t& flags);

// Folds a non-zero number-type byte of the phone: bits 0x10 and 0x20 cleared, then 7
// becomes 4. 0 stays 0.
void NormalizeNumberType(uint8_t& numberType);

// Copies `bytes` bytes of foreign memory to `to`; false (and `to` partly written) when
// `from` is null or the memory is not readable that far.
bool ReadForeign(void* to, const void* from, size_t bytes);

// A copy of the record of type T at `from`; false as for ReadForeign.
template <class T>
bool ReadForeign(T& to, const void* from) {
  return ReadForeign(&to, from, sizeof(T));
}

// How many of `count` elements of `elementSize` bytes at `array` may be read: when the
// array is a block of the process heap (the service libraries allocate there), no more
// than the block holds, so a count larger than the array never reads past it. Memory of
// any other kind keeps `count`; its end is found by the readers' fault guards.
size_t ReadableElements(const void* array, size_t elementSize, size_t count);

}  // namespace phoneapi
