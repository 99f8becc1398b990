#pragma once
// How the DXIF library's event-log records become the library's: the entries of a read
// reply into stored items, and the incoming change message into a change notice. Plain
// functions from a record to records, with no link and no handler, so that each is tested
// on its own; every read of the library's memory goes through the bounded readers
// (base/foreign_memory.h).
#include <cstdint>

#include "binding/dxif_message.h"
#include "eventlog/dxif_log_messages.h"
#include "eventlog/event_log_notification.h"
#include "eventlog/stored_log_items.h"

namespace phoneapi {

// Converts the reply's entries, first to last, into stored items (texts copied, the two
// reserved fields 0xFFFF), as far as the reply's array holds them; a count larger than the
// array then ends the conversion with 0x80100010, and an item record that cannot be
// allocated with 0x80100015. Either way the entries converted before stay stored. A null
// array counts as no entries. Holds owners (the items on their way to the store), so it
// runs under the C++ catch alone (a store that cannot grow throws std::bad_alloc).
uint32_t StoreEntries(const DxifLogReadMessage& reply, StoredLogItems& stored);

// The change notice an incoming 0x10FF becomes; a change code or entry identifier of 0 is
// reported as not available. Null for another identifier, a message that cannot be read,
// or a notice that cannot be allocated; the message stays the library's.
_ELOG_NOTIFY_DATA* ConvertLogChange(const DxifMessageHeader* message);

}  // namespace phoneapi
