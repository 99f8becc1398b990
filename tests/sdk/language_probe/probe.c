/* Compiled by the consumer test at every C level the header supports, with every warning
 * an error: the header and a notification interface written in C, as clients write it. */
#include "phoneapi.h"

static uint32_t OnCallNotify(ICallControlNotify* self, uint32_t reserved, uint32_t kind, uint32_t value,
                             CCAPI_CALL_INFO* info) {
  (void)self;
  (void)reserved;
  (void)value;
  return info != NULL && kind == CC_NTF_CALL_STATUS ? info->callId : 0u;
}

static uint32_t OnLinkNotify(ICallControlNotify* self) {
  (void)self;
  return 0;
}

static const ICallControlNotifyVtbl kTable = {OnCallNotify, OnLinkNotify};

int main(void) {
  ICallControlNotify watcher;
  ELOG_ITEM item = {0};
  watcher.lpVtbl = &kTable;
  item.size = sizeof item;
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
  if (item.data1 == PHONEAPI_VALUE64_NOT_AVAILABLE) return 2;
#endif
  return watcher.lpVtbl->OnLinkNotify(&watcher) == 0 && item.value != PHONEAPI_VALUE_NOT_AVAILABLE ? 0 : 1;
}
