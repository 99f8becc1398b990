/* The C counterpart of call_client.cpp, built for MSVC's ABI the same way: the interface
 * is a struct whose first member points to an ICallControlNotifyVtbl, as COM's C bindings
 * do. Exit status 0, or the line of the first check that failed. */
#include "call_client_support.h"

static uint32_t OnCallNotify(ICallControlNotify* self, uint32_t reserved, uint32_t kind, uint32_t value,
                             CCAPI_CALL_INFO* info) {
  (void)self;
  HeardCall(reserved, kind, value, info);
  return 0;
}

static uint32_t OnLinkNotify(ICallControlNotify* self) {
  (void)self;
  HeardLink();
  return 0;
}

static const ICallControlNotifyVtbl kListenerTable = {OnCallNotify, OnLinkNotify};

void mainCRTStartup(void) {
  ICallControlNotify listener = {&kListenerTable};
  ExitProcess((unsigned)RunCallScenario(&listener));
}
