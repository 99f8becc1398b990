// The load-configuration table of every module the project ships, and what it points at.
//
// Windows reads this table (the symbol _load_config_used, found by the linker) when it
// maps the module: for Control Flow Guard it takes the module's table of valid call
// targets and the two pointers through which instrumented code makes its indirect calls,
// and for the stack protector it randomizes the cookie the table names before any code of
// the module runs. A C run time normally supplies the table; the MinGW-w64 10 run time of
// the distribution has none, so the project carries this one until it does. It is the
// table's first 192 bytes (through the long-jump target table), all that Control Flow
// Guard and the cookie need; fields not set here are 0, as Windows expects of them.
//
// Without a Windows that enforces Control Flow Guard (Wine does not), the two pointers keep
// the pass-through functions below and an indirect call goes straight to its target. The
// cookie is randomized by Wine's loader as by Windows'.
#include <stdint.h>

// Tables and counts the linker makes for Control Flow Guard (lld's --guard-cf), given to
// the table by their addresses.
extern const char __guard_fids_table[];
extern const char __guard_fids_count[];
extern const char __guard_flags[];
extern const char __guard_iat_table[];
extern const char __guard_iat_count[];
extern const char __guard_longjmp_table[];
extern const char __guard_longjmp_count[];

// Instrumented code calls its indirect targets through this pointer with the target in
// rax; Windows points it at its own checking dispatcher. Until then the call is made as it
// stands.
__attribute__((naked)) static void GuardDispatchPassThrough(void) { __asm__("jmp *%rax"); }
// The pointer Windows points at its check of a target in rcx; it checks nothing until then.
static void GuardCheckPassThrough(void) {}

// Both pointers live in the section the loader writes when it enables the checks (the
// linker merges ".00cfg" into the read-only data).
__attribute__((section(".00cfg"))) void* __guard_check_icall_fptr = (void*)GuardCheckPassThrough;
__attribute__((section(".00cfg"))) void* __guard_dispatch_icall_fptr = (void*)GuardDispatchPassThrough;

// The stack protector's cookie (-fstack-protector-strong reads it as __stack_chk_guard).
// It starts at the value Windows recognizes as "not yet randomized" and is randomized by
// the loader through the table's SecurityCookie field; a module never changes it itself.
uintptr_t __stack_chk_guard = 0x00002B992DDFA232ull;

// IMAGE_LOAD_CONFIG_DIRECTORY64 through GuardLongJumpTargetCount (the distribution's
// headers know only its older, shorter form).
typedef struct {
  uint32_t Size;
  uint32_t TimeDateStamp;
  uint16_t MajorVersion;
  uint16_t MinorVersion;
  uint32_t GlobalFlagsClear;
  uint32_t GlobalFlagsSet;
  uint32_t CriticalSectionDefaultTimeout;
  uint64_t DeCommitFreeBlockThreshold;
  uint64_t DeCommitTotalFreeThreshold;
  uint64_t LockPrefixTable;
  uint64_t MaximumAllocationSize;
  uint64_t VirtualMemoryThreshold;
  uint64_t ProcessAffinityMask;
  uint32_t ProcessHeapFlags;
  uint16_t CSDVersion;
  uint16_t DependentLoadFlags;
  uint64_t EditList;
  uint64_t SecurityCookie;
  uint64_t SEHandlerTable;
  uint64_t SEHandlerCount;
  uint64_t GuardCFCheckFunctionPointer;
  uint64_t GuardCFDispatchFunctionPointer;
  uint64_t GuardCFFunctionTable;
  uint64_t GuardCFFunctionCount;
  // GuardFlags (32 bits) and the first half of CodeIntegrity (its Flags and Catalog, both
  // 0) as one field: the flags are the value of the linker's absolute symbol __guard_flags,
  // which C can give only as a full 64-bit address constant. The symbol's value fits in 32
  // bits, so the upper half stays 0.
  uint64_t GuardFlagsAndCodeIntegrityHead;
  uint32_t CodeIntegrityCatalogOffset;
  uint32_t CodeIntegrityReserved;
  uint64_t GuardAddressTakenIatEntryTable;
  uint64_t GuardAddressTakenIatEntryCount;
  uint64_t GuardLongJumpTargetTable;
  uint64_t GuardLongJumpTargetCount;
} LoadConfigDirectory;

_Static_assert(sizeof(LoadConfigDirectory) == 192, "the table's layout through GuardLongJumpTargetCount");
_Static_assert(__builtin_offsetof(LoadConfigDirectory, SecurityCookie) == 88, "SecurityCookie");
_Static_assert(__builtin_offsetof(LoadConfigDirectory, GuardCFCheckFunctionPointer) == 112, "Guard fields");
_Static_assert(__builtin_offsetof(LoadConfigDirectory, GuardFlagsAndCodeIntegrityHead) == 144, "GuardFlags");

const LoadConfigDirectory _load_config_used = {
    .Size = sizeof(LoadConfigDirectory),
    .SecurityCookie = (uint64_t)&__stack_chk_guard,
    .GuardCFCheckFunctionPointer = (uint64_t)&__guard_check_icall_fptr,
    .GuardCFDispatchFunctionPointer = (uint64_t)&__guard_dispatch_icall_fptr,
    .GuardCFFunctionTable = (uint64_t)__guard_fids_table,
    .GuardCFFunctionCount = (uint64_t)__guard_fids_count,
    .GuardFlagsAndCodeIntegrityHead = (uint64_t)__guard_flags,
    .GuardAddressTakenIatEntryTable = (uint64_t)__guard_iat_table,
    .GuardAddressTakenIatEntryCount = (uint64_t)__guard_iat_count,
    .GuardLongJumpTargetTable = (uint64_t)__guard_longjmp_table,
    .GuardLongJumpTargetCount = (uint64_t)__guard_longjmp_count,
};
