#include "base/foreign_memory.h"

#include "base/client_memory.h"
#include "base/fault_guard.h"
#include "base/pointer_check.h"
#include "base/result.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <limits>

namespace phoneapi {
namespace {

// Entries are copied a run at a time into a buffer of this size under one guard, then
// handed over one by one: a guard per entry would cost more than the copy of a small
// record. A whole run of a log reply's entries fits.
constexpr size_t kRunBytes = 2048;

// `bytes` bytes from `from` to `to` under a fault guard; false when the copy faulted. The
// copy runs in the guarded body, which the guard calls out of line, so a fault anywhere in
// it (the library's memcpy among it) is inside the guard's scope.
bool CopyGuarded(void* to, const void* from, size_t bytes) {
  return GuardedCall([&] { std::memcpy(to, from, bytes); }) == RC_OK;
}

}  // namespace

// The bound is found once, from the array's start. The entries inside it are copied a run
// at a time; a run that faults is copied again entry by entry, each under a guard of its
// own, so an array that ends (or is unmapped) partway stops the read at exactly that
// entry, with every entry before it handed over.
uint32_t ReadForeignEntries(const void* array, size_t count, size_t entrySize, void* entry, ForeignEntryVisit visit,
                            void* context) {
  if (count == 0) return RC_OK;
  if (!IsReadablePointer(array)) return RC_UNEXPECTED_EXCEPTION;
  const size_t inside = EntriesInsideArray(array, count, entrySize);
  const auto* at = static_cast<const uint8_t*>(array);
  alignas(16) uint8_t run[kRunBytes];
  const size_t perRun = entrySize <= sizeof run ? sizeof run / entrySize : 1;
  for (size_t i = 0; i < inside;) {
    const size_t entries = std::min(perRun, inside - i);
    const bool copiedRun = entries > 1 && CopyGuarded(run, at, entries * entrySize);
    for (size_t k = 0; k < entries; ++k, ++i, at += entrySize) {
      if (copiedRun) {
        std::memcpy(entry, run + k * entrySize, entrySize);
      } else if (!CopyGuarded(entry, at, entrySize)) {
        return RC_UNEXPECTED_EXCEPTION;
      }
      if (visit != nullptr) RETURN_IF_NOT_OK(visit(context));
    }
  }
  return inside < count ? RC_UNEXPECTED_EXCEPTION : RC_OK;
}

bool ReadForeign(void* to, const void* from, size_t bytes) {
  return ReadForeignEntries(from, 1, bytes, to, nullptr, nullptr) == RC_OK;
}

// An unreadable source faults inside the guard (on its first character), which gives null
// as a failed readability test would, without the test's cost on every text.
BSTR CopyString(const wchar_t* source) {
  if (source == nullptr) return nullptr;
  BSTR copy = nullptr;
  GuardedCall([&] {
    // Measured before anything is allocated, so a text that runs into unreadable memory
    // faults with nothing to release.
    const size_t length = std::wcslen(source);
    if (length <= std::numeric_limits<UINT>::max()) copy = ::SysAllocStringLen(source, static_cast<UINT>(length));
  });
  return copy;
}

}  // namespace phoneapi
