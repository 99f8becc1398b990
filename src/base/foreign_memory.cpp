#include "base/foreign_memory.h"

#include "base/client_memory.h"
#include "base/fault_guard.h"
#include "base/pointer_check.h"
#include "base/result.h"

namespace phoneapi {
namespace {

// `bytes` bytes from `from` to `to` under a fault guard, byte by byte through volatile
// loads, so that no copy is inlined outside the guard; false when the copy faulted.
bool CopyGuarded(void* to, const void* from, size_t bytes) {
  return GuardedCall([&] {
           const volatile uint8_t* source = static_cast<const volatile uint8_t*>(from);
           uint8_t* target = static_cast<uint8_t*>(to);
           for (size_t i = 0; i < bytes; ++i) target[i] = source[i];
         }) == RC_OK;
}

}  // namespace

// The bound is found once, from the array's start; each entry is then copied under a guard
// of its own, so an array that ends (or is unmapped) partway stops the read at that entry.
uint32_t ReadForeignEntries(const void* array, size_t count, size_t entrySize, void* entry, ForeignEntryVisit visit,
                            void* context) {
  if (count == 0) return RC_OK;
  if (!IsReadablePointer(array)) return RC_UNEXPECTED_EXCEPTION;
  const size_t inside = EntriesInsideArray(array, count, entrySize);
  const auto* at = static_cast<const uint8_t*>(array);
  for (size_t i = 0; i < inside; ++i, at += entrySize) {
    if (!CopyGuarded(entry, at, entrySize)) return RC_UNEXPECTED_EXCEPTION;
    if (visit != nullptr) RETURN_IF_NOT_OK(visit(context));
  }
  return inside < count ? RC_UNEXPECTED_EXCEPTION : RC_OK;
}

bool ReadForeign(void* to, const void* from, size_t bytes) {
  return ReadForeignEntries(from, 1, bytes, to, nullptr, nullptr) == RC_OK;
}

BSTR CopyString(const wchar_t* source) {
  if (!IsReadablePointer(source)) return nullptr;
  BSTR copy = nullptr;
  GuardedCall([&] {
    // Measured before anything is allocated, so a text that runs into unreadable memory
    // faults with nothing to release.
    const volatile wchar_t* cursor = source;
    UINT length = 0;
    while (cursor[length] != 0) ++length;
    copy = ::SysAllocStringLen(source, length);
  });
  return copy;
}

}  // namespace phoneapi
