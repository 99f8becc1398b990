#pragma once
// What a phone announces to the links open on it: a call (incoming, or its new state), a
// short DXIF call message, the message library's notice, a log change. A world turns an
// announcement into the incoming message of the phone's library and delivers it on its
// delivery thread (World::Publish); the phone service sends it to every program that
// uses it instead, and each of them delivers it to its own links.
#include <cstdint>
#include <string>

#include "phone.h"

namespace simphone {

struct Announcement {
  enum Kind : uint8_t { kCall = 1, kShortCallMessage, kLinkNotice, kLogChange };
  Kind kind = kCall;
  std::wstring serial;
  uint32_t platform = kPlatformDxif;  // decides the library whose message it becomes
  // kCall: the call as it is now; `incoming` for a call that rings.
  Call call;
  bool incoming = false;
  // kShortCallMessage
  uint32_t message = 0;
  uint8_t idByte = 0, flag = 0;
  uint16_t cause = 0;
  // kLogChange
  uint32_t entryId = 0, change = 0, position = 0;
};

}  // namespace simphone
