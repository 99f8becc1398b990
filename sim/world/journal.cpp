/*
 * Appends calls and callbacks to one vector and fills in the details afterwards: the caller keeps
 * the index that Add returns and passes it to the record, block, string and result setters.
 * Foreign memory is copied through SafeCopy into a fresh buffer first, so an entry holds no
 * pointer into it. No method takes a lock itself.
 */
#include "journal.h"

#include <windows.h>

#include <cstring>

#include "allocations.h"

namespace simphone {

// Beyond this many entries the oldest half is dropped, so that a long demo does not
// grow without bound; sequence numbers keep counting.
constexpr size_t kJournalLimit = 200000;

uint32_t Journal::Add(uint32_t library, uint32_t kind, const char* entry, uint32_t message,
                      std::initializer_list<uint64_t> args) {
  if (entries_.size() >= kJournalLimit) entries_.erase(entries_.begin(), entries_.begin() + kJournalLimit / 2);
  JournalEntry e;
  e.head.size = sizeof(SIM_JOURNAL_ENTRY);
  e.head.sequence = sequence_++;
  e.head.library = library;
  e.head.kind = kind;
  // The head starts zeroed and the last byte is never written, so a name too long is cut but still
  // terminated.
  strncpy(e.head.entry, entry, sizeof(e.head.entry) - 1);
  e.head.thread_id = GetCurrentThreadId();
  e.head.message = message;
  size_t i = 0;
  for (uint64_t a : args)
    if (i < 6) e.head.args[i++] = a;
  entries_.push_back(std::move(e));
  return static_cast<uint32_t>(entries_.size() - 1);
}

void Journal::SetResult(uint32_t index, uint32_t result) {
  if (index < entries_.size()) entries_[index].head.result = result;
}

void Journal::SetRecord(uint32_t index, const void* record, size_t size) {
  if (index >= entries_.size() || !record || size > (1u << 20)) return;
  std::vector<uint8_t> bytes(size);
  if (!SafeCopy(bytes.data(), record, size)) return;
  entries_[index].record = std::move(bytes);
  entries_[index].head.record_size = static_cast<uint32_t>(size);
}

void Journal::AddBlock(uint32_t index, const void* block, size_t size) {
  if (index >= entries_.size()) return;
  std::vector<uint8_t> bytes(size);
  // An unreadable or null block is still appended, as an empty one, so that later blocks keep
  // their positions.
  if (block && size && !SafeCopy(bytes.data(), block, size)) bytes.clear();
  if (!block) bytes.clear();
  entries_[index].blocks.push_back(std::move(bytes));
  entries_[index].head.block_count = static_cast<uint32_t>(entries_[index].blocks.size());
}

void Journal::AddString(uint32_t index, const wchar_t* text) {
  std::wstring s;
  if (!text || !SafeReadString(text, &s)) {
    AddBlock(index, nullptr, 0);
    return;
  }
  // The terminator counts: "ab" is stored as 6 bytes.
  AddBlock(index, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
}

}  // namespace simphone
