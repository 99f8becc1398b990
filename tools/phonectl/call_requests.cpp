/*
 * Wraps the library's call-control exports so that callers get the export's own result code back
 * unchanged. The three request constants put their exports behind one send signature, so the same
 * caller can run any of them. Reading a status is the only exchange here that hands a record back
 * to the library.
 */
#include "call_requests.h"

namespace phonectl {
namespace {

// The number a client dials is of kind 1 (the called number).
constexpr uint8_t kDialledNumberKind = 1;

}  // namespace

const CallRequest kAnswerCall = {
    "CCAPI_AnswerCall", "answer", "answer", false,
    [](const PhoneLibrary& library, PHONEAPI_HANDLE handle, uint8_t callId, uint8_t, uint32_t* status) {
      return PHONECTL_ENTRY(library, CCAPI_AnswerCall)(handle, 0, callId, status);
    }};
const CallRequest kReleaseCall = {
    "CCAPI_ReleaseCall", "hangup", "hang up", false,
    [](const PhoneLibrary& library, PHONEAPI_HANDLE handle, uint8_t callId, uint8_t, uint32_t* status) {
      return PHONECTL_ENTRY(library, CCAPI_ReleaseCall)(handle, 0, callId, status);
    }};
const CallRequest kControlCall = {
    "CCAPI_ControlCall", "control", "control", true,
    [](const PhoneLibrary& library, PHONEAPI_HANDLE handle, uint8_t callId, uint8_t operation, uint32_t* status) {
      return PHONECTL_ENTRY(library, CCAPI_ControlCall)(handle, 0, callId, operation, status);
    }};

uint32_t PlaceCall(const PhoneLibrary& library, PHONEAPI_HANDLE handle, const std::wstring& number,
                   uint8_t numberType, uint8_t callType, uint8_t* callId, uint32_t* status) {
  // Zeroed first, so the attribute, which is not set below, goes out as 0.
  CCAPI_NUMBER_INFO record = {};
  record.size = sizeof record;
  record.numberKind = kDialledNumberKind;
  record.number = const_cast<wchar_t*>(number.c_str());  // the library copies it
  record.numberType = numberType;
  return PHONECTL_ENTRY(library, CCAPI_CreateCall)(handle, 0, callType, &record, callId, status);
}

CallStatusRead ReadCallStatus(const PhoneLibrary& library, PHONEAPI_HANDLE handle, uint8_t callId) {
  CCAPI_CALL_INFO info = {};
  info.size = sizeof info;
  info.callId = callId;
  CallStatusRead read;
  read.result = PHONECTL_ENTRY(library, CCAPI_GetCallStatus)(handle, 0, &info, &read.status);
  if (read.result == RC_OK) {
    // Rendered before the free below, while the number texts can still be read. The parameter is
    // passed because info.callId may by now hold another call's identifier: asked for 4, the phone
    // may report 2.
    read.call = RenderCall(info, callId);
    PHONECTL_ENTRY(library, CCAPI_FreeCallInfoStruct)(&info);
  }
  return read;
}

}  // namespace phonectl
