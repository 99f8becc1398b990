#pragma once
// Control Flow Guard's check, as Windows makes it, for a Wine that makes none.
//
// When Windows loads a module built with Control Flow Guard it points the module's dispatch
// pointer (named by its load configuration) at a dispatcher that checks every indirect
// call's target before the call: a target inside a module that has a table of valid
// targets must be in that table, or the process ends at once (a fast fail, exit code
// STATUS_STACK_BUFFER_OVERRUN). Wine leaves the pointer at the module's pass-through.
// InstallCallTargetCheck does what Windows' loader does, for one loaded module, with a
// dispatcher that checks against the tables the linker wrote into each module: so a test
// under Wine sees which calls Windows would stop, and that every call the module makes in
// its normal work passes.
//
// Typical usage:
//   InstallCallTargetCheck(::GetModuleHandleW(nullptr));
//   InstallCallTargetCheck(::GetModuleHandleW(L"PhoneAPI64.dll"));
//   ... indirect calls of both modules are checked from now on ...
//
// Threading: the dispatcher runs on any thread; install before the module's calls begin.
#include <windows.h>

#include <cstdint>

namespace cfgprobe {

// Points `module`'s dispatch pointer at the checking dispatcher. False when the module has
// no load configuration with Control Flow Guard, or the pointer cannot be written.
bool InstallCallTargetCheck(HMODULE module);

// Whether `module`'s dispatch pointer still points into the module itself (its own
// pass-through, which the loader of a Windows that enforces the checks replaces).
bool DispatchIsModulesOwn(HMODULE module);

// Indirect calls checked so far (all passed: a refused one ends the process).
uint64_t CheckedCalls();

}  // namespace cfgprobe
