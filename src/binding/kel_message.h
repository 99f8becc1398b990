#pragma once
// The Kel connection handle and the start of every Kel message record. Records are owned
// by the caller (on its stack, zero-filled before the first request); the library writes
// the reply into the same record and may attach blocks it allocated.
#include <cstdint>

namespace phoneapi {

using KelConnectionHandle = void*;

struct KelMessageHeader {
  uint32_t size;  // size of the record in bytes
};
static_assert(sizeof(KelMessageHeader) == 4);

}  // namespace phoneapi
