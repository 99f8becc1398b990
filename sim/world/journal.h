#pragma once
// The journal: every call that reached a service library and every callback delivered,
// in order, with its arguments and byte copies of the record and of the blocks it
// pointed to. Guarded by the world lock.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "../include/simphone.h"

namespace simphone {

struct JournalEntry {
  SIM_JOURNAL_ENTRY head{};
  std::vector<uint8_t> record;
  std::vector<std::vector<uint8_t>> blocks;
};

class Journal {
 public:
  // Appends an entry and returns its index (its result is filled in by SetResult).
  uint32_t Add(uint32_t library, uint32_t kind, const char* entry, uint32_t message,
               std::initializer_list<uint64_t> args);
  void SetResult(uint32_t index, uint32_t result);
  // Copies size bytes of caller memory as the entry's record (nothing when unreadable).
  void SetRecord(uint32_t index, const void* record, size_t size);
  void AddBlock(uint32_t index, const void* block, size_t size);
  // A zero-terminated UTF-16 string, copied with its terminator.
  void AddString(uint32_t index, const wchar_t* text);
  const JournalEntry* Get(uint32_t index) const { return index < entries_.size() ? &entries_[index] : nullptr; }
  uint32_t Count() const { return static_cast<uint32_t>(entries_.size()); }
  void Clear() { entries_.clear(); }

 private:
  std::vector<JournalEntry> entries_;
  uint32_t sequence_ = 0;
};

}  // namespace simphone
