#pragma once
// The call-control exchanges that phonectl makes, each written once and shared by the
// call commands (dial, answer, hangup, control, status) and by watch, which makes the
// same requests within one run.
//
// Typical usage:
//   uint32_t status = kStatusUnwritten;
//   uint32_t rc = kAnswerCall.send(library, handle, callId, 0, &status);
#include <cstdint>
#include <optional>
#include <string>

#include "call_record.h"
#include "phone_library.h"

namespace phonectl {

// A status variable before a request: a value the library replaces when it writes one.
inline constexpr uint32_t kStatusUnwritten = 0xFFFFFFFF;

// One request on a call that the phone answers with a status: answer, release, control.
struct CallRequest {
  const char* exportName;  // the export it calls: "CCAPI_AnswerCall"
  const char* event;       // what watch names its JSON line: "hangup"
  const char* verb;        // and its readable line: "hang up"
  bool takesOperation;     // control: the operation byte goes to the phone too
  uint32_t (*send)(const PhoneLibrary& library, PHONEAPI_HANDLE handle, uint8_t callId, uint8_t operation,
                   uint32_t* status);
};

extern const CallRequest kAnswerCall;
extern const CallRequest kReleaseCall;
extern const CallRequest kControlCall;

// Places a call to number (CCAPI_CreateCall, the number of kind 1 with numberType).
uint32_t PlaceCall(const PhoneLibrary& library, PHONEAPI_HANDLE handle, const std::wstring& number,
                   uint8_t numberType, uint8_t callType, uint8_t* callId, uint32_t* status);

// A status read (CCAPI_GetCallStatus) with the record rendered (beside the call asked
// for) and given back to the library.
struct CallStatusRead {
  uint32_t result = 0;
  uint32_t status = kStatusUnwritten;
  std::optional<RenderedCall> call;  // when the read succeeded
};
CallStatusRead ReadCallStatus(const PhoneLibrary& library, PHONEAPI_HANDLE handle, uint8_t callId);

}  // namespace phonectl
