#pragma once
// Reads of the memory a message library's reply points to. A reply is outside input: an
// entry or sub-block count larger than its array, a text pointer into unreadable memory,
// a text that runs into unreadable memory without a terminator. Every read of such memory
// goes through these two routines, which fault under a guard of their own and report it,
// so a malformed reply can end a conversion but never the process.
#include <windows.h>
#include <oleauto.h>

#include <cstddef>

namespace phoneapi {

// Copies `bytes` bytes from reply memory; false (with `to` partly written) when the
// memory is not readable that far.
bool ReadReplyBytes(void* to, const void* from, size_t bytes);

// A system string copy of a zero-terminated text of reply memory. Null when `text` is
// null or unreadable, when no terminator is found before readable memory ends, or when
// the copy cannot be allocated.
BSTR CopyReplyText(const wchar_t* text);

}  // namespace phoneapi
