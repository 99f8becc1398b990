// The checking dispatcher of cfg_checker.h: a thunk that keeps the call's argument
// registers, asks CheckTarget about the target in rax, and jumps to it. Compiled without
// checks of its own (-mguard=cf-nochecks): the dispatcher must not dispatch through itself.
#include "cfg_checker.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>

namespace cfgprobe {
namespace {

// Fields of IMAGE_LOAD_CONFIG_DIRECTORY64 by offset (the distribution's headers know
// only its older, shorter form).
constexpr size_t kGuardDispatchPointerOffset = 120;
constexpr size_t kGuardFunctionTableOffset = 128;
constexpr size_t kGuardFunctionCountOffset = 136;
constexpr size_t kGuardFlagsOffset = 144;
constexpr size_t kGuardFieldsEnd = 148;
constexpr uint32_t kGuardInstrumented = 0x100;      // IMAGE_GUARD_CF_INSTRUMENTED
constexpr uint32_t kGuardTablePresent = 0x400;      // IMAGE_GUARD_CF_FUNCTION_TABLE_PRESENT
constexpr uint32_t kGuardTableStrideMask = 0xF0000000;  // extra bytes per table entry
constexpr DWORD kFastFailGuardCheck = STATUS_STACK_BUFFER_OVERRUN;

std::atomic<uint64_t> gChecked{0};

// The module's load configuration, when it has one long enough for the guard fields.
const uint8_t* LoadConfigOf(HMODULE module) {
  auto* base = reinterpret_cast<const uint8_t*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG];
  if (directory.VirtualAddress == 0 || directory.Size < kGuardFieldsEnd) return nullptr;
  const uint8_t* config = base + directory.VirtualAddress;
  if (*reinterpret_cast<const uint32_t*>(config) < kGuardFieldsEnd) return nullptr;
  return config;
}

template <typename T>
T FieldAt(const uint8_t* config, size_t offset) {
  T value;
  std::memcpy(&value, config + offset, sizeof value);
  return value;
}

// Whether Windows would let an indirect call reach `target`: a target outside every module,
// or inside a module without a table of targets, may be called; one inside a module with
// a table must be one of its entries.
bool MayBeCalled(const void* target) {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(target), &module)) {
    return true;
  }
  const uint8_t* config = LoadConfigOf(module);
  if (config == nullptr) return true;
  const uint32_t flags = FieldAt<uint32_t>(config, kGuardFlagsOffset);
  if ((flags & kGuardInstrumented) == 0 || (flags & kGuardTablePresent) == 0) return true;
  const auto* table = reinterpret_cast<const uint8_t*>(FieldAt<uint64_t>(config, kGuardFunctionTableOffset));
  const uint64_t count = FieldAt<uint64_t>(config, kGuardFunctionCountOffset);
  const size_t stride = 4 + ((flags & kGuardTableStrideMask) >> 28);
  const uint32_t rva = static_cast<uint32_t>(static_cast<const uint8_t*>(target) - reinterpret_cast<uint8_t*>(module));
  // The entries are sorted by address.
  uint64_t low = 0, high = count;
  while (low < high) {
    const uint64_t middle = low + (high - low) / 2;
    const uint32_t entry = FieldAt<uint32_t>(table, middle * stride);
    if (entry == rva) return true;
    if (entry < rva) low = middle + 1;
    else high = middle;
  }
  return false;
}

}  // namespace

// Called by the thunk with the target of an indirect call; returns only when it may be
// called, and ends the process as Windows' fast fail does otherwise.
extern "C" void CfgProbeCheckTarget(const void* target) {
  gChecked.fetch_add(1, std::memory_order_relaxed);
  if (MayBeCalled(target)) return;
  char line[128];
  const int length = std::snprintf(line, sizeof line, "cfg_probe: an indirect call to %p was refused\n", target);
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
  ::TerminateProcess(::GetCurrentProcess(), kFastFailGuardCheck);
}

// The dispatcher: rax holds the target, rcx, rdx, r8, r9 and xmm0 to xmm3 the arguments,
// the stack the rest; all of it reaches the target as it came.
extern "C" __attribute__((naked)) void CfgProbeCheckingDispatch() {
  __asm__(
      "push %rax\n push %rcx\n push %rdx\n push %r8\n push %r9\n"
      "sub $0x60, %rsp\n"
      "movdqu %xmm0, 0x20(%rsp)\n movdqu %xmm1, 0x30(%rsp)\n"
      "movdqu %xmm2, 0x40(%rsp)\n movdqu %xmm3, 0x50(%rsp)\n"
      "mov %rax, %rcx\n"
      "call CfgProbeCheckTarget\n"
      "movdqu 0x20(%rsp), %xmm0\n movdqu 0x30(%rsp), %xmm1\n"
      "movdqu 0x40(%rsp), %xmm2\n movdqu 0x50(%rsp), %xmm3\n"
      "add $0x60, %rsp\n"
      "pop %r9\n pop %r8\n pop %rdx\n pop %rcx\n pop %rax\n"
      "jmp *%rax\n");
}

bool InstallCallTargetCheck(HMODULE module) {
  const uint8_t* config = module != nullptr ? LoadConfigOf(module) : nullptr;
  if (config == nullptr) return false;
  auto* slot = reinterpret_cast<void**>(FieldAt<uint64_t>(config, kGuardDispatchPointerOffset));
  if (slot == nullptr) return false;
  DWORD protection = 0;
  if (!::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) return false;
  *slot = reinterpret_cast<void*>(&CfgProbeCheckingDispatch);
  ::VirtualProtect(slot, sizeof *slot, protection, &protection);
  return true;
}

bool DispatchIsModulesOwn(HMODULE module) {
  const uint8_t* config = module != nullptr ? LoadConfigOf(module) : nullptr;
  if (config == nullptr) return false;
  auto* slot = reinterpret_cast<void* const*>(FieldAt<uint64_t>(config, kGuardDispatchPointerOffset));
  HMODULE owner = nullptr;
  return slot != nullptr &&
         ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(*slot), &owner) &&
         owner == module;
}

uint64_t CheckedCalls() { return gChecked.load(); }

}  // namespace cfgprobe
