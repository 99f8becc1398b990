// The call-control operations: five call operations, the Free function, registration.
#include "api/call_frame.h"
#include "base/client_memory.h"
#include "base/pointer_check.h"
#include "callcontrol/call_control_handler.h"
#include "handles/notifying_handler.h"
#include "phoneapi.h"

#include <cstring>

using namespace phoneapi;

/* In: handle, reserved 0, call type, number (size 24), callId and status out. */
extern "C" uint32_t CCAPI_CreateCall(PHONEAPI_HANDLE handle, int32_t reserved, uint8_t callType,
                                     CCAPI_NUMBER_INFO* number, uint8_t* callId, uint32_t* status) {
  // The body runs only after the frame has accepted the handle and entered the handler, so a bad
  // handle is reported ahead of any bad argument. The lambda captures by reference, which works
  // because the frame calls it before this function returns.
  return HandleOperation<CCallControlHandler>(handle, [&](CCallControlHandler& h) {
    if (reserved != 0) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(number)) return RC_INVALID_POINTER;
    if (!IsReadablePointer(callId)) return RC_INVALID_POINTER;
    if (!IsReadablePointer(status)) return RC_INVALID_POINTER;
    // The size can be read only once the pointer test has passed. A record whose size is not 24 is
    // refused before the handler sees it; callType is passed on unchecked.
    if (number->size != sizeof(CCAPI_NUMBER_INFO)) return RC_INVALID_PARAMETER;
    return h.CreateCall(callType, number, callId, status);
  });
}

/* In: handle, reserved 0, call id (not 0), status out. */
extern "C" uint32_t CCAPI_AnswerCall(PHONEAPI_HANDLE handle, int32_t reserved, uint8_t callId, uint32_t* status) {
  return HandleOperation<CCallControlHandler>(handle, [&](CCallControlHandler& h) {
    // The call id is tested together with reserved, ahead of the pointer, so call id 0 with an
    // unreadable status gives RC_INVALID_PARAMETER, not RC_INVALID_POINTER.
    if (reserved != 0 || callId == 0) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(status)) return RC_INVALID_POINTER;
    return h.AnswerCall(callId, status);
  });
}

/* In: handle, reserved 0, call id (not 0), status out. */
extern "C" uint32_t CCAPI_ReleaseCall(PHONEAPI_HANDLE handle, int32_t reserved, uint8_t callId, uint32_t* status) {
  return HandleOperation<CCallControlHandler>(handle, [&](CCallControlHandler& h) {
    if (reserved != 0 || callId == 0) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(status)) return RC_INVALID_POINTER;
    return h.ReleaseCall(callId, status);
  });
}

/* In: handle, reserved 0, call id and operation (neither 0), status out. */
extern "C" uint32_t CCAPI_ControlCall(PHONEAPI_HANDLE handle, int32_t reserved, uint8_t callId, uint8_t operation,
                                      uint32_t* status) {
  return HandleOperation<CCallControlHandler>(handle, [&](CCallControlHandler& h) {
    if (reserved != 0) return RC_INVALID_PARAMETER;
    // Only zero is refused here; any other operation value reaches the handler as given.
    if (callId == 0 || operation == 0) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(status)) return RC_INVALID_POINTER;
    return h.ControlCall(callId, operation, status);
  });
}

/* In: handle, reserved 0, info (size 24, callId set, rest zero), status out. */
extern "C" uint32_t CCAPI_GetCallStatus(PHONEAPI_HANDLE handle, int32_t reserved, CCAPI_CALL_INFO* info,
                                        uint32_t* status) {
  return HandleOperation<CCallControlHandler>(handle, [&](CCallControlHandler& h) {
    if (reserved != 0) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(info)) return RC_INVALID_POINTER;
    if (info->size != sizeof(CCAPI_CALL_INFO)) return RC_INVALID_PARAMETER;
    // The record is input as well as output: the call id comes from it, and the same record is
    // then handed to the handler to be filled.
    if (info->callId == 0) return RC_INVALID_PARAMETER;
    if (!IsReadablePointer(status)) return RC_INVALID_POINTER;
    return h.GetCallStatus(info->callId, info, status);
  });
}

/* In: info (size 24). Releases the numbers array and its strings, zeroes the record. */
extern "C" uint32_t CCAPI_FreeCallInfoStruct(CCAPI_CALL_INFO* info) {
  // No handle is involved, so the guard alone is enough and the family's CallsInProgress stays
  // untouched.
  return GuardedCall([&] {
    if (!IsReadablePointer(info)) return RC_INVALID_POINTER;
    if (info->size != sizeof(CCAPI_CALL_INFO)) return RC_INVALID_PARAMETER;
    // An unreadable array is skipped without an error; the record is still zeroed and the call
    // gives RC_OK.
    if (IsReadablePointer(info->numbers)) {
      const size_t count = EntriesInsideArray(info->numbers, info->numberCount, sizeof(CCAPI_NUMBER_INFO));
      // The strings go first because their pointers are stored in the array, which the next step
      // releases. The loop is bounded by the computed count, not by numberCount itself.
      for (size_t i = 0; i < count; ++i) ReleaseString(TakeFromRecord(info->numbers[i].number));
      ReleaseBlock(TakeFromRecord(info->numbers), false);
    }
    // This clears the size too, so a second call on the same record finds 0 instead of 24 and
    // gives RC_INVALID_PARAMETER without releasing anything twice.
    std::memset(info, 0, sizeof(*info));
    return RC_OK;
  });
}

/* In: handle, flags NOTIFY_REGISTER / NOTIFY_UNREGISTER, interface. */
extern "C" uint32_t CCAPI_RegisterNotifyIF(PHONEAPI_HANDLE handle, uint32_t flags, ICallControlNotify* notify) {
  return HandleOperation<CCallControlHandler>(handle, [&](CCallControlHandler& h) {
    if (!IsReadablePointer(notify)) return RC_INVALID_POINTER;
    // The flags must equal one of the two values exactly; a combination of them with other bits is
    // refused.
    if (flags != NOTIFY_REGISTER && flags != NOTIFY_UNREGISTER) return RC_INVALID_PARAMETER;
    return ChangeRegistration(h, notify, flags);
  });
}
