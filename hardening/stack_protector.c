// What a function protected by -fstack-protector-strong calls when it finds its copy of
// the cookie (load_config.c) overwritten on return: the stack of the thread is no longer
// the program's, so nothing of it may run on. The process ends at once through the
// processor's fast-fail interrupt with the code Windows gives a failed stack-cookie check,
// as Microsoft's run time does: no handler, no unwinding, nothing the overwritten stack
// could steer. In its own object, so that a module holds it only when some of its code
// is protected.
#include <stdint.h>

// FAST_FAIL_STACK_COOKIE_CHECK_FAILURE of winnt.h.
enum { kStackCookieCheckFailure = 2 };

__attribute__((noreturn)) void __stack_chk_fail(void) {
  __asm__ volatile("int $0x29" : : "c"(kStackCookieCheckFailure) : "memory");
  __builtin_unreachable();
}
