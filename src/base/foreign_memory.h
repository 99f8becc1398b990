#pragma once
// Reads of memory the library does not own and cannot trust: the records, arrays and
// texts a message library's reply or incoming message points to, and a client's texts.
// Every read goes through a fault guard of its own and reports a fault as failure, so a
// malformed record can end a conversion but never the process. Nothing here throws.
//
// Typical usage (a converter of a library's record):
//   DxifCallNumber block = {};
//   if (!ReadForeign(block, message.numbers + i)) return RC_UNEXPECTED_EXCEPTION;
//   entry.number = CopyString(block.number);   // null for a text that cannot be read
#include <windows.h>
#include <oleauto.h>

#include <cstddef>

namespace phoneapi {

// Copies `bytes` bytes of foreign memory to `to`; false (and `to` partly written) when
// `from` is null or unreadable, or the memory is not readable that far.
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
