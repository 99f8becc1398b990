#pragma once
// Where the phones of a process live: in its own world (LocalPhones, the default), or in
// the phone service that every program of the user's session shares (RemotePhones). The
// service libraries and the control interface reach a phone's state only through this
// interface, chosen once per process (World::Phones); what a process observes of its own
// (replies and their counters, the journal, faults, the reply mutator, its links and
// their interfaces) stays in the process either way.
//
// Every function is called with the world lock held. A remote one makes one round trip
// to the service (bounded: see service_client.h) and may fail with SIM_E_NO_SERVICE;
// each returns SIM_OK or the simulator's code for why the phone could not be used
// (SIM_E_UNKNOWN_PHONE, SIM_E_UNPLUGGED, ...).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "phone.h"

namespace simphone {

// The parts of a phone a reader needs (a remote copy holds only those).
enum PhonePart : uint32_t {
  kPartPresence = 1u << 0,    // that it is there: serial number, platform, plugged in
  kPartDevice = 1u << 1,      // device management: texts, connections, general information, properties
  kPartDeviceInfo = 1u << 2,  // DXIF device information: texts, address, platform values, battery, network, operator
  kPartCalls = 1u << 3,       // the call table and the status value of "no call"
  kPartSettings = 1u << 4,    // wallpaper, ringing tones, the event log's shape, every key set
  kPartAll = (1u << 5) - 1,
};

// What a request of a message library does to the phone's call table.
enum class CallAction : uint8_t { kCreate = 1, kAnswer, kRelease, kControl };
enum class CallTransition : uint8_t { kNone = 0, kHold, kRetrieve };
struct CallChange {
  CallAction action = CallAction::kCreate;
  uint8_t callId = 0;         // answer, release, control
  uint32_t operation = 0;     // control: kept as the call's last operation
  CallTransition transition = CallTransition::kNone;  // control: what the operation does to the state
  Call created;               // create: the call as dialled (the phone gives its identifier)
};
enum class CallOutcome : uint8_t { kDone = 0, kNoCall, kWrongState, kTableFull };

// Applies change to the phone's call table; *after receives the call as it is afterwards
// (a released call with state kCallReleased).
CallOutcome ApplyCallChange(Phone& phone, const CallChange& change, Call* after);

// The entries of a DXIF phone's log that one reply carries: from `start` (at most the
// log's length) on, at most a batch of them, and the code of a read past the end.
struct DxifLogWindow {
  size_t start = 0;
  size_t count = 0;
  const DxifLogEntry* entries = nullptr;  // count entries
  uint32_t endResult = 0;
  std::vector<DxifLogEntry> copies;       // what `entries` points into, for a remote phone
};
// The window of phone's log from start on.
void DxifLogWindowOf(const Phone& phone, size_t start, DxifLogWindow* window);

// The answer of a Z7 phone's folder request (operation kFolderFirst, kFolderLast or
// kFolderNext of wire_records.h): an entry, or the code when there is none.
struct KelFolderAnswer {
  uint32_t result = 0;                    // 0: `entry` holds the entry
  const KelLogEntry* entry = nullptr;
  KelLogEntry copy;                       // what `entry` points to, for a remote phone
};
void KelFolderAnswerOf(const Phone& phone, uint8_t folder, uint32_t operation, uint16_t position, KelFolderAnswer* answer);

// What the control interface and the console make a phone do.
struct PhoneEvent {
  enum Kind : uint8_t {
    kIncomingCall = 1,   // number, callType: a new ringing call (the call's id comes back)
    kCallState,          // callId, state, detail, cause
    kShortCallMessage,   // message, idByte, flag, cause (DXIF 0x4F7, 0x4FC to 0x4FE)
    kLinkNotice,         // the message library's notice
    kLogChange,          // entryId, change, position
    kLinkState,          // plugged: the phone's link goes down (or comes back), with a notice
    kLogEntry,           // fields (world format): a new entry (entryId 0) or a change of entryId
  };
  Kind kind = kIncomingCall;
  std::wstring number;
  uint8_t callType = 0;
  uint8_t callId = 0, state = 0, detail = 0;
  uint32_t cause = 0;
  uint32_t message = 0;
  uint8_t idByte = 0, flag = 0;
  uint32_t entryId = 0, change = 0, position = 0;
  bool plugged = true;
  std::string fields;
};

class PhoneSource {
 public:
  // The phone named serial, to read during one call: the world's own phone, or a copy of
  // (at least) `parts` in *scratch (made here when needed); null when it cannot be read,
  // *result saying why. With no parts asked for, a remote source answers at once with a
  // copy that holds only the serial number (the operation that follows finds out whether
  // the phone is there).
  virtual const Phone* Read(const std::wstring& serial, uint32_t parts, std::unique_ptr<Phone>* scratch, uint32_t* result) = 0;
  virtual uint32_t ChangeCall(const std::wstring& serial, const CallChange& change, CallOutcome* outcome, Call* after) = 0;
  // kind 0: the wallpaper; 1 to 4: that ringing tone.
  virtual uint32_t SetTone(const std::wstring& serial, uint8_t kind, const std::wstring& path) = 0;
  virtual uint32_t DxifLog(const std::wstring& serial, size_t start, DxifLogWindow* window) = 0;
  virtual uint32_t KelFolder(const std::wstring& serial, uint8_t folder, uint32_t operation, uint16_t position,
                             KelFolderAnswer* answer) = 0;
  // A link (DXIF) or connection (Kel) `link` opens on the phone over media (1: the
  // first); *media receives the media chosen.
  virtual uint32_t OpenLink(const std::wstring& serial, uint32_t library, uintptr_t link, uint32_t* media) = 0;
  virtual void LinkClosed(uintptr_t link) = 0;
  // An interface was registered on a link of the phone: its scenario starts (once).
  virtual void Registered(const std::wstring& serial) = 0;

  // The control interface.
  virtual uint32_t SetKey(const std::wstring& serial, const std::string& key, const std::string& value,
                          std::string* error) = 0;
  virtual uint32_t LoadText(const std::string& text, const std::string& source, std::string* error) = 0;
  virtual uint32_t SerialAt(uint32_t index, std::wstring* serial) = 0;
  // *id receives the new call's identifier (kIncomingCall) or the entry's (kLogEntry).
  virtual uint32_t Raise(const std::wstring& serial, const PhoneEvent& event, uint32_t* id, std::string* error) = 0;

 protected:
  ~PhoneSource() = default;
};

}  // namespace simphone
