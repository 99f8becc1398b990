#pragma once
// The conversion of one KEL_ELOG_FOLDER reply (one entry of a folder) into log items:
// one item per time-stamp sub-block, all with copies of the entry's two texts, each with
// the next value of the entry's value stack.
//
// Values: the SB_VALUE sub-blocks form a stack, last in first out, so the last value of
// an entry goes with its first time stamp, the second-last with the second, and so on;
// time stamps beyond the values get 0xFFFFFFFF, values beyond the time stamps are dropped.
// Texts: the last sub-block of each text type counts.
#include <cstdint>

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

}  // namespace phoneapi
