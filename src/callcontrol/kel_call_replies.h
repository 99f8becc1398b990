#pragma once
// How the Kel library's call-control records become the library's: the block array of a
// status reply or of an incoming call indication into the call's contents and numbers, and
// the indication into the notification record it is delivered as. Plain functions from a
// record to records, with no connection and no handler, so that each is tested on its own.
// Every read of the library's memory goes through the bounded readers
// (base/foreign_memory.h), on copies, so the functions need no fault guard of their own.
//
// Typical usage (the status exchange):
//   CallNumbers numbers;   // releases what is not placed, on every way out
//   CallBlockContents contents;
//   if (!ReadCallBlocks(reply.blocks, reply.blockCount, BlockSource::kStatusReply, numbers, contents)) ...
//   ... exchange.ReadGuarded([&] { return FillCallInfo(reply.callId, contents, numbers, info, status); }) ...
#include <cstdint>

#include "callcontrol/call_control_notification.h"
#include "callcontrol/call_numbers.h"
#include "callcontrol/kel_call_messages.h"
#include "phoneapi.h"

namespace phoneapi {

// What a status reply or a call indication says about its call.
struct CallBlockContents {
  bool haveCall = false;
  KelCallData call = {};
  bool haveCause = false;
  uint32_t cause = 0;  // the last cause block's
};

// Which block types a message carries its call and numbers in: the status reply reads the
// call from types 7 and 11 and its numbers from 3 and 14; the indication its call from 7
// and its numbers from 1, 3 and 14.
enum class BlockSource { kStatusReply, kCallIndication };

// The block array of a reply or an incoming message, descriptor by descriptor in array
// order: numbers into `numbers` (kinds 1, 4 and 5), the call and the cause into `contents`.
// A block whose data is null or unreadable (or shorter than its type's fields) is skipped.
// False when the array cannot be read as far as its count says (a null array, one that runs
// into unreadable memory or past its heap block): the library's fault, which fails the
// read; what was gathered stays in `numbers` for its release.
bool ReadCallBlocks(const KelCallBlock* array, uint8_t count, BlockSource source, CallNumbers& numbers,
                    CallBlockContents& contents);

// The cause of a cause block as clients see it (kel_cause.h); 0 stays 0.
uint32_t ReportedCause(uint32_t cause);

// Writes what a status reply gave into the client's record: the call identifier (its flag
// bits stripped), the call's type, state and detail when a call block came, the cause to
// `status` when a cause block came, and the numbers (placed, so `numbers` keeps nothing).
// Run under the exchange's fault guard; RC_OK.
uint32_t FillCallInfo(uint8_t replyCallId, const CallBlockContents& contents, CallNumbers& numbers,
                      CCAPI_CALL_INFO* info, uint32_t* status);

// The record an incoming message becomes, in `record`: KEL_CC_CALL_IND (0x10C) gives kind 5
// with the call (its identifier with the flag bits), its numbers and the cause. Results:
// - RC_OK and no record for another identifier, a record that cannot be read, or one
//   without blocks;
// - 0x80100010 (nothing left allocated) for a record shorter than its fields, a block array
//   that cannot be read as far as its count says, or a record or call information that
//   cannot be allocated (neither can be left out);
// - RC_OK and the record otherwise; the library's record stays the library's.
uint32_t ConvertCallIndication(uint32_t messageIdentifier, const void* message, _CALL_CONTROL_NTF*& record);

}  // namespace phoneapi
