#pragma once
// simphone.dll: the simulated phone world behind the three service libraries
// (QenAPI64.dll, TDMY_DXIFAPI.dll, KelAPI64.dll), and its control interface.
//
// One world per process: the three service DLLs load simphone.dll from their own folder
// (or the parent folder, for the test variants in subfolders) and keep no state of their
// own, so they can be unloaded and reloaded while phones, links and the journal persist.
// Tests, tools and the demo load the same simphone.dll (see simphone_loader.h) and drive
// the world through the functions below.
//
// Two modes (sim_mode): the phones live in this process's world (SIM_MODE_PROCESS, the
// default), or in the phone service (simphonesvc.exe beside simphone.dll) that every
// program of the user's session shares while it runs (SIM_MODE_SHARED): a call dialled by
// one program is in another's status, every program's handles hear the phone's
// notifications. The mode is decided once, when the phones are first needed: shared when
// the service answers and nothing gave this process phones of its own first (sim_reset,
// sim_load_world_*, sim_phone_set) and SIMPHONE_SERVICE is not "off". Either way a
// process keeps its own links, replies and their counters, journal, faults and reply
// mutator; the world functions and the events below act on the phones wherever they
// live (sim_event_raw and sim_event_mutated excepted: they reach this process's links).
//
// Typical usage (a test):
//   SimPhone sim = SimPhone::LoadRegistered();   // simphone_loader.h: the registered simulator
//   sim.reset();
//   sim.load_world_text("[phone 3501]\nplatform = 0x2000020\nconnection = media=4\n");
//   ... drive the library or the service DLLs ...
//   SIM_COUNTERS c; sim.counters(&c);  // nothing outstanding at the end
//
// Threading: every control function may be called from any thread; the world has one
// lock. Events are delivered on the simulator's delivery thread, never on the caller's
// thread; sim_wait_idle waits (bounded) until every queued event has been delivered.
//
// Ownership rules of the service libraries (the contract the library under test follows):
// - QENAGetDevice fills the caller's 48-byte device structure with strings and a
//   connection array allocated here; QENAFreeDeviceStructure releases them and zeroes
//   the structure.
// - QENAGetDeviceInfo kind 0x10000 returns a structure allocated here; released by
//   QENAFreeDeviceInfoStructure(0x10000, it).
// - QENAGetDeviceInfo kind 0x1000000 completes the caller's property request: it writes
//   the status of every entry and, for answered entries, a system string value.
//   QENAFreeDeviceInfoStructure(0x1000000, header) releases those values only and sets
//   the value pointers back to null. THE HEADER AND THE ENTRY ARRAY BELONG TO THE CALLER,
//   WHO ALLOCATED THEM AND RELEASES THEM AFTERWARDS; the simulator never frees them.
// - DXIF replies attach payloads allocated here; DXIFAPI_FreeMessage releases exactly
//   what the reply attached, plus the number block and string that a call-creation
//   request attached (taken over by DXIFAPI_SendMessage, even when the send fails).
//   The operator text of device-information type 8 is a system string handed over to
//   the caller: DXIFAPI_FreeMessage does not release it (except the unterminated text of
//   SIM_FAULT_UNTERMINATED_TEXT, which is no system string and stays the reply's).
// - KelFreeMessage releases every block and string that the record points to, both the
//   caller's request blocks (taken over by KelSendMessage) and the reply's blocks.
// - A free of something never handed out, a double free and a message on a closed link
//   are counted (SIM_COUNTERS) and answered with the SIM_E_* codes below, never a crash.
#include <stddef.h>
#include <stdint.h>

#ifdef SIMPHONE_BUILD
#define SIMPHONE_API __declspec(dllexport)
#else
#define SIMPHONE_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---- Result codes of the simulator itself (service entry points and control calls) ----
#define SIM_OK 0u
#define SIM_E_CLOSED_LINK 0x80110001u     // manager, link or connection not open
#define SIM_E_BAD_ARGUMENT 0x80110002u    // null or unreadable pointer, bad value
#define SIM_E_BAD_RECORD 0x80110003u      // record size or layout not as the message needs
#define SIM_E_UNKNOWN_PHONE 0x80110004u   // no phone with that serial number
#define SIM_E_NO_CONNECTION 0x80110005u   // the phone offers no connection of that media
#define SIM_E_NOT_SUPPORTED 0x80110006u   // entry point that this library does not offer
#define SIM_E_BAD_VERSION 0x80110007u     // Initialize with a version other than 30 / 10
#define SIM_E_NOT_INITIALIZED 0x80110008u // call before Initialize or after the last Terminate
#define SIM_E_UNKNOWN_MESSAGE 0x80110009u // message identifier this phone does not answer
#define SIM_E_BAD_FREE 0x8011000Au        // free of something not handed out (or freed twice)
#define SIM_E_NO_WORLD 0x8011000Bu        // a service DLL could not load simphone.dll
#define SIM_E_SYNTAX 0x8011000Cu          // world description line not understood
#define SIM_E_TIMEOUT 0x8011000Du         // a bounded wait of the control interface expired
#define SIM_E_INIT_FAILS 0x8011000Eu      // Initialize of a test variant built to fail
#define SIM_E_NO_CALL 0x8011000Fu         // Kel: no call with that identifier
#define SIM_E_CALL_STATE 0x80110010u      // Kel: the call is not in a state that allows it
#define SIM_E_WORLD_FILE 0x80110011u      // Initialize: the world file could not be loaded (sim_last_error says why)
#define SIM_E_FAULTED 0x80110012u         // journal only: the entry point faulted or threw (SIM_FAULT_ACCESS_VIOLATION, SIM_FAULT_THROW)
#define SIM_E_NO_SERVICE 0x80110013u      // the phone service is not running, did not answer in time or broke the
                                          // protocol (sim_last_error says which); the next call tries again
#define SIM_E_SERVICE_RUNNING 0x80110014u // sim_service_start: a phone service runs already
#define SIM_E_UNPLUGGED 0x80110015u       // the phone's link is unplugged (sim_event_link_state)

// Phone rejections as the message libraries report them.
#define SIM_DXIF_REJECTED 0x80100026u     // DXIF: the phone rejected the request (cause valid)
#define SIM_KEL_FOLDER_EMPTY 0x330u       // Kel default: folder empty or missing
#define SIM_KEL_PAST_END 0x33Bu           // Kel default: no entry after the given position
// Causes of DXIF rejections (SIM_DXIF_REJECTED) that the simulated phones give.
#define SIM_CAUSE_NO_CALL 0x0011u         // no call with that identifier
#define SIM_CAUSE_CALL_STATE 0x0012u      // the call is not in a state that allows it
#define SIM_CAUSE_NO_FREE_CALL 0x0022u    // the call table is full
#define SIM_CAUSE_BAD_NUMBER 0x0023u      // number block missing or unreadable

// ---- Libraries ----
#define SIM_LIB_QEN 0u  // QenAPI64.dll, device management
#define SIM_LIB_DXIF 1u // TDMY_DXIFAPI.dll
#define SIM_LIB_KEL 2u  // KelAPI64.dll
#define SIM_LIB_COUNT 3u

// ---- World ----

// Removes every phone, fault, queued event, journal entry and counter; open managers,
// links and connections are forgotten (later calls on them count as closed-link calls).
// After a reset the default world is no longer loaded automatically.
SIMPHONE_API uint32_t sim_reset(void);
// Adds phones described in the world format (UTF-8 text, see default_world.txt): a line
// "[phone SERIAL]" opens a phone, then "key = value" lines set its data. Adds to the
// phones already there; a phone named again is extended. SIM_E_SYNTAX names the line in
// the text returned by sim_last_error.
SIMPHONE_API uint32_t sim_load_world_text(const char* text);
// As sim_load_world_text, from a file (UTF-8 path).
SIMPHONE_API uint32_t sim_load_world_file(const char* path);
// Sets one key of one phone, exactly as a "key = value" line of the world format would
// ("battery = 80,1", "log = id=7 ...", "property.PB_Sync = 16"); creates the phone when
// needed (platform then defaults to 0x2000020 until "platform" is set).
SIMPHONE_API uint32_t sim_phone_set(const char* serial, const char* key, const char* value);
// Reads one piece of phone state as text into buffer (UTF-8, zero-terminated):
// "wallpaper", "ringtone.N" (N 1..4), "calls" (count of calls not released),
// "call.ID" ("type=T state=S detail=D op=O attribute=A numbertype=N number=..."; states:
// 1 dialing, 2 ringing, 3 active, 4 held; op: the last control operation), "platform",
// what the device-management library reports: "device.text1".."device.text4",
// "info.text1".."info.text3", "info.value1", "info.value2", "connections" (their count),
// "connection.N.media", ".value1", ".value2", ".text1", ".text2" (N from 1), a text the
// phone does not give reading "<null>"; or any key set.
// SIM_E_BAD_ARGUMENT when the key is unknown or the buffer too small.
SIMPHONE_API uint32_t sim_phone_get(const char* serial, const char* key, char* buffer, uint32_t capacity);
// The serial number of the phone at index (from 0, in the order the world names them)
// into buffer (UTF-8); SIM_E_UNKNOWN_PHONE past the last phone. Loads the default world
// first when nothing shaped the world yet, as a service library's first call would;
// SIM_E_WORLD_FILE when that world cannot be loaded (sim_last_error says why).
SIMPHONE_API uint32_t sim_phone_serial(uint32_t index, char* buffer, uint32_t capacity);
// The last syntax or argument error as text (valid until the next control call).
SIMPHONE_API const char* sim_last_error(void);

// ---- Faults ----
// A fault matches calls of one entry point (by exact name, "" = every entry point of the
// library) and, when message is non-zero, only that message identifier (SendMessage and
// incoming events) or information kind (QENAGetDeviceInfo); when selector is non-zero,
// only that DXIF device-information type (0x0B01), Kel folder (0x303) or Kel status
// selector (0x104). count 0 = every matching call; n = the next n matching calls.
// Faults are tried in the order added: DELAY and BLOCK wait and then let the next
// matching fault (or the normal answer) decide; any other action decides the answer.
#define SIM_FAULT_FAIL 1u         // return code; nothing is done, no reply is written
#define SIM_FAULT_CAUSE 2u        // reply written with cause value and result code (0 or a rejection)
#define SIM_FAULT_INFO_TYPE 3u    // device information: reply of info type value (payload of that type)
#define SIM_FAULT_NULL_PAYLOAD 4u // result 0, reply without payload / blocks (pointer null)
#define SIM_FAULT_MALFORMED 5u    // a count larger than its array by value (1 when 0)
#define SIM_FAULT_TRUNCATED 6u    // device information: payload of only value bytes (at least one),
                                  // ending where readable memory ends (a no-access page follows)
#define SIM_FAULT_DELAY 7u        // wait value milliseconds, then go on
#define SIM_FAULT_BLOCK 8u        // block until sim_gate_release(value) (at most 30 s), then go on
// Device information replies (result 0) with pointers a reader cannot follow. Whatever a
// reply allocates is tracked and released by DXIFAPI_FreeMessage as usual.
#define SIM_FAULT_UNREADABLE_PAYLOAD 9u  // the payload pointer points into a no-access page;
                                         // nothing allocated, a free of the reply answers 0
#define SIM_FAULT_UNREADABLE_POINTER 10u // types 2 and 8: the payload as usual, but its address
                                         // block / operator text pointer points into a no-access
                                         // page (no text handed over); other types answer normally;
                                         // the call status (0x405): its number pointer likewise
#define SIM_FAULT_UNTERMINATED_TEXT 11u  // types 1, 3, 4: the payload is the text without its
                                         // terminator, ending where readable memory ends; type 8:
                                         // the operator text likewise (length prefix, characters,
                                         // no terminator), the reply's own: DXIFAPI_FreeMessage
                                         // releases it, nothing is handed over; other types (and a
                                         // phone without that text) answer normally; the call
                                         // status (0x405): its number likewise
// Event-log replies (DXIF 0x1002/0x1001, Kel 0x303): MALFORMED places the entry or
// sub-block array at the end of readable memory, so reading the extra count faults;
// UNREADABLE_POINTER points every text of the reply into a no-access page;
// UNTERMINATED_TEXT gives every non-empty text without its terminator, ending where
// readable memory ends. The free call releases the reply as usual.
// Fuzzing: MUTATE (value = seed) lets the phone answer and then rewrites the reply, the
// same way for the same seed: every block, array and text it points to lies in an
// allocation of its exact size followed by a no-access page; by chance blocks are cut
// short, counts exceed their arrays, pointers are null or unreadable, texts lose their
// terminator or change, type and value fields take other values. For DXIF 0x0B01, 0x401
// to 0x405, 0x1001, 0x1002; Kel 0x101 to 0x10A, 0x303; QENAGetDevice, QENAGetDeviceInfo
// 0x10000 and 0x1000000. A fault with a count gives each of its replies its own seed.
// The free calls release what a mutated reply allocated; a handed-over operator text
// stays a system string for the caller, or is the reply's own (null, unreadable or
// unterminated: then nothing is handed over).
#define SIM_FAULT_MUTATE 12u
// Held as BLOCK is (value = gate, at most 30 s), and let go as well when the link or
// connection the call was made on is closed: a send that the library ends only when its
// link closes. Matches DXIFAPI_SendMessage and KelSendMessage.
#define SIM_FAULT_HOLD 13u
// The entry point itself fails as a faulty library would, before it does anything else:
// an access violation inside the service DLL's own code, or a C++ exception thrown out of
// it. Matches by library and entry point only (message and selector must be 0); any entry
// point of the three libraries, those no operation calls included. The call is journaled
// with the result SIM_E_FAULTED.
#define SIM_FAULT_ACCESS_VIOLATION 14u
#define SIM_FAULT_THROW 15u
// A count or a length that lies about memory a reader can read: as MALFORMED (event-log
// entry and sub-block arrays, Kel call status blocks: the count larger than the array by
// value, 1 when 0) and as TRUNCATED (device information: a payload of only value bytes, at
// least one), but the array or payload is a block of the process heap of its exact size,
// with readable memory after it that is not the reply's (the heap's next block or free
// space). A reader that believes the count reads those bytes instead of faulting. The free
// call releases the reply as usual.
#define SIM_FAULT_MALFORMED_IN_HEAP 16u

typedef struct SIM_FAULT {
  uint32_t size;      // sizeof(SIM_FAULT)
  uint32_t library;   // SIM_LIB_*
  char entry[48];     // entry-point name, "" = any of the library
  uint32_t message;   // message identifier or information kind, 0 = any
  uint32_t selector;  // info type / folder / selector, 0 = any
  uint32_t action;    // SIM_FAULT_*
  uint32_t count;     // 0 = every call, n = next n calls
  uint32_t code;      // result code returned (FAIL, CAUSE)
  uint32_t value;     // cause, info type, extra count, byte count, milliseconds or gate
} SIM_FAULT;

SIMPHONE_API uint32_t sim_fault_add(const SIM_FAULT* fault);
SIMPHONE_API uint32_t sim_fault_clear(void);
// Waits (at most timeout_ms) until a call is held at gate; SIM_E_TIMEOUT otherwise.
SIMPHONE_API uint32_t sim_gate_wait_arrived(uint32_t gate, uint32_t timeout_ms);
// Lets every call held at gate (and the next one to arrive) go on.
SIMPHONE_API uint32_t sim_gate_release(uint32_t gate);

// ---- Events (delivered on the simulator's delivery thread) ----
// An incoming call: a new call (state 2, ringing) in the phone's call table, announced as
// DXIF message 0x4FF / Kel message 0x10C. call_id receives the new identifier (may be null).
SIMPHONE_API uint32_t sim_event_incoming_call(const char* serial, const char* number, uint32_t call_type, uint32_t* call_id);
// A call's state changes (0 = released; it leaves the table): DXIF 0x4FA / Kel 0x10C with
// a cause block when cause is non-zero.
SIMPHONE_API uint32_t sim_event_call_state(const char* serial, uint32_t call_id, uint32_t state, uint32_t detail, uint32_t cause);
// A short DXIF call message (0x4F7, 0x4FC, 0x4FD, 0x4FE: call id byte, flag byte, cause).
SIMPHONE_API uint32_t sim_event_dxif_call_message(const char* serial, uint32_t message, uint32_t call_id_byte, uint32_t flag_byte, uint32_t cause);
// The library's notice without data, to every registered interface of the phone's links.
SIMPHONE_API uint32_t sim_event_link_notice(const char* serial);
// A log change: DXIF 0x10FF (entry id, change code) / Kel 0x31E (entry id, position, change byte).
SIMPHONE_API uint32_t sim_event_log_change(const char* serial, uint32_t entry_id, uint32_t change, uint32_t position);
// The phone's link goes down (plugged 0) or comes back (1): a link notice as above, and
// while it is down every request of the message libraries and of the device-management
// library on the phone fails with SIM_E_UNPLUGGED and no link opens. Saying the state it
// is in already changes nothing.
SIMPHONE_API uint32_t sim_event_link_state(const char* serial, uint32_t plugged);
// A new entry of the phone's event log (entry_id 0) or a change of entry entry_id, then
// the log change that announces it ("added", 1, or "changed", 2; a Z7 phone's change byte
// 1 or 3). fields is a "log" value of the world format for a DXIF phone ("id=131 kind=2
// text1=+4930555123 time=2026-12-09T10:00:00"), a "kellog" value for a Z7 phone; a change
// sets only the fields given (for a Z7 entry, time= and value= replace all of its time
// stamps or values). A new entry without id= takes the next free identifier. entry (may
// be null) receives the entry's identifier. SIM_E_SYNTAX for fields not understood or an
// entry the log does not have (sim_last_error says which).
SIMPHONE_API uint32_t sim_event_log_entry(const char* serial, uint32_t entry_id, const char* fields, uint32_t* entry);
// Any record as an incoming message of identifier message (copied; pointers inside are
// passed as they are and must stay valid until sim_wait_idle returns).
SIMPHONE_API uint32_t sim_event_raw(const char* serial, uint32_t library, uint32_t message, const void* record, uint32_t size);
// An incoming message built from seed alone as MUTATE builds replies (DXIF 0x4F7, 0x4FA,
// 0x4FC to 0x4FF, 0x10FF; Kel 0x10C, 0x31E): the record (sometimes cut short) and every
// block it points to end at no-access pages and are released after the delivery; now
// and then the record is that of another incoming message of the library, announced
// under this identifier.
// SIM_E_UNKNOWN_MESSAGE for another identifier.
SIMPHONE_API uint32_t sim_event_mutated(const char* serial, uint32_t library, uint32_t message, uint32_t seed);
// Waits (at most timeout_ms) until every queued event has been delivered.
SIMPHONE_API uint32_t sim_wait_idle(uint32_t timeout_ms);

// ---- Journal ----
#define SIM_JOURNAL_CALL 1u     // a call into a service library
#define SIM_JOURNAL_DELIVERY 2u // a call of a registered callback interface

typedef struct SIM_JOURNAL_ENTRY {
  uint32_t size;        // sizeof(SIM_JOURNAL_ENTRY), set by the caller
  uint32_t sequence;    // 0, 1, 2 ... in the order of arrival
  uint32_t library;     // SIM_LIB_*
  uint32_t kind;        // SIM_JOURNAL_*
  char entry[48];       // entry-point name, or "IDXIFAPINotification::MessageArrived" etc.
  uint32_t thread_id;   // thread that made the call or delivered the callback
  uint32_t message;     // message identifier / information kind / registration kind, else 0
  uint32_t result;      // the call's result (the callback's result for deliveries)
  uint32_t block_count; // number of byte copies of blocks (sim_journal_block)
  uint64_t args[6];     // the arguments as passed, widened (pointers as addresses)
  uint32_t record_size; // bytes of the record copy (sim_journal_record)
  uint32_t reserved;
} SIM_JOURNAL_ENTRY;

SIMPHONE_API uint32_t sim_journal_count(void);
SIMPHONE_API uint32_t sim_journal_get(uint32_t index, SIM_JOURNAL_ENTRY* entry);
// Byte copy of the request record as it arrived (delivered record for deliveries).
// length receives the full length; copies min(length, capacity) bytes.
SIMPHONE_API uint32_t sim_journal_record(uint32_t index, void* buffer, uint32_t capacity, uint32_t* length);
// Byte copy of block n that the record pointed to, in record order: strings as UTF-16
// with their terminator. Per message: DXIF 0x401 number block, its string; 0x0C01/0x0C02
// the path; Kel 0x101 descriptor array, then each block's data, then the number string;
// QENAGetDevice, QENAGetDeviceInfo 0x10000, DXIFAPI_OpenHandle, KelOpenConnectionUsingSN
// the serial number; QENAGetDeviceInfo 0x1000000 the entry array (terminator included),
// each entry's name, then the serial number. The record of QENAGetDevice is the
// caller's device structure as passed; of QENAGetDeviceInfo 0x1000000 the header.
SIMPHONE_API uint32_t sim_journal_block(uint32_t index, uint32_t block, void* buffer, uint32_t capacity, uint32_t* length);
SIMPHONE_API uint32_t sim_journal_clear(void);

// ---- Counters ----
typedef struct SIM_COUNTERS {
  uint32_t size;                           // sizeof(SIM_COUNTERS), set by the caller
  uint32_t initialize_calls[SIM_LIB_COUNT]; // Initialize calls (successful or not)
  uint32_t terminate_calls[SIM_LIB_COUNT];
  uint32_t initialized[SIM_LIB_COUNT];      // Initialize calls not yet matched by Terminate
  uint32_t open_managers;                   // QENAOpenDM not yet closed
  uint32_t open_dxif_links;
  uint32_t open_kel_connections;
  uint32_t dxif_interfaces;                 // IDXIFAPINotification registered, all links
  uint32_t kel_interfaces;                  // IKelNotify registered, all connections
  uint32_t kel_subscriptions;               // (connection, identifier) subscriptions
  uint32_t outstanding_payloads;            // DXIF reply payloads not yet freed
  uint32_t outstanding_blocks;              // device structures, information structures, Kel blocks
  uint32_t outstanding_strings;             // strings handed out and not yet freed
  uint32_t strings_handed_over;             // strings the caller took over (operator texts)
  uint32_t foreign_blocks_released;         // caller-attached blocks/strings released by a free call
  uint32_t bad_frees;                       // free of a record or pointer never handed out
  uint32_t double_frees;                    // free of something already freed
  uint32_t closed_link_calls;               // calls on a closed or unknown manager/link/connection
  uint32_t bad_requests;                    // records of wrong size/identifier, bad arguments
  uint32_t deliveries;                      // callback calls made
  uint32_t deliveries_on_foreign_thread;    // callback calls not made on the delivery thread (0)
  uint32_t delivery_thread_id;              // the delivery thread (0 before the first event)
  uint32_t pending_events;                  // events queued, not yet delivered
} SIM_COUNTERS;

SIMPHONE_API uint32_t sim_counters(SIM_COUNTERS* counters);
// The sum of every "not yet freed / still open / still registered" counter: 0 after a
// clean session.
SIMPHONE_API uint32_t sim_outstanding(void);

// ---- The phone service (one phone for every program of the user's session) ----
#define SIM_MODE_PROCESS 1u  // the phones are this process's own
#define SIM_MODE_SHARED 2u   // the phones are the phone service's

// Where this process's phones live (deciding it now, as the first service-library call
// would, when nothing has).
SIMPHONE_API uint32_t sim_mode(void);
// Starts the phone service in the background, from simphonesvc.exe beside simphone.dll,
// with the phones of world_file (UTF-8 path; null: SIMPHONE_WORLD, else the default
// world), and waits until it answers (at most 10 s). tied 1: the service also ends when
// the calling process ends (for tests and benchmarks); with tied 0 it does so for the
// process SIMPHONE_SERVICE_TIED_TO names, when set (a test harness's guard). pid (may be null) receives its
// process id. SIM_E_SERVICE_RUNNING when one runs already; SIM_E_WORLD_FILE when the world
// file cannot be loaded (nothing is started); sim_last_error says why it failed. The
// calling process's own mode is not changed.
SIMPHONE_API uint32_t sim_service_start(const char* world_file, uint32_t tied, uint32_t* pid);
// Stops the phone service: every program's connection to it ends at once (their calls
// then fail with SIM_E_NO_SERVICE until a service runs again); waits at most timeout_ms
// for its process to end, then ends it. SIM_E_NO_SERVICE when none runs.
SIMPHONE_API uint32_t sim_service_stop(uint32_t timeout_ms);

typedef struct SIM_SERVICE_STATUS {
  uint32_t size;             // sizeof(SIM_SERVICE_STATUS), set by the caller
  uint32_t process_id;       // of simphonesvc.exe
  uint32_t protocol_version;
  uint32_t programs;         // programs connected now
  uint32_t links;            // links and connections they have open on its phones
  uint32_t phones;
  uint32_t calls;            // calls on its phones
  uint32_t unplugged;        // phones whose link is unplugged
  uint64_t uptime_ms;
  char world[1024];          // the world file it loaded (UTF-8), "" for none
} SIM_SERVICE_STATUS;
// The running phone service's state; SIM_E_NO_SERVICE when none runs or answers.
SIMPHONE_API uint32_t sim_service_status(SIM_SERVICE_STATUS* status);
// One round trip of a bytes-long message to the phone service over this process's
// connection (the cost of the transport alone, for benchmarks); SIM_E_NO_SERVICE when
// this process does not use the service.
SIMPHONE_API uint32_t sim_service_ping(uint32_t bytes);

// ---- Installation ----
// Writes "OVMAPI64", "DXIFAPI" and "KelAPI64" under HKLM\SOFTWARE\Tandemy\API\ to point
// at the three service DLLs in folder (UTF-8; null = the folder of simphone.dll).
SIMPHONE_API uint32_t sim_install_registry(const char* folder);
// The folder of simphone.dll (UTF-8, with a trailing backslash).
SIMPHONE_API uint32_t sim_module_folder(char* buffer, uint32_t capacity);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(SIM_FAULT) == 80, "SIM_FAULT layout");
static_assert(offsetof(SIM_FAULT, message) == 56, "SIM_FAULT layout");
static_assert(sizeof(SIM_JOURNAL_ENTRY) == 136, "SIM_JOURNAL_ENTRY layout");
static_assert(offsetof(SIM_JOURNAL_ENTRY, args) == 80, "SIM_JOURNAL_ENTRY layout");
static_assert(sizeof(SIM_COUNTERS) == 116, "SIM_COUNTERS layout");
static_assert(sizeof(SIM_SERVICE_STATUS) == 1064, "SIM_SERVICE_STATUS layout");
static_assert(offsetof(SIM_SERVICE_STATUS, uptime_ms) == 32, "SIM_SERVICE_STATUS layout");
#endif
