/*
 * Reroutes a loaded module's by-name imports through small machine-code thunks that count the call
 * and then jump to the real function. Install collects the import slots, builds one thunk for each
 * and writes its address into the slot; names_ and thunks_ then hold name and counter at the same
 * index. Snapshot copies the counters, Difference subtracts two snapshots taken around an
 * operation, and PrintPerOperation sorts the result and divides it by the number of operations.
 */
#include "import_call_counter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace bench {

// lock inc qword [rip+8]; jmp qword [rip+10]; then the counter and the target.
struct ImportCallCounter::Thunk {
  // The first instruction ends at offset 8, so rip+8 is offset 16, calls; the jump ends at 14, so
  // rip+10 is offset 24, target. Moving a field means changing the displacements in kCode.
  uint8_t code[16];
  volatile uint64_t calls;
  uint64_t target;
};

bool ImportCallCounter::Install(HMODULE module) {
  static_assert(sizeof(Thunk) == 32, "the code reaches its counter and target at fixed offsets");
  if (module == nullptr) return false;
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) return false;
  // Collected before anything is patched, because the thunk block is sized from the count; a false
  // return leaves the module unchanged.
  std::vector<std::pair<IMAGE_THUNK_DATA*, std::string>> slots;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); d->Name != 0; ++d) {
    const char* dll = reinterpret_cast<const char*>(base + d->Name);
    // The loader has overwritten the address table with addresses, so the names come from the
    // parallel lookup table, walked in step with it.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
    auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++entries) {
      // An import by ordinal carries no name; it keeps its direct address and is not counted.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      slots.emplace_back(entries, std::string(dll) + "!" + reinterpret_cast<const char*>(byName->Name));
    }
  }
  if (slots.empty()) return false;
  auto* memory = static_cast<Thunk*>(
      ::VirtualAlloc(nullptr, slots.size() * sizeof(Thunk), MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  if (memory == nullptr) return false;
  for (size_t i = 0; i < slots.size(); ++i) {
    Thunk* thunk = &memory[i];
    static const uint8_t kCode[16] = {0xF0, 0x48, 0xFF, 0x05, 0x08, 0x00, 0x00, 0x00,   // lock inc [rip+8]
                                      0xFF, 0x25, 0x0A, 0x00, 0x00, 0x00, 0x90, 0x90};  // jmp [rip+10]
    std::memcpy(thunk->code, kCode, sizeof kCode);
    thunk->calls = 0;
    IMAGE_THUNK_DATA* entry = slots[i].first;
    // Must be set before the slot is redirected, as another thread may call through it at once.
    thunk->target = entry->u1.Function;
    DWORD oldProtection = 0;
    ::VirtualProtect(&entry->u1.Function, sizeof(entry->u1.Function), PAGE_READWRITE, &oldProtection);
    entry->u1.Function = reinterpret_cast<ULONG_PTR>(thunk);
    ::VirtualProtect(&entry->u1.Function, sizeof(entry->u1.Function), oldProtection, &oldProtection);
    names_.push_back(slots[i].second);
    thunks_.push_back(thunk);
  }
  ::FlushInstructionCache(::GetCurrentProcess(), memory, slots.size() * sizeof(Thunk));
  return true;
}

std::vector<ImportCount> ImportCallCounter::Snapshot() const {
  std::vector<ImportCount> counts(names_.size());
  for (size_t i = 0; i < names_.size(); ++i) counts[i] = {names_[i], thunks_[i]->calls};
  return counts;
}

std::vector<ImportCount> ImportCallCounter::Difference(const std::vector<ImportCount>& before,
                                                       const std::vector<ImportCount>& after) {
  std::vector<ImportCount> changed;
  // Entries are paired by index, so both snapshots must come from the same counter.
  for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
    if (after[i].calls != before[i].calls) changed.push_back({after[i].name, after[i].calls - before[i].calls});
  }
  return changed;
}

void PrintPerOperation(const char* label, std::vector<ImportCount> counts, uint32_t operations) {
  std::sort(counts.begin(), counts.end(), [](const ImportCount& a, const ImportCount& b) {
    return a.calls != b.calls ? a.calls > b.calls : a.name < b.name;
  });
  double total = 0;
  for (const ImportCount& c : counts) total += static_cast<double>(c.calls);
  char text[160];
  std::snprintf(text, sizeof text, "  %s: %.1f imported calls per operation:", label, total / operations);
  // Lines of at most 120 characters, the later ones indented.
  std::string line = text;
  for (const ImportCount& c : counts) {
    // KERNEL32.dll!CreateEventW with 20 calls in 10 operations prints as CreateEventW 2.
    const size_t bang = c.name.find('!');
    std::snprintf(text, sizeof text, " %s %.2g", c.name.substr(bang == std::string::npos ? 0 : bang + 1).c_str(),
                  static_cast<double>(c.calls) / operations);
    // A line of 118 characters cannot take a 5-character entry: it is printed, and the entry
    // starts the next line.
    if (line.size() + std::strlen(text) > 120) {
      std::printf("%s\n", line.c_str());
      line = "   ";
    }
    line += text;
  }
  std::printf("%s\n", line.c_str());
}

}  // namespace bench
