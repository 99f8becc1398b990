#pragma once
// The phone data that the phone service and its programs exchange, as fields of wire.h:
// one writer and one reader per record, so that both sides read exactly what the other
// wrote. Every reader checks each count against the bytes left and each text against a
// limit, and range-checks what a phone could never hold (a folder, a call table larger
// than its identifiers); a false result means a malformed message.
#include <cstdint>
#include <string>

#include "../transport/wire.h"
#include "announcement.h"
#include "phone_source.h"

namespace simphone {

// Longest text of a phone (numbers, names, paths, world-format values) on the wire.
constexpr size_t kMaxWireText = 32768;
// Longest world text (LoadText) and log-entry field list.
constexpr size_t kMaxWireWorldText = 7u << 20;

void WritePhone(WireWriter& out, const Phone& phone, uint32_t parts);
// Reads the parts the writer wrote (the message says which) into *phone.
bool ReadPhone(WireReader& in, Phone* phone);

void WriteCall(WireWriter& out, const Call& call);
bool ReadCall(WireReader& in, Call* call);

void WriteCallChange(WireWriter& out, const CallChange& change);
bool ReadCallChange(WireReader& in, CallChange* change);

void WriteDxifLogEntry(WireWriter& out, const DxifLogEntry& entry);
bool ReadDxifLogEntry(WireReader& in, DxifLogEntry* entry);
void WriteKelLogEntry(WireWriter& out, const KelLogEntry& entry);
bool ReadKelLogEntry(WireReader& in, KelLogEntry* entry);

void WritePhoneEvent(WireWriter& out, const PhoneEvent& event);
bool ReadPhoneEvent(WireReader& in, PhoneEvent* event);

void WriteAnnouncement(WireWriter& out, const Announcement& a);
bool ReadAnnouncement(WireReader& in, Announcement* a);

}  // namespace simphone
