#pragma once
// How the DXIF library's call-control records become the library's: an incoming message
// into the notification record it is delivered as, and a status reply into the client's
// call record. Plain functions from a record to records, with no link and no handler, so
// that each is tested on its own. Every read of the library's memory goes through the
// bounded readers (base/foreign_memory.h).
//
// Typical usage (the handler's callback and its status request):
//   _CALL_CONTROL_NTF* record = nullptr;
//   RETURN_IF_NOT_OK(ConvertCallMessage(message, record));
//   return record != nullptr ? QueueOrRelease(*this, record) : RC_OK;
//   ... exchange.ReadGuarded([&] { return FillCallStatus(reply, info, status); }) ...
#include <cstdint>

#include "binding/dxif_message.h"
#include "callcontrol/call_control_notification.h"
#include "callcontrol/dxif_call_messages.h"
#include "phoneapi.h"

namespace phoneapi {

// The record an incoming message of the call-control service becomes, in `record`:
// 0x4F7 kind 3 alone; 0x4FC, 0x4FD and 0x4FE kinds 2, 1 and 4 with the call's identifier
// (its flag bits stripped) and the cause, 0x4FE with the message's flag byte; 0x4FA and
// 0x4FF kind 5 with the whole call and a copy of each number. A record without room for
// its call information still goes (info null). Results:
// - RC_OK and no record for a message of another identifier, or one that cannot be read;
// - RC_NO_MEMORY, the DXIF library's code for it, when no record can be allocated;
// - 0x80100010 (nothing left allocated) for a message shorter than its identifier's
//   fields, or a number array that is missing, cannot be read as far as its count says
//   (past its heap block, or into unreadable memory), or cannot be allocated;
// - RC_OK and the record otherwise; the message stays the library's.
uint32_t ConvertCallMessage(const DxifMessageHeader* message, _CALL_CONTROL_NTF*& record);

// Fills the client's call record and status from a 0x405 reply: a reply that names no call
// gives the identifiers and states 0xFF and no number (status not written); otherwise the
// call (its identifier's flag bits moved to callFlags) with its number as one entry of
// kind 5, and status 0. The numbers field is written before the entry exists, so a record
// that ends before it faults with nothing allocated. Run under the exchange's fault guard
// (the client's record may not be writable). RC_OK, or 0x80100010 when the entry cannot be
// allocated.
uint32_t FillCallStatus(const DxifCallStatusMessage& reply, CCAPI_CALL_INFO* info, uint32_t* status);

}  // namespace phoneapi
