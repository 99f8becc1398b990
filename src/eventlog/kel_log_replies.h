#pragma once
// How the Kel library's event-log records of a Z7 phone become the library's: one
// KEL_ELOG_FOLDER reply (one entry of a folder) into log items, and the incoming change
// message into a change notice. Plain functions from a record to records, with no
// connection and no handler, so that each is tested on its own; every read of the
// library's memory goes through the bounded readers (base/foreign_memory.h).
//
// A folder entry makes one item per time-stamp sub-block, all with copies of the entry's
// two texts, each with the next value of the entry's value stack.
//
// Values: the SB_VALUE sub-blocks form a stack, last in first out, so the last value of
// an entry goes with its first time stamp, the second-last with the second, and so on;
// time stamps beyond the values get 0xFFFFFFFF, values beyond the time stamps are dropped.
// Texts: the last sub-block of each text type counts.
#include <cstdint>

#include "eventlog/event_log_notification.h"
#include "eventlog/kel_log_messages.h"
#include "eventlog/stored_log_items.h"

namespace phoneapi {

// The item kind of a folder: 1 gives 2, 2 gives 3, 3 gives 1, any other 0.
uint32_t KindOfFolder(uint8_t folder);

// Inserts the entry's items by time. A sub-block array that cannot be read as far as its
// count says ends the conversion with 0x80100010 before any item of the entry is made;
// an item that cannot be allocated is skipped without an error. The reply stays the
// library's: nothing of it is kept.
uint32_t StoreFolderEntry(const KelFolderMessage& reply, uint8_t folder, StoredLogItems& stored);

// The change notice an incoming KEL_ELOG_CHANGED (0x31E) becomes: change byte 1 gives
// change 1, change byte 3 change 2, and an entry identifier of 0 is replaced by the
// entry's position. Null for another identifier or change byte, a message that cannot be
// read, or a notice that cannot be allocated; the message stays the library's.
_ELOG_NOTIFY_DATA* ConvertLogChange(uint32_t messageIdentifier, const void* message);

}  // namespace phoneapi
