/*
 * Turns a queued device-information record into at most one callback on a client interface, and
 * frees the record together with the operator block it owns.
 */
#include "deviceinfo/device_info_notification.h"

#include "base/client_memory.h"
#include "base/pointer_check.h"

namespace phoneapi {

// Nested data first, then the record.
void ReleaseNotificationRecord(_DIAPI_NOTIFY_DATA* record) {
  if (IsReadablePointer(record->operatorInfo)) {
    // The block holds the pointer to the text, so the text must go before the block is wiped.
    ReleaseString(record->operatorInfo->text);
    ReleaseBlock(record->operatorInfo, true);
    record->operatorInfo = nullptr;
  }
  delete record;
}

// Every registered interface receives every notification, whatever kind it registered.
void DeliverNotification(IDINotify* sink, const _DIAPI_NOTIFY_DATA& r) {
  // Type is tested first, so a link notice ignores whatever its kind holds.
  if (r.type == kDeviceInfoLinkNotice) {
    sink->OnLinkNotify();
    return;
  }
  switch (r.kind) {
    case DI_NTF_BATTERY: sink->OnBatteryInfo(0, r.battery1, r.battery2); break;
    case DI_NTF_NETWORK_LEVEL: sink->OnNetworkLevel(0, r.networkLevel); break;
    case DI_NTF_OPERATOR:
      // Without a readable operator block the client gets no call.
      if (IsReadablePointer(r.operatorInfo)) sink->OnOperatorInfo(0, r.operatorInfo);
      break;
    default: break;
  }
}

}  // namespace phoneapi
