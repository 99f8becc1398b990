#pragma once
// The call-control messages of the Kel connection library (identifiers 0x101 to 0x10C)
// and the block descriptors they point to. The identifier travels beside the record.
// Blocks attached to a request come from the process heap with system strings; the
// library's KelFreeMessage releases every block and string the record then points to,
// the reply's and the request's alike.
#include <cstddef>
#include <cstdint>

namespace phoneapi {

inline constexpr uint32_t kKelCallCreate = 0x101;
inline constexpr uint32_t kKelCallAnswer = 0x102;
inline constexpr uint32_t kKelCallRelease = 0x103;
inline constexpr uint32_t kKelCallStatus = 0x104;
inline constexpr uint32_t kKelCallIndication = 0x10C;  // incoming, subscribed

// Block types of the call-control messages.
inline constexpr uint16_t kKelBlockCaller = 1;      // a number of kind 5 (incoming only)
inline constexpr uint16_t kKelBlockNumber = 3;      // a number of kind 1
inline constexpr uint16_t kKelBlockCall = 7;        // type, state and detail of the call
inline constexpr uint16_t kKelBlockCause = 8;       // the phone's cause
inline constexpr uint16_t kKelBlockCallStatus = 11; // as type 7; read by the status exchange only
inline constexpr uint16_t kKelBlockOtherNumber = 14;  // a number of kind 4

// Status selectors: the first exchange asks with 2; one without numbers is asked again with 1.
inline constexpr uint8_t kKelStatusSelectorFirst = 2;
inline constexpr uint8_t kKelStatusSelectorRetry = 1;

struct KelCallBlock {
  uint32_t size;  // 16
  uint16_t type;
  uint16_t zero;
  void* data;  // layout by type, below
};
static_assert(sizeof(KelCallBlock) == 16);
static_assert(offsetof(KelCallBlock, type) == 4);
static_assert(offsetof(KelCallBlock, data) == 8);

// Types 7 and 11.
struct KelCallData {
  uint32_t size;  // 8
  uint8_t callType;
  uint8_t callState;
  uint8_t callStateDetail;
  uint8_t zero;
};
static_assert(sizeof(KelCallData) == 8);

// Types 1 and 3: attribute at 4, type at 5. Type 14: type at 4, attribute at 6.
struct KelNumberData {
  uint32_t size;  // 16
  uint8_t byte4;
  uint8_t byte5;
  uint8_t byte6;
  uint8_t zero;
  wchar_t* number;
};
static_assert(sizeof(KelNumberData) == 16);
static_assert(offsetof(KelNumberData, number) == 8);

// Type 8.
struct KelCauseData {
  uint32_t size;
  uint32_t zero;
  uint32_t cause;
};
static_assert(offsetof(KelCauseData, cause) == 8);

// 0x101: dial with a call block and a number block; the reply names the new call.
struct KelCallCreateMessage {
  uint32_t size;  // 16
  uint8_t callId;  // reply
  uint8_t blockCount;
  uint16_t zero;
  KelCallBlock* blocks;
};
static_assert(sizeof(KelCallCreateMessage) == 16);
static_assert(offsetof(KelCallCreateMessage, callId) == 4);
static_assert(offsetof(KelCallCreateMessage, blocks) == 8);

// 0x102 answer, 0x103 release, 0x105 to 0x10A control: the call only; nothing is read back.
struct KelCallRequestMessage {
  uint32_t size;  // 24
  uint8_t callId;
  uint8_t zero[19];
};
static_assert(sizeof(KelCallRequestMessage) == 24);
static_assert(offsetof(KelCallRequestMessage, callId) == 4);

// 0x104: the status of one call; the reply attaches its blocks.
struct KelCallStatusMessage {
  uint32_t size;  // 16
  uint8_t callId;    // reply: with its flag bits
  uint8_t selector;
  uint8_t blockCount;  // reply
  uint8_t zero;
  KelCallBlock* blocks;  // reply
};
static_assert(sizeof(KelCallStatusMessage) == 16);
static_assert(offsetof(KelCallStatusMessage, selector) == 5);
static_assert(offsetof(KelCallStatusMessage, blockCount) == 6);
static_assert(offsetof(KelCallStatusMessage, blocks) == 8);

// Incoming 0x10C: a call and what changed, as blocks.
struct KelCallIndicationMessage {
  uint32_t size;
  uint8_t callId;  // taken as it is, flag bits included
  uint8_t blockCount;
  uint16_t zero;
  KelCallBlock* blocks;
};
static_assert(offsetof(KelCallIndicationMessage, callId) == 4);
static_assert(offsetof(KelCallIndicationMessage, blockCount) == 5);
static_assert(offsetof(KelCallIndicationMessage, blocks) == 8);
inline constexpr uint32_t kKelCallIndicationMinSize = 16;

}  // namespace phoneapi
