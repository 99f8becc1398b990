#pragma once
// The device-information notification record, queued on a handler's worker and released
// after delivery (or, still queued, when the handler is destroyed). The record comes from
// ordinary allocation; the operator record it may carry is a block of the process heap
// whose text is a system string. The DXIF handler produces none: its callback operations
// ignore what the library sends.
#include <cstddef>
#include <cstdint>

#include "phoneapi.h"

namespace phoneapi {

// Type of the notice without data; any other type is a data notification by kind.
constexpr uint32_t kDeviceInfoLinkNotice = 2;

struct _DIAPI_NOTIFY_DATA {
  uint32_t size;
  uint32_t type;
  uint32_t kind;  // DI_NTF_BATTERY, DI_NTF_NETWORK_LEVEL, DI_NTF_OPERATOR
  uint32_t battery1;
  uint32_t battery2;
  uint32_t networkLevel;
  DIAPI_OPERATOR_INFO* operatorInfo;
};
static_assert(sizeof(_DIAPI_NOTIFY_DATA) == 32, "_DIAPI_NOTIFY_DATA size");
static_assert(offsetof(_DIAPI_NOTIFY_DATA, kind) == 8, "kind offset");
static_assert(offsetof(_DIAPI_NOTIFY_DATA, networkLevel) == 20, "networkLevel offset");
static_assert(offsetof(_DIAPI_NOTIFY_DATA, operatorInfo) == 24, "operatorInfo offset");

// Frees the record: the operator text and block (wiped), then the record itself.
void ReleaseNotificationRecord(_DIAPI_NOTIFY_DATA* record);
// Hands one record to one registered client interface (worker thread, under the guard).
void DeliverNotification(IDINotify* sink, const _DIAPI_NOTIFY_DATA& record);

}  // namespace phoneapi
