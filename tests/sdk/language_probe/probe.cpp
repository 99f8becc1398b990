// Compiled by the consumer test at every C++ level the header supports, with every
// warning an error (-Wnon-virtual-dtor too): the header and a notification interface
// written in C++, as clients write it.
#include "phoneapi.h"

class Watcher final : public ICallControlNotify {
 public:
  uint32_t OnCallNotify(uint32_t, uint32_t kind, uint32_t, CCAPI_CALL_INFO* info) override {
    return info != nullptr && kind == CC_NTF_CALL_STATUS ? info->callId : 0u;
  }
  uint32_t OnLinkNotify() override { return 0; }
};

int main() {
  Watcher watcher;
  ICallControlNotify* registered = &watcher;
  ELOG_ITEM item = {};
  item.size = sizeof item;
  return registered->OnLinkNotify() == 0 && item.data1 != PHONEAPI_VALUE64_NOT_AVAILABLE ? 0 : 1;
}
