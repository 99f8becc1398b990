#pragma once
// The call-control notification record, built by the platform handlers on the message
// library's threads, queued on the handler's worker and released after delivery (or,
// still queued, when the handler is destroyed). The record comes from ordinary
// allocation; its call information, the numbers array and the number strings are process
// heap blocks and system strings, owned by the record from the push on.
#include <cstddef>
#include <cstdint>

#include "phoneapi.h"

namespace phoneapi {

struct _CALL_CONTROL_NTF {
  uint32_t size;   // 24
  uint32_t kind;   // CC_NTF_*; CC_NTF_LINK goes to OnLinkNotify
  uint32_t value;  // the cause reported with the event, 0 where none
  CCAPI_CALL_INFO* info;
};
static_assert(sizeof(_CALL_CONTROL_NTF) == 24, "_CALL_CONTROL_NTF size");
static_assert(offsetof(_CALL_CONTROL_NTF, kind) == 4, "kind offset");
static_assert(offsetof(_CALL_CONTROL_NTF, value) == 8, "value offset");
static_assert(offsetof(_CALL_CONTROL_NTF, info) == 16, "info offset");

// A record of `kind` (CC_NTF_*) without value and call information; null when it cannot be
// allocated. The record factory of both handlers: a link notice is NewCallRecord(CC_NTF_LINK).
_CALL_CONTROL_NTF* NewCallRecord(uint32_t kind);
// The call information a record carries: a zero-filled block of the process heap with size
// 24 and `callId` as given; null when it cannot be allocated.
CCAPI_CALL_INFO* NewCallInfo(uint8_t callId);

// Frees the record: each number string, the numbers array, the call information (not
// wiped), then the record itself.
void ReleaseNotificationRecord(_CALL_CONTROL_NTF* record);
// Hands one record to one registered client interface (worker thread, under the guard).
void DeliverNotification(ICallControlNotify* sink, const _CALL_CONTROL_NTF& record);

}  // namespace phoneapi
