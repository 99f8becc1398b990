#pragma once
// Helpers shared by the two call-control handlers: the call identifier's flag bits and
// the phone's number-type byte. The heap blocks and system strings of their records
// (HeapAllocZero, CopyString) and the reads of a library's records and arrays
// (ReadForeign, ReadForeignArray) come from the base layer.
#include <cstdint>

namespace phoneapi {

// Clears the four high bits (0x10, 0x20, 0x40, 0x80) of a non-zero call identifier and
// sets `flags` to the highest of them that was set; `flags` is left alone when none was
// and when the identifier is 0. The caller starts `flags` at 0.
void StripCallIdFlags(uint8_t& callId, uint8_t& flags);

// Folds a non-zero number-type byte of the phone: bits 0x10 and 0x20 cleared, then 7
// becomes 4. 0 stays 0.
void NormalizeNumberType(uint8_t& numberType);

}  // namespace phoneapi
