#pragma once
// The call-control messages of the DXIF message library (identifiers 0x04xx): the five
// requests a handler sends, the number block a call creation attaches, and the incoming
// messages the phone sends on its own. Requests are zero-filled on the sender's stack; the
// library writes the reply into the same record. Incoming records and the blocks they
// point to belong to the library and are valid only during its callback.
#include <cstddef>
#include <cstdint>

#include "binding/dxif_message.h"

namespace phoneapi {

inline constexpr uint32_t kMsgCallCreate = 0x401;
inline constexpr uint32_t kMsgCallAnswer = 0x402;
inline constexpr uint32_t kMsgCallRelease = 0x403;
inline constexpr uint32_t kMsgCallControl = 0x404;
inline constexpr uint32_t kMsgCallStatus = 0x405;

// Incoming call-control messages, and the notification kind each becomes.
inline constexpr uint32_t kMsgCallEvent = 0x4F7;       // kind 3, no call information
inline constexpr uint32_t kMsgCallChanged = 0x4FA;     // kind 5, the full call with its numbers
inline constexpr uint32_t kMsgCallLinkEvent = 0x4FC;   // kind 2
inline constexpr uint32_t kMsgCallCause = 0x4FD;       // kind 1
inline constexpr uint32_t kMsgCallFlags = 0x4FE;       // kind 4
inline constexpr uint32_t kMsgCallIncoming = 0x4FF;    // kind 5, as 0x4FA

// A number as the DXIF phone carries it: attached to a call creation, or one entry of
// the array of an incoming call message.
struct DxifCallNumber {
  uint32_t size;        // 16
  uint16_t numberKind;  // written zero-extended from the byte; read back as its low byte
  uint8_t numberAttribute;
  uint8_t numberType;   // as the phone encodes it
  wchar_t* number;
};
static_assert(sizeof(DxifCallNumber) == 16);
static_assert(offsetof(DxifCallNumber, numberKind) == 4);
static_assert(offsetof(DxifCallNumber, numberAttribute) == 6);
static_assert(offsetof(DxifCallNumber, numberType) == 7);
static_assert(offsetof(DxifCallNumber, number) == 8);

// 0x401: dial. The reply carries the new call's identifier and the phone's cause.
struct DxifCallCreateMessage {
  DxifMessageHeader header;  // 32, 0x401
  uint8_t callType;
  uint8_t zero1[7];
  DxifCallNumber* number;
  uint8_t callId;  // reply
  uint8_t zero2;
  uint16_t cause;  // reply
  uint32_t zero3;
};
static_assert(sizeof(DxifCallCreateMessage) == 32);
static_assert(offsetof(DxifCallCreateMessage, callType) == 8);
static_assert(offsetof(DxifCallCreateMessage, number) == 16);
static_assert(offsetof(DxifCallCreateMessage, callId) == 24);
static_assert(offsetof(DxifCallCreateMessage, cause) == 26);

// 0x402 answer, 0x403 release, 0x404 control; the reply carries the phone's cause. The
// incoming 0x4FC, 0x4FD and 0x4FE have the same layout, with the flag byte at 9.
struct DxifCallMessage {
  DxifMessageHeader header;  // 12
  uint8_t callId;            // with its flag bits in incoming messages
  uint8_t operation;         // 0x404 only; the flag byte of incoming 0x4FE
  uint16_t cause;
};
static_assert(sizeof(DxifCallMessage) == 12);
static_assert(offsetof(DxifCallMessage, callId) == 8);
static_assert(offsetof(DxifCallMessage, operation) == 9);
static_assert(offsetof(DxifCallMessage, cause) == 10);

// 0x405: the status of the call the phone chooses; the request is only its envelope.
struct DxifCallStatusMessage {
  DxifMessageHeader header;  // 32, 0x405
  uint8_t callId;            // reply: with its flag bits
  uint8_t callType;
  uint8_t callState;
  uint8_t callStateDetail;
  uint8_t numberAttribute;
  uint8_t numberType;
  uint16_t zero1;
  wchar_t* number;  // reply: the call's number, or null; released by DXIFAPI_FreeMessage
  uint16_t noCall;  // reply: 0 when the fields above describe a call; the cause of a rejection
  uint8_t zero2[6];
};
static_assert(sizeof(DxifCallStatusMessage) == 32);
static_assert(offsetof(DxifCallStatusMessage, callId) == 8);
static_assert(offsetof(DxifCallStatusMessage, numberAttribute) == 12);
static_assert(offsetof(DxifCallStatusMessage, number) == 16);
static_assert(offsetof(DxifCallStatusMessage, noCall) == 24);

// Incoming 0x4FA and 0x4FF: one call with its numbers. State and detail lie the other
// way round than in the status reply.
struct DxifCallInfoMessage {
  DxifMessageHeader header;
  uint32_t zero1;
  uint8_t callId;  // with its flag bits
  uint8_t callType;
  uint8_t callStateDetail;
  uint8_t callState;
  uint16_t numberCount;
  uint8_t zero2[6];
  DxifCallNumber* numbers;  // numberCount blocks
  uint16_t cause;
};
static_assert(offsetof(DxifCallInfoMessage, callId) == 12);
static_assert(offsetof(DxifCallInfoMessage, callStateDetail) == 14);
static_assert(offsetof(DxifCallInfoMessage, callState) == 15);
static_assert(offsetof(DxifCallInfoMessage, numberCount) == 16);
static_assert(offsetof(DxifCallInfoMessage, numbers) == 24);
static_assert(offsetof(DxifCallInfoMessage, cause) == 32);

// The bytes an incoming message of each handled identifier must hold to be read.
inline constexpr uint32_t kCallEventMinSize = 8;
inline constexpr uint32_t kCallMessageMinSize = 12;
inline constexpr uint32_t kCallInfoMinSize = 34;

}  // namespace phoneapi
