/** \file phoneapi.h
 * \brief The client interface of PhoneAPI64.dll, through which PC applications work with
 * a mobile phone attached to the PC (C and C++).
 *
 * Four families of plain functions:
 * - `DIAPI_`: device information (device texts, hardware address, platform, battery,
 *   network level, operator): \ref deviceinfo
 * - `CCAPI_`: call control (create, answer, release, control calls; call status; call
 *   notifications): \ref callcontrol
 * - `ELOGAPI_`: event log (read the phone's log item by item; change notifications):
 *   \ref eventlog
 * - `DCAPI_`: device control (wallpaper, ringing tones): \ref devicecontrol
 *
 * Every family has the functions of \ref lifecycle and \ref handles; the client
 * implements the \ref interfaces it wants to hear from. The client contract (the C layout
 * of the interfaces, texts and who frees them, ordinals, threads, notifications, the ends
 * of a log read, status queries, serial numbers) is the first page of this reference.
 *
 * Typical usage (C++):
 * \code
 *   CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr);
 *   uint32_t media = PHONEAPI_MEDIA_ANY;
 *   PHONEAPI_HANDLE phone = nullptr;
 *   if (CCAPI_OpenHandle(L"SERIAL123", &media, 0, &phone) == RC_OK) {
 *     CCAPI_RegisterNotifyIF(phone, NOTIFY_REGISTER, &myNotify);
 *     ...
 *     CCAPI_RegisterNotifyIF(phone, NOTIFY_UNREGISTER, &myNotify);
 *     CCAPI_CloseHandle(phone);
 *   }
 *   CCAPI_Terminate(nullptr);
 * \endcode
 *
 * Rules shared by every function:
 * - Every function returns a 32-bit result code: RC_OK (0) or one of the \ref results;
 *   codes of the phone's service libraries are passed on unchanged.
 * - Arguments are checked in a fixed order; the first failing check decides the result
 *   and nothing else happens. A handle is always checked first.
 * - Records that the library fills are allocated by the caller and start with a 32-bit
 *   size field that the caller sets to the record's size. Texts the library puts into a
 *   record are system strings (BSTR); nested arrays are blocks of the process heap. Give
 *   them back through the family's Free function, never with SysFreeString yourself.
 * - Notification interfaces are borrowed: the library never reference-counts or deletes
 *   them. Keep one valid until it is unregistered or its handle is closed, and longer
 *   when that call returned RC_NOTIFICATION_STILL_RUNNING: until its method has returned.
 *   Notification methods are called on the handle's own worker thread (COM
 *   multithreaded apartment), never on the thread that called the library.
 * - COM: a client need not initialise COM, and may call every function from a thread of
 *   any apartment (a window's single-threaded one, the multithreaded one) or of none. The
 *   library enters COM itself where it needs it: each worker thread joins the
 *   multithreaded apartment, and the last Terminate's closing of handles enters COM on
 *   the calling thread for its own length (in the apartment the thread already has, or
 *   the multithreaded one). Nothing is marshalled to the caller's thread, and no call
 *   waits for its message loop.
 *
 * Languages: the header is C89 and later (C99, C11, C17, C23) and C++11 and later
 * (C++14, C++17, C++20), compiled without warnings with `-Wall -Wextra -pedantic` by
 * MinGW-w64's GCC and by clang (for MinGW-w64 and for MSVC's ABI). The record layouts and the interface tables
 * are the same in every language level (the header checks the layouts as it is
 * compiled). C++98 is not supported (the layout checks use `static_assert`). C89 code
 * that uses PHONEAPI_VALUE64_NOT_AVAILABLE needs the compiler's `long long`, which every
 * compiler of this platform offers.
 */
#ifndef PHONEAPI_H
#define PHONEAPI_H

#include <stddef.h>
#include <stdint.h>

/** \cond INTERNAL */
#ifdef PHONEAPI_BUILD
#define PHONEAPI_API
#else
#define PHONEAPI_API __declspec(dllimport)
#endif

/* Pins record layouts at compile time in C++, C11 and older C alike. */
#if defined(__cplusplus)
#define PHONEAPI_STATIC_ASSERT(condition, message) static_assert(condition, message)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define PHONEAPI_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#else
#define PHONEAPI_CONCAT_(a, b) a##b
#define PHONEAPI_CONCAT(a, b) PHONEAPI_CONCAT_(a, b)
#define PHONEAPI_STATIC_ASSERT(condition, message) \
  typedef char PHONEAPI_CONCAT(phoneapi_layout_check_, __LINE__)[(condition) ? 1 : -1]
#endif
/** \endcond */

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------- */
/** \defgroup results Result codes
 * \brief What every function returns: 32-bit unsigned, RC_OK (0) for success.
 *
 * The library's own codes are listed here. **Any other value is a service library's own
 * code, passed through unchanged**: for example the simulator's 0x80110004
 * (`SIM_E_UNKNOWN_PHONE`) from an OpenHandle of a serial number that it does not know,
 * or its 0x8011000F (`SIM_E_NO_CALL`) from a call operation on a Z7 phone that has no
 * such call; a phone maker's libraries' codes travel the same way. The first failing
 * check of a function decides its code: each function's "Checks" list gives its checks
 * in the order they are made (its result codes are listed by code).
 * @{
 */

#define RC_OK                     0x00000000u /**< success */
#define RC_SERVICE_NOT_LOADED     0x80100004u /**< a service library is not loaded */
#define RC_VERSION_NOT_SUPPORTED  0x80100005u /**< Initialize: interface version refused */
#define RC_UNEXPECTED_EXCEPTION   0x80100010u /**< an unexpected failure inside the library
                                                 (memory that ran out where a function names
                                                 no other code, a service library's reply
                                                 that says it holds more than it does);
                                                 also the end of a DXIF phone's event-log
                                                 read when the phone answers with no entry */
#define RC_INVALID_POINTER        0x80100012u /**< a pointer argument is null or unreadable,
                                                 or a reserved pointer is not null */
#define RC_INVALID_PARAMETER      0x80100013u /**< an argument value is wrong (reserved not 0,
                                                 empty text, wrong size field, value outside
                                                 its set) */
#define RC_INVALID_HANDLE         0x80100014u /**< not an open handle of this family (null,
                                                 closed, being closed, or another family's) */
#define RC_NO_MEMORY              0x80100015u /**< a record that a phone's message becomes
                                                 could not be allocated: an item of a DXIF
                                                 phone's event log (ELOGAPI_ReadBegin,
                                                 ELOGAPI_ReadNext) */
#define RC_CALL_REQUEST_FAILED    0x80100022u /**< the phone refused a call request */
#define RC_DEVICE_NOT_SUPPORTED   0x80100023u /**< the phone's platform is not served by the
                                                 family */
#define RC_LOG_NOT_AVAILABLE      0x80100025u /**< the phone's event log cannot be read */
#define RC_REJECTED_BY_DEVICE     0x80100026u /**< the phone rejected the request; outputs
                                                 that carry its cause are still written */
#define RC_NOTIFICATION_STILL_RUNNING 0x80100030u /**< the call took effect (the interface is
                                                 unregistered, the handle closed), but a
                                                 notification method of that interface (or
                                                 handle) was still running on another thread
                                                 when it returned: keep the interface valid
                                                 until the method has returned. Returned by
                                                 the RegisterNotifyIF (NOTIFY_UNREGISTER),
                                                 CloseHandle and Terminate functions of the
                                                 DIAPI_, CCAPI_ and ELOGAPI_ families, never
                                                 by device control */
#define RC_LIBRARY_NOT_FOUND      0x80100100u /**< a service library file could not be loaded
                                                 (none registered by a full path: run
                                                 siminstall.exe for the simulated phones) */
#define RC_ENTRY_POINT_MISSING    0x80100101u /**< a service library lacks an entry point */
#define RC_NO_SUCH_CONNECTION     0x80200001u /**< the phone offers no connection of the
                                                 requested media */
#define RC_NO_MORE_ITEMS          0x80300000u /**< event log: the normal end of a Z7 phone's
                                                 read */
/** \brief @} */

/* ---------------------------------------------------------------------------------- */
/** \defgroup shared Shared values
 * \brief Interface versions, media values, registration flags, handles, markers.
 * @{
 */

/** \brief The interface version this header describes; Initialize of every family accepts it
 * (DCAPI_Initialize also accepts 1 to 9). */
#define PHONEAPI_INTERFACE_VERSION 10u
#define DIAPI_INTERFACE_VERSION    PHONEAPI_INTERFACE_VERSION /**< for DIAPI_Initialize */
#define CCAPI_INTERFACE_VERSION    PHONEAPI_INTERFACE_VERSION /**< for CCAPI_Initialize */
#define ELOGAPI_INTERFACE_VERSION  PHONEAPI_INTERFACE_VERSION /**< for ELOGAPI_Initialize */
#define DCAPI_INTERFACE_VERSION    PHONEAPI_INTERFACE_VERSION /**< for DCAPI_Initialize */

/* Connection media values for OpenHandle: the caller passes one of them, the library
 * writes back the media of the connection it chose. */
#define PHONEAPI_MEDIA_ANY 1u  /**< OpenHandle: any connection; tries 16, 2, 4 and 8 in
                                    this order */
#define PHONEAPI_MEDIA_2   2u  /**< connection media 2 (the phone's meaning) */
#define PHONEAPI_MEDIA_4   4u  /**< connection media 4 */
#define PHONEAPI_MEDIA_8   8u  /**< connection media 8 */
#define PHONEAPI_MEDIA_16  16u /**< connection media 16 */

/* Registration flags of the RegisterNotifyIF functions. */
#define NOTIFY_REGISTER   0x10u /**< RegisterNotifyIF: add the interface; never waits */
#define NOTIFY_UNREGISTER 0x20u /**< RegisterNotifyIF: remove the interface; returns once
                                     no call to it is in progress (at most 30 s, and not
                                     at all on a worker thread; RC_NOTIFICATION_STILL_RUNNING
                                     when one still is) */

/** \brief A handle names one phone for one family.
 *
 * It is valid from a successful OpenHandle until CloseHandle or the family's last
 * Terminate; handles of one family are refused (RC_INVALID_HANDLE) by the functions of
 * another. */
typedef void* PHONEAPI_HANDLE;

/* Marks values the phone did not supply. */
#define PHONEAPI_VALUE_NOT_AVAILABLE   0xFFFFFFFFu          /**< a 32-bit value the phone
                                                                 did not supply */
#define PHONEAPI_VALUE64_NOT_AVAILABLE 0xFFFFFFFFFFFFFFFFull /**< a 64-bit value the phone
                                                                  did not supply */
/** @} */

/* ---------------------------------------------------------------------------------- */
/* Device information records                                                          */
/** \defgroup deviceinfo Device information (DIAPI_)
 * \brief Device texts, hardware address, platform values, battery, network level and
 * operator of a DXIF phone (platform 0x2000020); other platforms get
 * RC_DEVICE_NOT_SUPPORTED from DIAPI_OpenHandle.
 *
 * Each read sends the phone one request per item and returns when it has answered; the
 * meaning of the values and texts is the phone's. Records are the caller's; their texts
 * are released with DIAPI_FreeDeviceInfo and DIAPI_FreeOperatorInfo.
 * @{
 */

/** \brief Device texts, filled by DIAPI_GetDeviceInfo (40 bytes); DXIF phones.
 *
 * Set size to sizeof(DIAPI_DEVICE_INFO) and the texts to NULL before
 * DIAPI_GetDeviceInfo; release with DIAPI_FreeDeviceInfo. The meaning of the three text
 * items is the phone's. */
typedef struct _DIAPI_DEVICE_INFO {
  uint32_t size;            /**< offset 0: 40, set by the caller */
  uint32_t padding;         /**< offset 4: alignment, not written */
  wchar_t* hardwareAddress; /**< offset 8: "00:1A:2B:3C:4D:5E" (upper-case hexadecimal), a
                                 BSTR, or what the caller put there when the phone gave
                                 none */
  wchar_t* text1;           /**< offset 16: text item 1 (BSTR) */
  wchar_t* text4;           /**< offset 24: text item 4 (BSTR) */
  wchar_t* text3;           /**< offset 32: text item 3 (BSTR) */
} DIAPI_DEVICE_INFO;

/** \brief Three platform values of the phone, filled by DIAPI_GetPlatformInfo (16 bytes).
 *
 * DXIF phones; the meaning of the values is the phone's. The record holds no
 * allocation. */
typedef struct _DIAPI_PLATFORM_INFO {
  uint32_t size;   /**< offset 0: 16, set by the caller */
  uint32_t value1; /**< offset 4: the phone's first platform value */
  uint32_t value2; /**< offset 8: the second */
  uint32_t value3; /**< offset 12: the third */
} DIAPI_PLATFORM_INFO;

/** \brief The phone's network operator: three numbers and a text (24 bytes).
 *
 * Filled by DIAPI_GetOperatorInfo on a DXIF phone (release with DIAPI_FreeOperatorInfo).
 * The record that IDINotify::OnOperatorInfo receives is the library's. */
typedef struct _DIAPI_OPERATOR_INFO {
  uint32_t size;    /**< offset 0: 24, set by the caller */
  uint32_t number1; /**< offset 4: first operator number (the phone's meaning), or
                         PHONEAPI_VALUE_NOT_AVAILABLE */
  uint32_t number2; /**< offset 8: second operator number, or PHONEAPI_VALUE_NOT_AVAILABLE */
  uint32_t number3; /**< offset 12: third operator number, or PHONEAPI_VALUE_NOT_AVAILABLE */
  wchar_t* text;    /**< offset 16: the operator's name (BSTR), or NULL */
} DIAPI_OPERATOR_INFO;

/* Notification kinds of DIAPI_RegisterNotifyIF. */
#define DI_NTF_BATTERY       1u /**< DIAPI_RegisterNotifyIF kind: battery values */
#define DI_NTF_NETWORK_LEVEL 2u /**< DIAPI_RegisterNotifyIF kind: network level */
#define DI_NTF_OPERATOR      4u /**< DIAPI_RegisterNotifyIF kind: operator */
/** @} */

/* ---------------------------------------------------------------------------------- */
/* Call control records                                                                */
/** \defgroup callcontrol Call control (CCAPI_)
 * \brief Create (dial), answer, release and control calls, read a call's status, and
 * hear of calls through ICallControlNotify; DXIF phones (0x2000020) and Z7 phones
 * (0x1000001).
 *
 * Call identifiers are chosen by the phone and never 0; the library keeps no list of
 * calls. The meaning of the type, state, detail, flag and attribute bytes, of the
 * control operations and of the causes is the phone's: the library passes them through.
 * A call operation brings no notification of its own; what the phone announces arrives
 * through ICallControlNotify.
 * @{
 */

/** \brief A number attached to a call (24 bytes).
 *
 * For CCAPI_CreateCall the caller owns it and its string; in records the library builds,
 * number is a BSTR that the record's Free function (or the library, after a
 * notification) releases. */
typedef struct CCAPI_NUMBER_INFO {
  uint32_t size;           /**< offset 0: 24 */
  uint8_t numberKind;      /**< offset 4: what the number is to the call, in records the
                                library builds: 5 the caller's number of an incoming call (DXIF
                                status replies give their one number as 5 too), 1 the number
                                a Z7 phone dialled, 4 another number of a Z7 phone's call.
                                CCAPI_CreateCall sends it to DXIF phones as given and does not
                                use it for Z7 phones */
  uint8_t padding1[3];     /**< offset 5: zero */
  wchar_t* number;         /**< offset 8: zero-terminated phone number (UTF-16) */
  uint8_t numberAttribute; /**< offset 16: the phone's attribute byte of the number,
                                passed unchanged both ways, on both platforms */
  uint8_t numberType;      /**< offset 17: CreateCall: 1 to 4, which the library encodes for
                                the phone (DXIF: 0, 1, 2, 7; Z7: 0, 1, 2, 3). In records the
                                library builds: the phone's byte as it gives it (DXIF), or
                                the phone's byte with its bits 0x30 cleared and 7 given as 4
                                (Z7) */
  uint8_t padding2[6];     /**< offset 18: zero */
} CCAPI_NUMBER_INFO;

/** \brief The state of one call (24 bytes).
 *
 * For CCAPI_GetCallStatus set size 24, callId, and everything else to zero; give back with CCAPI_FreeCallInfoStruct, which zeroes it. The
 * record passed to ICallControlNotify::OnCallNotify is the library's and valid only
 * during that call. */
typedef struct CCAPI_CALL_INFO {
  uint32_t size;           /**< offset 0: 24 */
  uint8_t callType;        /**< offset 4: the call's type as the phone reports it (for a
                                call the client placed: the type given to CCAPI_CreateCall);
                                both platforms */
  uint8_t callId;          /**< offset 5: chosen by the phone; never 0. DXIF: the call the
                                phone reports, its flag bits removed (0xFF in a status reply:
                                the phone has no call). Z7: the call asked about */
  uint8_t callState;       /**< offset 6: phone-defined (the simulated phones: 1 dialling,
                                2 ringing, 3 active, 4 held) */
  uint8_t callStateDetail; /**< offset 7: the phone's second state byte, passed unchanged
                                (the simulated phones: 0) */
  uint8_t callFlags;       /**< offset 8: DXIF: the flag bits the phone set in the call
                                identifier byte of a status reply, or the flag byte of a
                                CC_NTF_CALL_FLAGS notification; 0 where none. Z7: 0 */
  uint8_t numberCount;     /**< offset 9: entries in numbers (DXIF: 0 or 1 in a status
                                reply; Z7: as many as the phone reports) */
  uint8_t padding[6];      /**< offset 10: zero */
  CCAPI_NUMBER_INFO* numbers; /**< offset 16: array of numberCount numbers on the process
                                   heap, NULL when numberCount is 0 */
} CCAPI_CALL_INFO;

/* Notification kinds passed to ICallControlNotify. */
#define CC_NTF_CALL_CAUSE  1u /**< value: the phone's cause; info: callId */
#define CC_NTF_LINK        2u /**< delivered through OnLinkNotify */
#define CC_NTF_CALL_EVENT  3u /**< value 0, info NULL */
#define CC_NTF_CALL_FLAGS  4u /**< value: the phone's cause; info: callId, callFlags */
#define CC_NTF_CALL_STATUS 5u /**< value: the cause; info: the full record with numbers */
/** @} */

/* ---------------------------------------------------------------------------------- */
/* Event log records                                                                   */
/** \defgroup eventlog Event log (ELOGAPI_)
 * \brief Read the phone's log of events item by item, and hear of changes to it through
 * IELogNotify; DXIF phones (0x2000020) and Z7 phones (0x1000001).
 *
 * A read is ELOGAPI_ReadBegin, ELOGAPI_ReadNext until it returns a non-zero code, and
 * ELOGAPI_ReadEnd, one read at a time per handle. A DXIF phone's items come in the
 * phone's order, batch by batch; the read ends with the DXIF library's code when the
 * phone has no further entry (the phone's own code), or RC_UNEXPECTED_EXCEPTION when it
 * answers with no entry. A Z7 phone's whole log is fetched by ReadBegin, one item per
 * time stamp, newest first; the read ends with RC_NO_MORE_ITEMS.
 * @{
 */

/** \brief One log item (80 bytes): one event of the phone's log.
 *
 * Set size to 80 before ELOGAPI_ReadNext, which overwrites the whole record on success
 * and leaves it untouched on failure; release its texts with ELOGAPI_FreeLogItem, which
 * keeps the size.
 *
 * The library copies the phone's fields; what they mean is the phone's, except where a
 * field below says the library makes it. DXIF phones give one item per log entry, each
 * field from the entry. Z7 phones keep their log in three folders (dialled, received and
 * missed calls) of entries with sub-blocks (texts, time stamps, values): the library makes
 * one item per time stamp of an entry, and the items of one entry share its identifier
 * and texts. The simulated phones of the SDK fill the fields as the notes in brackets
 * say. */
typedef struct ELOG_ITEM {
  uint32_t size;      /**< offset 0: 80 */
  uint32_t entryId;   /**< offset 4: the entry's identifier, the number a change notice
                           (ELOG_CHANGE_INFO::entryId) carries. DXIF: the entry's
                           identifier. Z7: the entry's identifier, or its position in its
                           folder when the phone gives 0 */
  uint32_t category;  /**< offset 8: the event's category. DXIF: the entry's category byte
                           (the simulated phone: 1 or 2). Z7: always 1 */
  uint32_t kind;      /**< offset 12: the event's kind. DXIF: the entry's kind byte (the
                           simulated phone: 1 to 3). Z7, made by the library from the
                           entry's folder: 2 a dialled call, 3 a received call, 1 a missed
                           call */
  uint32_t value;     /**< offset 16: a 32-bit value of the event, or
                           PHONEAPI_VALUE_NOT_AVAILABLE where the phone gave none. DXIF:
                           the entry's value. Z7: the value sub-block that goes with the
                           item's time stamp (the entry's last value with its first time
                           stamp, the one before with the second, and so on; the simulated
                           phone: the call's length in seconds) */
  uint32_t padding1;  /**< offset 20: zero */
  uint64_t data1;     /**< offset 24: a 64-bit value of the event, or
                           PHONEAPI_VALUE64_NOT_AVAILABLE where the phone gave none. DXIF:
                           the entry's first 64-bit value. Z7: always
                           PHONEAPI_VALUE64_NOT_AVAILABLE */
  uint64_t data2;     /**< offset 32: as data1: the entry's second 64-bit value (DXIF),
                           always PHONEAPI_VALUE64_NOT_AVAILABLE (Z7) */
  wchar_t* text1;     /**< offset 40: the entry's first text, a BSTR the caller owns, or
                           NULL where the phone gave none. DXIF: the entry's first text (the
                           simulated phone: the other party's number). Z7: the entry's text
                           sub-block of type 11 (the simulated phone: the other party's
                           name) */
  wchar_t* text2;     /**< offset 48: the entry's second text, as text1. DXIF: the entry's
                           second text (the simulated phone: the other party's name). Z7:
                           the entry's text sub-block of type 7 (the simulated phone: the
                           other party's number). So on the simulated phones number and
                           name stand in text1 and text2 on a DXIF phone and the other way
                           round on a Z7 phone */
  uint32_t extra;     /**< offset 56: a further value. DXIF: the entry's further value
                           (the simulated phone: 0). Z7: always 0 */
  uint16_t year;      /**< offset 60: the time stamp's year, as the phone gives it (not
                           checked). DXIF: the entry's time stamp. Z7: the item's time
                           stamp sub-block */
  uint8_t month;      /**< offset 62: the time stamp's month, as year */
  uint8_t day;        /**< offset 63: the time stamp's day, as year */
  uint8_t hour;       /**< offset 64: the time stamp's hour, as year */
  uint8_t minute;     /**< offset 65: the time stamp's minute, as year */
  uint8_t second;     /**< offset 66: the time stamp's second, as year */
  uint8_t padding2;   /**< offset 67: zero */
  uint32_t reserved1; /**< offset 68: no meaning: 0xFFFF from DXIF phones, 0xFFFFFFFF from
                           Z7 phones */
  uint32_t reserved2; /**< offset 72: as reserved1 */
  uint32_t padding3;  /**< offset 76: zero */
} ELOG_ITEM;

/** \brief A change of one log entry (12 bytes), passed to IELogNotify::OnLogNotify.
 *
 * The record is the library's and valid only during that call, and every registered
 * interface gets the same one: copy it to keep it. */
typedef struct ELOG_CHANGE_INFO {
  uint32_t size;    /**< offset 0: 12 */
  uint32_t change;  /**< offset 4: what happened to the entry. DXIF: the phone's change code,
                         or PHONEAPI_VALUE_NOT_AVAILABLE where it gave 0 (the simulated
                         phone: 2). Z7, made by the library from the phone's change byte:
                         1 for a byte of 1, 2 for a byte of 3 (changes with another byte are
                         not delivered) */
  uint32_t entryId; /**< offset 8: the entry that changed, as ELOG_ITEM::entryId. DXIF: the
                         entry's identifier, or PHONEAPI_VALUE_NOT_AVAILABLE where the phone
                         gave 0. Z7: the entry's identifier, or its position where the
                         phone gave none */
} ELOG_CHANGE_INFO;

/* Kinds of the event log's notifications. */
#define ELOG_NTF_CHANGE 1u /**< OnLogNotify */
#define ELOG_NTF_LINK   2u /**< OnLinkNotify */
/** @} */

/** \cond INTERNAL */
/* Layouts are part of the binary interface. */
PHONEAPI_STATIC_ASSERT(sizeof(DIAPI_DEVICE_INFO) == 40, "DIAPI_DEVICE_INFO size");
PHONEAPI_STATIC_ASSERT(offsetof(DIAPI_DEVICE_INFO, hardwareAddress) == 8, "hardwareAddress offset");
PHONEAPI_STATIC_ASSERT(offsetof(DIAPI_DEVICE_INFO, text1) == 16, "text1 offset");
PHONEAPI_STATIC_ASSERT(offsetof(DIAPI_DEVICE_INFO, text4) == 24, "text4 offset");
PHONEAPI_STATIC_ASSERT(offsetof(DIAPI_DEVICE_INFO, text3) == 32, "text3 offset");
PHONEAPI_STATIC_ASSERT(sizeof(DIAPI_PLATFORM_INFO) == 16, "DIAPI_PLATFORM_INFO size");
PHONEAPI_STATIC_ASSERT(offsetof(DIAPI_PLATFORM_INFO, value1) == 4, "value1 offset");
PHONEAPI_STATIC_ASSERT(offsetof(DIAPI_PLATFORM_INFO, value2) == 8, "value2 offset");
PHONEAPI_STATIC_ASSERT(offsetof(DIAPI_PLATFORM_INFO, value3) == 12, "value3 offset");
PHONEAPI_STATIC_ASSERT(sizeof(DIAPI_OPERATOR_INFO) == 24, "DIAPI_OPERATOR_INFO size");
PHONEAPI_STATIC_ASSERT(offsetof(DIAPI_OPERATOR_INFO, number1) == 4, "number1 offset");
PHONEAPI_STATIC_ASSERT(offsetof(DIAPI_OPERATOR_INFO, number2) == 8, "number2 offset");
PHONEAPI_STATIC_ASSERT(offsetof(DIAPI_OPERATOR_INFO, number3) == 12, "number3 offset");
PHONEAPI_STATIC_ASSERT(offsetof(DIAPI_OPERATOR_INFO, text) == 16, "operator text offset");

PHONEAPI_STATIC_ASSERT(sizeof(CCAPI_NUMBER_INFO) == 24, "CCAPI_NUMBER_INFO size");
PHONEAPI_STATIC_ASSERT(offsetof(CCAPI_NUMBER_INFO, numberKind) == 4, "numberKind offset");
PHONEAPI_STATIC_ASSERT(offsetof(CCAPI_NUMBER_INFO, number) == 8, "number offset");
PHONEAPI_STATIC_ASSERT(offsetof(CCAPI_NUMBER_INFO, numberAttribute) == 16, "numberAttribute offset");
PHONEAPI_STATIC_ASSERT(offsetof(CCAPI_NUMBER_INFO, numberType) == 17, "numberType offset");
PHONEAPI_STATIC_ASSERT(sizeof(CCAPI_CALL_INFO) == 24, "CCAPI_CALL_INFO size");
PHONEAPI_STATIC_ASSERT(offsetof(CCAPI_CALL_INFO, callType) == 4, "callType offset");
PHONEAPI_STATIC_ASSERT(offsetof(CCAPI_CALL_INFO, callId) == 5, "callId offset");
PHONEAPI_STATIC_ASSERT(offsetof(CCAPI_CALL_INFO, callState) == 6, "callState offset");
PHONEAPI_STATIC_ASSERT(offsetof(CCAPI_CALL_INFO, callStateDetail) == 7, "callStateDetail offset");
PHONEAPI_STATIC_ASSERT(offsetof(CCAPI_CALL_INFO, callFlags) == 8, "callFlags offset");
PHONEAPI_STATIC_ASSERT(offsetof(CCAPI_CALL_INFO, numberCount) == 9, "numberCount offset");
PHONEAPI_STATIC_ASSERT(offsetof(CCAPI_CALL_INFO, numbers) == 16, "numbers offset");

PHONEAPI_STATIC_ASSERT(sizeof(ELOG_ITEM) == 80, "ELOG_ITEM size");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, entryId) == 4, "entryId offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, category) == 8, "category offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, kind) == 12, "kind offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, value) == 16, "value offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, data1) == 24, "data1 offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, data2) == 32, "data2 offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, text1) == 40, "text1 offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, text2) == 48, "text2 offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, extra) == 56, "extra offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, year) == 60, "year offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, month) == 62, "month offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, day) == 63, "day offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, hour) == 64, "hour offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, minute) == 65, "minute offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, second) == 66, "second offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, reserved1) == 68, "reserved1 offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_ITEM, reserved2) == 72, "reserved2 offset");
PHONEAPI_STATIC_ASSERT(sizeof(ELOG_CHANGE_INFO) == 12, "ELOG_CHANGE_INFO size");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_CHANGE_INFO, change) == 4, "change offset");
PHONEAPI_STATIC_ASSERT(offsetof(ELOG_CHANGE_INFO, entryId) == 8, "entryId offset");
/** \endcond */

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---------------------------------------------------------------------------------- */
/* Client notification interfaces                                                      */
/** \defgroup interfaces Client notification interfaces
 * \brief Implemented by the client, registered with a family's RegisterNotifyIF, called
 * by the library on the handle's own worker thread.
 *
 * In C++ a class with only pure virtual methods and no virtual destructor, so that its
 * slots are the same for every compiler; in C a struct whose first member points to a
 * table of functions taking the object first (`IDINotifyVtbl`, `ICallControlNotifyVtbl`,
 * `IELogNotifyVtbl`). There are no IUnknown slots: slot 0 is the first method listed.
 * The library ignores every result, never reference-counts, copies or frees the object,
 * and calls nothing else on it.
 *
 * Threads: the methods run on the handle's worker thread (one per open DIAPI, CCAPI or
 * ELOGAPI handle, in the COM multithreaded apartment), never on the thread that called
 * the library and never on a service library's thread; one notification at a time per
 * handle; the registered interfaces in ascending address order; no library lock held. A
 * method may call any export, on its own handle too (the call operations,
 * RegisterNotifyIF, CloseHandle of its own handle, Terminate). After NOTIFY_UNREGISTER
 * has returned, or CloseHandle of the handle, the object is not called again (except by
 * a call still running when a 30 s wait ran out). A window program hands what a method
 * received to its window's thread with PostMessage and returns; a method never waits
 * for a thread that may itself be calling the library.
 *
 * In C each interface is a struct whose only member, `lpVtbl`, points to a table of
 * functions, one per slot, each taking the object first (the header's C declarations):
 * \snippet phoneapi.h C tables
 *
 * A C client puts the interface first in an object of its own, so that the interface
 * pointer the library gets is the object's address, and fills one table for all its
 * objects (the SDK's `examples/call_control.c`):
 * \snippet call_control.c interface in C
 * @{
 */

#ifdef __cplusplus

/** \brief Device information notifications of a DIAPI handle (slots 0 to 3).
 *
 * The phones served today send none, so these methods are not called.
 * \par Threads
 * The methods run on the device-information handle's worker thread (COM multithreaded apartment),
 * never on the thread that called the library: one notification at a time per handle,
 * the registered interfaces in ascending address order, no library lock held. A method
 * may call any export, DIAPI_RegisterNotifyIF (this interface too), DIAPI_CloseHandle of
 * its own handle and DIAPI_Terminate included. Once DIAPI_RegisterNotifyIF with
 * NOTIFY_UNREGISTER or DIAPI_CloseHandle has returned, no method of the object is called
 * again (except one still running when a 30 s wait ran out). */
class IDINotify {
 public:
  /** Slot 0: new battery values.
   * \param reserved always 0
   * \param battery1 the first battery value (the phone's meaning)
   * \param battery2 the second battery value
   * \return ignored by the library */
  virtual uint32_t OnBatteryInfo(uint32_t reserved, uint32_t battery1, uint32_t battery2) = 0;
  /** Slot 1: a new network level.
   * \param reserved always 0
   * \param level the network level (the phone's scale)
   * \return ignored by the library */
  virtual uint32_t OnNetworkLevel(uint32_t reserved, uint32_t level) = 0;
  /** Slot 2: new operator information.
   * \param reserved always 0
   * \param info the library's record, valid only during the call
   * \return ignored by the library */
  virtual uint32_t OnOperatorInfo(uint32_t reserved, DIAPI_OPERATOR_INFO* info) = 0;
  /** Slot 3: the service library's notice without data.
   * \return ignored by the library */
  virtual uint32_t OnLinkNotify() = 0;

 protected:
  // Protected and not virtual: the library never deletes the object, and a client
  // does not delete it through this interface; no slot of the table is added.
  ~IDINotify() = default;
};

/** \brief Call events of a CCAPI handle (slots 0 and 1).
 *
 * What the phone announces about its calls (an incoming call, a call's new state, a
 * cause, flags, a call event) and the service library's notice. A call operation of the
 * client brings no notification of its own.
 * \par Threads
 * The methods run on the call-control handle's worker thread (COM multithreaded apartment),
 * never on the thread that called the library: one notification at a time per handle,
 * the registered interfaces in ascending address order, no library lock held. A method
 * may call any export, CCAPI_RegisterNotifyIF (this interface too), CCAPI_CloseHandle of
 * its own handle and CCAPI_Terminate included. Once CCAPI_RegisterNotifyIF with
 * NOTIFY_UNREGISTER or CCAPI_CloseHandle has returned, no method of the object is called
 * again (except one still running when a 30 s wait ran out). */
class ICallControlNotify {
 public:
  /** Slot 0: a call event; kind and value as the CC_NTF_ constants say.
   * \param reserved always 0
   * \param kind CC_NTF_CALL_CAUSE, CC_NTF_CALL_EVENT, CC_NTF_CALL_FLAGS or
   *        CC_NTF_CALL_STATUS (an incoming call: callState as the phone gives it, the
   *        caller's number with numberKind 5)
   * \param value the phone's cause (Z7 phones: mapped to 0x80100022, 0x405, 0x80100013,
   *        0x408 or 0x80100010), 0 where none
   * \param info the library's record, valid only during the call (copy what you need,
   *        free nothing); NULL for CC_NTF_CALL_EVENT and when it could not be built
   * \return ignored by the library */
  virtual uint32_t OnCallNotify(uint32_t reserved, uint32_t kind, uint32_t value, CCAPI_CALL_INFO* info) = 0;
  /** Slot 1: the service library's notice without data (CC_NTF_LINK).
   * \return ignored by the library */
  virtual uint32_t OnLinkNotify() = 0;

 protected:
  // Protected and not virtual: the library never deletes the object, and a client
  // does not delete it through this interface; no slot of the table is added.
  ~ICallControlNotify() = default;
};

/** \brief Changes of the phone's event log, heard through an ELOGAPI handle (slots 0 and 1).
 *
 * \par Threads
 * The methods run on the event-log handle's worker thread (COM multithreaded apartment),
 * never on the thread that called the library: one notification at a time per handle,
 * the registered interfaces in ascending address order, no library lock held. A method
 * may call any export, ELOGAPI_RegisterNotifyIF (this interface too), ELOGAPI_CloseHandle of
 * its own handle and ELOGAPI_Terminate included. Once ELOGAPI_RegisterNotifyIF with
 * NOTIFY_UNREGISTER or ELOGAPI_CloseHandle has returned, no method of the object is called
 * again (except one still running when a 30 s wait ran out). */
class IELogNotify {
 public:
  /** Slot 0: an entry of the log changed (ELOG_NTF_CHANGE).
   * \param reserved always 0
   * \param change the library's record, valid only during the call; every registered
   *        interface gets the same one
   * \return ignored by the library */
  virtual uint32_t OnLogNotify(uint32_t reserved, ELOG_CHANGE_INFO* change) = 0;
  /** Slot 1: the service library's notice without data (ELOG_NTF_LINK).
   * \return ignored by the library */
  virtual uint32_t OnLinkNotify() = 0;

 protected:
  // Protected and not virtual: the library never deletes the object, and a client
  // does not delete it through this interface; no slot of the table is added.
  ~IELogNotify() = default;
};

#else /* C */

/* [C tables] (the API reference shows the lines between these two marks) */
typedef struct IDINotify IDINotify;
typedef struct IDINotifyVtbl {
  uint32_t (*OnBatteryInfo)(IDINotify* This, uint32_t reserved, uint32_t battery1, uint32_t battery2);
  uint32_t (*OnNetworkLevel)(IDINotify* This, uint32_t reserved, uint32_t level);
  uint32_t (*OnOperatorInfo)(IDINotify* This, uint32_t reserved, DIAPI_OPERATOR_INFO* info);
  uint32_t (*OnLinkNotify)(IDINotify* This);
} IDINotifyVtbl;
struct IDINotify {
  const IDINotifyVtbl* lpVtbl;
};

typedef struct ICallControlNotify ICallControlNotify;
typedef struct ICallControlNotifyVtbl {
  uint32_t (*OnCallNotify)(ICallControlNotify* This, uint32_t reserved, uint32_t kind, uint32_t value,
                           CCAPI_CALL_INFO* info);
  uint32_t (*OnLinkNotify)(ICallControlNotify* This);
} ICallControlNotifyVtbl;
struct ICallControlNotify {
  const ICallControlNotifyVtbl* lpVtbl;
};

typedef struct IELogNotify IELogNotify;
typedef struct IELogNotifyVtbl {
  uint32_t (*OnLogNotify)(IELogNotify* This, uint32_t reserved, ELOG_CHANGE_INFO* change);
  uint32_t (*OnLinkNotify)(IELogNotify* This);
} IELogNotifyVtbl;
struct IELogNotify {
  const IELogNotifyVtbl* lpVtbl;
};
/* [C tables] (the API reference shows the lines between these two marks) */

#endif /* __cplusplus */
/** @} */

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------- */
/* Lifecycle (every family)                                                            */
/** \defgroup lifecycle Lifecycle (every family)
 * \brief Initialize counts a client into a family, Terminate counts it out; the last
 * Terminate closes the family's handles. GetAPIVersion tells the interface version.
 *
 * No function requires Initialize; it only decides when the family's handles are
 * closed. A family can be initialized again after its last Terminate.
 * @{
 */

/** \brief Counts a client into the device information family. Ordinal 10.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `version` is 0: RC_INVALID_PARAMETER
 * -# `reserved` is not NULL: RC_INVALID_POINTER
 * -# `version` is not 10: RC_VERSION_NOT_SUPPORTED
 * \param version the interface version the client was written for: DIAPI_INTERFACE_VERSION
 * \param reserved must be NULL
 * \retval RC_OK counted in
 * \retval RC_INVALID_PARAMETER version is 0
 * \retval RC_INVALID_POINTER reserved is not NULL
 * \retval RC_VERSION_NOT_SUPPORTED version is not 10; nothing counted
 * \par Threads
 * Any thread; binds no service library and waits for nothing. */
PHONEAPI_API uint32_t DIAPI_Initialize(uint32_t version, void* reserved);
/** \brief Counts a client out of the device information family; the last one closes its handles.
 * Ordinal 11.
 *
 * When no other client of the family remains (or none was counted in), it waits while
 * calls of the device information family are in progress, up to 30 times 1 s, then closes every
 * device-information handle still open as DIAPI_CloseHandle does; those handles become invalid.
 * It asks every handle's worker to stop before it waits for any, so each has the whole
 * 30 s and the close of all lasts at most 30 s. A handle opened meanwhile stays open.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `reserved` is not NULL: RC_INVALID_POINTER
 * \param reserved must be NULL
 * \retval RC_OK counted out (also when closing a handle failed)
 * \retval RC_INVALID_POINTER reserved is not NULL; nothing changes
 * \retval RC_NOTIFICATION_STILL_RUNNING the last Terminate closed the handles, but a
 *         notification method of one of them was still running on another thread when it
 *         returned: keep that interface valid until the method has returned
 * \par Threads
 * Any thread, also a notification method (the last Terminate then closes that handle as
 * CloseHandle from its own notification does). The last Terminate waits as said above,
 * except on a worker thread (inside any notification): there it waits neither for the
 * calls in progress (one of them may be waiting for that very notification) nor for other
 * handles' workers. */
PHONEAPI_API uint32_t DIAPI_Terminate(void* reserved);
/** \brief Stores the library's interface version, 10. Ordinal 12; the same function as
 * CCAPI_GetAPIVersion (82), ELOGAPI_GetAPIVersion (112) and DCAPI_GetAPIVersion (52).
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `version` is null or unreadable: RC_INVALID_POINTER
 * \param version receives 10
 * \retval RC_OK stored
 * \retval RC_INVALID_POINTER version is null or unreadable
 * \par Threads
 * Any thread; needs no Initialize and no handle. */
PHONEAPI_API uint32_t DIAPI_GetAPIVersion(uint32_t* version);
/** \brief Counts a client into the call control family. Ordinal 80.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `version` is 0: RC_INVALID_PARAMETER
 * -# `reserved` is not NULL: RC_INVALID_POINTER
 * -# `version` is not 10: RC_VERSION_NOT_SUPPORTED
 * \param version the interface version the client was written for: CCAPI_INTERFACE_VERSION
 * \param reserved must be NULL
 * \retval RC_OK counted in
 * \retval RC_INVALID_PARAMETER version is 0
 * \retval RC_INVALID_POINTER reserved is not NULL
 * \retval RC_VERSION_NOT_SUPPORTED version is not 10; nothing counted
 * \par Threads
 * Any thread; binds no service library and waits for nothing. */
PHONEAPI_API uint32_t CCAPI_Initialize(uint32_t version, void* reserved);
/** \brief Counts a client out of the call control family; the last one closes its handles.
 * Ordinal 81.
 *
 * When no other client of the family remains (or none was counted in), it waits while
 * calls of the call control family are in progress, up to 30 times 1 s, then closes every
 * call-control handle still open as CCAPI_CloseHandle does; those handles become invalid.
 * It asks every handle's worker to stop before it waits for any, so each has the whole
 * 30 s and the close of all lasts at most 30 s. A handle opened meanwhile stays open.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `reserved` is not NULL: RC_INVALID_POINTER
 * \param reserved must be NULL
 * \retval RC_OK counted out (also when closing a handle failed)
 * \retval RC_INVALID_POINTER reserved is not NULL; nothing changes
 * \retval RC_NOTIFICATION_STILL_RUNNING the last Terminate closed the handles, but a
 *         notification method of one of them was still running on another thread when it
 *         returned: keep that interface valid until the method has returned
 * \par Threads
 * Any thread, also a notification method (the last Terminate then closes that handle as
 * CloseHandle from its own notification does). The last Terminate waits as said above,
 * except on a worker thread (inside any notification): there it waits neither for the
 * calls in progress (one of them may be waiting for that very notification) nor for other
 * handles' workers. */
PHONEAPI_API uint32_t CCAPI_Terminate(void* reserved);
/** \brief Stores the library's interface version, 10. Ordinal 82; the same function as
 * DIAPI_GetAPIVersion (12), ELOGAPI_GetAPIVersion (112) and DCAPI_GetAPIVersion (52).
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `version` is null or unreadable: RC_INVALID_POINTER
 * \param version receives 10
 * \retval RC_OK stored
 * \retval RC_INVALID_POINTER version is null or unreadable
 * \par Threads
 * Any thread; needs no Initialize and no handle. */
PHONEAPI_API uint32_t CCAPI_GetAPIVersion(uint32_t* version);
/** \brief Counts a client into the event log family. Ordinal 110.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `version` is 0: RC_INVALID_PARAMETER
 * -# `reserved` is not NULL: RC_INVALID_POINTER
 * -# `version` is not 10: RC_VERSION_NOT_SUPPORTED
 * \param version the interface version the client was written for: ELOGAPI_INTERFACE_VERSION
 * \param reserved must be NULL
 * \retval RC_OK counted in
 * \retval RC_INVALID_PARAMETER version is 0
 * \retval RC_INVALID_POINTER reserved is not NULL
 * \retval RC_VERSION_NOT_SUPPORTED version is not 10; nothing counted
 * \par Threads
 * Any thread; binds no service library and waits for nothing. */
PHONEAPI_API uint32_t ELOGAPI_Initialize(uint32_t version, void* reserved);
/** \brief Counts a client out of the event log family; the last one closes its handles.
 * Ordinal 111.
 *
 * When no other client of the family remains (or none was counted in), it waits while
 * calls of the event log family are in progress, up to 30 times 1 s, then closes every
 * event-log handle still open as ELOGAPI_CloseHandle does; those handles become invalid.
 * It asks every handle's worker to stop before it waits for any, so each has the whole
 * 30 s and the close of all lasts at most 30 s. A handle opened meanwhile stays open.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `reserved` is not NULL: RC_INVALID_POINTER
 * \param reserved must be NULL
 * \retval RC_OK counted out (also when closing a handle failed)
 * \retval RC_INVALID_POINTER reserved is not NULL; nothing changes
 * \retval RC_NOTIFICATION_STILL_RUNNING the last Terminate closed the handles, but a
 *         notification method of one of them was still running on another thread when it
 *         returned: keep that interface valid until the method has returned
 * \par Threads
 * Any thread, also a notification method (the last Terminate then closes that handle as
 * CloseHandle from its own notification does). The last Terminate waits as said above,
 * except on a worker thread (inside any notification): there it waits neither for the
 * calls in progress (one of them may be waiting for that very notification) nor for other
 * handles' workers. */
PHONEAPI_API uint32_t ELOGAPI_Terminate(void* reserved);
/** \brief Stores the library's interface version, 10. Ordinal 112; the same function as
 * DIAPI_GetAPIVersion (12), CCAPI_GetAPIVersion (82) and DCAPI_GetAPIVersion (52).
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `version` is null or unreadable: RC_INVALID_POINTER
 * \param version receives 10
 * \retval RC_OK stored
 * \retval RC_INVALID_POINTER version is null or unreadable
 * \par Threads
 * Any thread; needs no Initialize and no handle. */
PHONEAPI_API uint32_t ELOGAPI_GetAPIVersion(uint32_t* version);
/** \brief Counts a client into the device-control family, which also serves clients of the
 * interface versions 1 to 9. Ordinal 50.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `reserved` is not NULL: RC_INVALID_POINTER
 * -# `version` is 0 or above 10: RC_VERSION_NOT_SUPPORTED
 * \param version the interface version the client was written for: 1 to 10
 *        (DCAPI_INTERFACE_VERSION)
 * \param reserved must be NULL
 * \retval RC_OK counted in
 * \retval RC_INVALID_POINTER reserved is not NULL
 * \retval RC_VERSION_NOT_SUPPORTED version is 0 or above 10; nothing counted
 * \par Threads
 * Any thread; binds no service library and waits for nothing. */
PHONEAPI_API uint32_t DCAPI_Initialize(uint32_t version, void* reserved);
/** \brief Counts a client out of the device control family; the last one closes its handles.
 * Ordinal 51.
 *
 * When no other client of the family remains (or none was counted in), it waits while
 * calls of the device control family are in progress, up to 30 times 1 s, then closes every
 * device-control handle still open as DCAPI_CloseHandle does; those handles become invalid.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `reserved` is not NULL: RC_INVALID_POINTER
 * \param reserved must be NULL
 * \retval RC_OK counted out (also when closing a handle failed)
 * \retval RC_INVALID_POINTER reserved is not NULL; nothing changes
 * \par Threads
 * Any thread. The last Terminate waits as said above. Device-control handles have no
 * worker and no notifications: DCAPI_Terminate never returns
 * RC_NOTIFICATION_STILL_RUNNING. */
PHONEAPI_API uint32_t DCAPI_Terminate(void* reserved);
/** \brief Stores the library's interface version, 10. Ordinal 52; the same function as
 * DIAPI_GetAPIVersion (12), CCAPI_GetAPIVersion (82) and ELOGAPI_GetAPIVersion (112).
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `version` is null or unreadable: RC_INVALID_POINTER
 * \param version receives 10
 * \retval RC_OK stored
 * \retval RC_INVALID_POINTER version is null or unreadable
 * \par Threads
 * Any thread; needs no Initialize and no handle. */
PHONEAPI_API uint32_t DCAPI_GetAPIVersion(uint32_t* version);
/** \brief @} */

/* ---------------------------------------------------------------------------------- */
/* Handles (every family)                                                              */
/** \defgroup handles Handles (every family)
 * \brief OpenHandle finds the phone by its serial number and opens a link to it;
 * CloseHandle closes the link and ends the handle.
 *
 * A phone is named by its serial number as its device-management library knows it
 * (the phone shows it in its settings; the phone maker's tool lists it); the library has
 * no function that lists phones. The simulator's phonectl `devices` is the simulator's
 * own listing.
 * @{
 */

/** \brief Opens a device-information handle for the phone with the given serial number; DXIF phones (platform 0x2000020).
 * Ordinal 13.
 *
 * Finds the phone through the device-management library, chooses the connection whose
 * media matches (PHONEAPI_MEDIA_ANY tries 16, 2, 4 and 8 in this order), builds
 * the device-information handler, opens its link to the phone (a DXIF link) and starts the handle's worker thread,
 * which calls the IDINotify interfaces registered on the handle.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `serialNumber` is null or unreadable: RC_INVALID_POINTER
 * -# `serialNumber` is empty: RC_INVALID_PARAMETER
 * -# `media` is null or unreadable: RC_INVALID_POINTER
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `handle` is null or unreadable: RC_INVALID_POINTER
 * -# `*media` is not 1, 2, 4, 8 or 16: RC_INVALID_PARAMETER
 * \param serialNumber the phone's serial number, a zero-terminated UTF-16 text; copied
 * \param media in: PHONEAPI_MEDIA_ANY or one media value (2, 4, 8, 16); out: the media of
 *        the connection chosen (also written when no connection matched: the last value
 *        tried)
 * \param reserved must be 0
 * \param handle receives the handle on success; not written on failure
 * \retval RC_OK the handle is open
 * \retval RC_INVALID_POINTER serialNumber, media or handle is null or unreadable
 * \retval RC_INVALID_PARAMETER serialNumber is empty, reserved is not 0, or the media
 *         value is not 1, 2, 4, 8 or 16
 * \retval RC_NO_SUCH_CONNECTION the phone offers no connection of that media
 * \retval RC_DEVICE_NOT_SUPPORTED the phone is not a DXIF phone (device information serves DXIF phones only)
 * \retval RC_LIBRARY_NOT_FOUND a service library is not registered by a full path, or its
 *         file is missing, and its default file name is not in the application's folder,
 *         System32 or a folder added with AddDllDirectory (never looked for in the current
 *         folder or PATH); for the simulated phones: run siminstall.exe in this Wine prefix
 * \retval RC_ENTRY_POINT_MISSING a service library lacks an entry point
 * \retval other the service library's own code, unchanged (the simulator: 0x80110004 for
 *         a serial number it does not know, 0x80110011 for a world file it cannot load)
 * \par Threads
 * Any thread; OpenHandle calls of different handles may run at the same time. Returns
 * when the link is open; notifications of the handle start once an interface is
 * registered. */
PHONEAPI_API uint32_t DIAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                       PHONEAPI_HANDLE* handle);
/** \brief Closes a device-information handle. Ordinal 14.
 *
 * Marks the handle closing (new calls on it get RC_INVALID_HANDLE), closes the link at
 * once (unregisters from the service library, closes the link; also while the library
 * is being unloaded by an unload request), stops the handle's worker (the notification
 * in delivery still reaches every interface it was being delivered to, and the close
 * waits for it), waits for calls still inside the handle on other threads to leave (a
 * call blocked in the service library returns what the library gives it when its link
 * closes), then destroys the handle; the two waits together last at most 30 s, and a call
 * still inside after them destroys the handle as it leaves. The handle is gone whatever
 * the result; its registered interfaces may be freed once it has returned, unless the
 * result is RC_NOTIFICATION_STILL_RUNNING.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open device-information handle: RC_INVALID_HANDLE
 * \param handle an open device-information handle
 * \retval RC_OK closed
 * \retval RC_INVALID_HANDLE not an open device-information handle
 * \retval RC_NOTIFICATION_STILL_RUNNING closed, but a notification method of the handle
 *         was still running on another thread when the close returned (abandoned after the
 *         30 s, or not waited for on a worker thread): keep its interface valid until the
 *         method has returned
 * \retval other the service library's code for closing the link; the handle is gone all
 *         the same
 * \par Threads
 * Any thread, also a notification method of this very handle: then the close waits
 * neither for that method nor for calls inside the handle, and no further interface of
 * the handle hears that notification. Made from inside any other notification (on
 * another handle's worker) it does not wait for this handle's worker either, which calls
 * no further interface; a method of its interfaces may then still be running there. It
 * never waits for ever: a notification method still running after the 30 s is abandoned
 * (nothing more is delivered from the handle, and the method may return later safely).
 * Once it has returned, no method of the handle's interfaces is called again, except one
 * still running then, which the result tells. */
PHONEAPI_API uint32_t DIAPI_CloseHandle(PHONEAPI_HANDLE handle);
/** \brief Opens a call-control handle for the phone with the given serial number; DXIF phones (platform 0x2000020) and Z7 phones (0x1000001).
 * Ordinal 83.
 *
 * Finds the phone through the device-management library, chooses the connection whose
 * media matches (PHONEAPI_MEDIA_ANY tries 16, 2, 4 and 8 in this order), builds
 * the call-control handler of the phone's platform, opens its link to the phone (a DXIF link or a Kel connection) and starts the handle's worker thread,
 * which calls the ICallControlNotify interfaces registered on the handle.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `serialNumber` is null or unreadable: RC_INVALID_POINTER
 * -# `serialNumber` is empty: RC_INVALID_PARAMETER
 * -# `media` is null or unreadable: RC_INVALID_POINTER
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `handle` is null or unreadable: RC_INVALID_POINTER
 * -# `*media` is not 1, 2, 4, 8 or 16: RC_INVALID_PARAMETER
 * \param serialNumber the phone's serial number, a zero-terminated UTF-16 text; copied
 * \param media in: PHONEAPI_MEDIA_ANY or one media value (2, 4, 8, 16); out: the media of
 *        the connection chosen (also written when no connection matched: the last value
 *        tried)
 * \param reserved must be 0
 * \param handle receives the handle on success; not written on failure
 * \retval RC_OK the handle is open
 * \retval RC_INVALID_POINTER serialNumber, media or handle is null or unreadable
 * \retval RC_INVALID_PARAMETER serialNumber is empty, reserved is not 0, or the media
 *         value is not 1, 2, 4, 8 or 16
 * \retval RC_NO_SUCH_CONNECTION the phone offers no connection of that media
 * \retval RC_DEVICE_NOT_SUPPORTED the phone is neither a DXIF nor a Z7 phone
 * \retval RC_LIBRARY_NOT_FOUND a service library is not registered by a full path, or its
 *         file is missing, and its default file name is not in the application's folder,
 *         System32 or a folder added with AddDllDirectory (never looked for in the current
 *         folder or PATH); for the simulated phones: run siminstall.exe in this Wine prefix
 * \retval RC_ENTRY_POINT_MISSING a service library lacks an entry point
 * \retval other the service library's own code, unchanged (the simulator: 0x80110004 for
 *         a serial number it does not know, 0x80110011 for a world file it cannot load)
 * \par Threads
 * Any thread; OpenHandle calls of different handles may run at the same time. Returns
 * when the link is open; notifications of the handle start once an interface is
 * registered. */
PHONEAPI_API uint32_t CCAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                       PHONEAPI_HANDLE* handle);
/** \brief Closes a call-control handle. Ordinal 84.
 *
 * Marks the handle closing (new calls on it get RC_INVALID_HANDLE), closes the link at
 * once (unregisters from the service library, closes the link; also while the library
 * is being unloaded by an unload request), stops the handle's worker (the notification
 * in delivery still reaches every interface it was being delivered to, and the close
 * waits for it), waits for calls still inside the handle on other threads to leave (a
 * call blocked in the service library returns what the library gives it when its link
 * closes), then destroys the handle; the two waits together last at most 30 s, and a call
 * still inside after them destroys the handle as it leaves. The handle is gone whatever
 * the result; its registered interfaces may be freed once it has returned, unless the
 * result is RC_NOTIFICATION_STILL_RUNNING.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open call-control handle: RC_INVALID_HANDLE
 * \param handle an open call-control handle
 * \retval RC_OK closed
 * \retval RC_INVALID_HANDLE not an open call-control handle
 * \retval RC_NOTIFICATION_STILL_RUNNING closed, but a notification method of the handle
 *         was still running on another thread when the close returned (abandoned after the
 *         30 s, or not waited for on a worker thread): keep its interface valid until the
 *         method has returned
 * \retval other the service library's code for closing the link; the handle is gone all
 *         the same
 * \par Threads
 * Any thread, also a notification method of this very handle: then the close waits
 * neither for that method nor for calls inside the handle, and no further interface of
 * the handle hears that notification. Made from inside any other notification (on
 * another handle's worker) it does not wait for this handle's worker either, which calls
 * no further interface; a method of its interfaces may then still be running there. It
 * never waits for ever: a notification method still running after the 30 s is abandoned
 * (nothing more is delivered from the handle, and the method may return later safely).
 * Once it has returned, no method of the handle's interfaces is called again, except one
 * still running then, which the result tells. */
PHONEAPI_API uint32_t CCAPI_CloseHandle(PHONEAPI_HANDLE handle);
/** \brief Opens a event-log handle for the phone with the given serial number; DXIF phones (platform 0x2000020) and Z7 phones (0x1000001).
 * Ordinal 113.
 *
 * Finds the phone through the device-management library, chooses the connection whose
 * media matches (PHONEAPI_MEDIA_ANY tries 16, 2, 4 and 8 in this order), builds
 * the event-log handler of the phone's platform, opens its link to the phone (a DXIF link or a Kel connection) and starts the handle's worker thread,
 * which calls the IELogNotify interfaces registered on the handle.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `serialNumber` is null or unreadable: RC_INVALID_POINTER
 * -# `serialNumber` is empty: RC_INVALID_PARAMETER
 * -# `media` is null or unreadable: RC_INVALID_POINTER
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `handle` is null or unreadable: RC_INVALID_POINTER
 * -# `*media` is not 1, 2, 4, 8 or 16: RC_INVALID_PARAMETER
 * \param serialNumber the phone's serial number, a zero-terminated UTF-16 text; copied
 * \param media in: PHONEAPI_MEDIA_ANY or one media value (2, 4, 8, 16); out: the media of
 *        the connection chosen (also written when no connection matched: the last value
 *        tried)
 * \param reserved must be 0
 * \param handle receives the handle on success; not written on failure
 * \retval RC_OK the handle is open
 * \retval RC_INVALID_POINTER serialNumber, media or handle is null or unreadable
 * \retval RC_INVALID_PARAMETER serialNumber is empty, reserved is not 0, or the media
 *         value is not 1, 2, 4, 8 or 16
 * \retval RC_NO_SUCH_CONNECTION the phone offers no connection of that media
 * \retval RC_DEVICE_NOT_SUPPORTED the phone is neither a DXIF nor a Z7 phone
 * \retval RC_LIBRARY_NOT_FOUND a service library is not registered by a full path, or its
 *         file is missing, and its default file name is not in the application's folder,
 *         System32 or a folder added with AddDllDirectory (never looked for in the current
 *         folder or PATH); for the simulated phones: run siminstall.exe in this Wine prefix
 * \retval RC_ENTRY_POINT_MISSING a service library lacks an entry point
 * \retval other the service library's own code, unchanged (the simulator: 0x80110004 for
 *         a serial number it does not know, 0x80110011 for a world file it cannot load)
 * \par Threads
 * Any thread; OpenHandle calls of different handles may run at the same time. Returns
 * when the link is open; notifications of the handle start once an interface is
 * registered. */
PHONEAPI_API uint32_t ELOGAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                         PHONEAPI_HANDLE* handle);
/** \brief Closes an event-log handle. Ordinal 114.
 *
 * Marks the handle closing (new calls on it get RC_INVALID_HANDLE), closes the link at
 * once (unregisters from the service library, closes the link; also while the library
 * is being unloaded by an unload request), stops the handle's worker (the notification
 * in delivery still reaches every interface it was being delivered to, and the close
 * waits for it), waits for calls still inside the handle on other threads to leave (a
 * call blocked in the service library returns what the library gives it when its link
 * closes), then destroys the handle; the two waits together last at most 30 s, and a call
 * still inside after them destroys the handle as it leaves. The handle is gone whatever
 * the result; its registered interfaces may be freed once it has returned, unless the
 * result is RC_NOTIFICATION_STILL_RUNNING.
 * The items of a read not ended are released.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open event-log handle: RC_INVALID_HANDLE
 * \param handle an open event-log handle
 * \retval RC_OK closed
 * \retval RC_INVALID_HANDLE not an open event-log handle
 * \retval RC_NOTIFICATION_STILL_RUNNING closed, but a notification method of the handle
 *         was still running on another thread when the close returned (abandoned after the
 *         30 s, or not waited for on a worker thread): keep its interface valid until the
 *         method has returned
 * \retval other the service library's code for closing the link; the handle is gone all
 *         the same
 * \par Threads
 * Any thread, also a notification method of this very handle: then the close waits
 * neither for that method nor for calls inside the handle, and no further interface of
 * the handle hears that notification. Made from inside any other notification (on
 * another handle's worker) it does not wait for this handle's worker either, which calls
 * no further interface; a method of its interfaces may then still be running there. It
 * never waits for ever: a notification method still running after the 30 s is abandoned
 * (nothing more is delivered from the handle, and the method may return later safely).
 * Once it has returned, no method of the handle's interfaces is called again, except one
 * still running then, which the result tells. */
PHONEAPI_API uint32_t ELOGAPI_CloseHandle(PHONEAPI_HANDLE handle);
/** \brief Opens a device-control handle for the phone with the given serial number; DXIF
 * phones (platform 0x2000020). Ordinal 53.
 *
 * Finds the phone through the device-management library, chooses the connection whose
 * media matches (PHONEAPI_MEDIA_ANY tries 16, 2, 4 and 8 in this order), builds the
 * device-control handler and opens its link to the phone (a DXIF link). A device-control
 * handle has no worker thread and no notifications. Once the arguments have passed their
 * checks, *handle is set to NULL, so it holds NULL after a failure to find the phone or
 * open its link.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `serialNumber` is null or unreadable: RC_INVALID_POINTER
 * -# `serialNumber` is empty: RC_INVALID_PARAMETER
 * -# `media` is null or unreadable: RC_INVALID_POINTER
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `handle` is null or unreadable: RC_INVALID_POINTER
 * -# `*media` is not 1, 2, 4, 8 or 16 (*handle already NULL): RC_INVALID_PARAMETER
 * \param serialNumber the phone's serial number, a zero-terminated UTF-16 text; copied
 * \param media in: PHONEAPI_MEDIA_ANY or one media value (2, 4, 8, 16); out: the media of
 *        the connection chosen (also written when no connection matched: the last value
 *        tried)
 * \param reserved must be 0
 * \param handle set to NULL after the argument checks, then receives the handle on
 *        success
 * \retval RC_OK the handle is open
 * \retval RC_INVALID_POINTER serialNumber, media or handle is null or unreadable
 * \retval RC_INVALID_PARAMETER serialNumber is empty, reserved is not 0, or the media
 *         value is not 1, 2, 4, 8 or 16
 * \retval RC_NO_SUCH_CONNECTION the phone offers no connection of that media
 * \retval RC_DEVICE_NOT_SUPPORTED the phone is not a DXIF phone (device control serves
 *         DXIF phones only)
 * \retval RC_LIBRARY_NOT_FOUND a service library is not registered by a full path, or its
 *         file is missing, and its default file name is not in the application's folder,
 *         System32 or a folder added with AddDllDirectory (never looked for in the current
 *         folder or PATH); for the simulated phones: run siminstall.exe in this Wine prefix
 * \retval RC_ENTRY_POINT_MISSING a service library lacks an entry point
 * \retval other the service library's own code, unchanged (the simulator: 0x80110004 for
 *         a serial number it does not know, 0x80110011 for a world file it cannot load)
 * \par Threads
 * Any thread; OpenHandle calls of different handles may run at the same time. */
PHONEAPI_API uint32_t DCAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                       PHONEAPI_HANDLE* handle);
/** \brief Closes a device-control handle (it has no worker and no interfaces). Ordinal 54.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open device-control handle: RC_INVALID_HANDLE
 * \param handle an open device-control handle
 * \retval RC_OK closed
 * \retval RC_INVALID_HANDLE not an open device-control handle
 * \retval other the service library's code for closing the link; the handle is gone all
 *         the same
 * \par Threads
 * Any thread; waits for calls still inside the handle on other threads to leave. */
PHONEAPI_API uint32_t DCAPI_CloseHandle(PHONEAPI_HANDLE handle);
/** \brief @} */

/* ---------------------------------------------------------------------------------- */
/* Device information                                                                  */
/** \addtogroup deviceinfo
 * Every read runs on the caller's thread (any thread, a notification method's too) and
 * waits only for the phone's answers. A read writes a text only when the phone answered
 * that item. The battery values and the network level read PHONEAPI_VALUE_NOT_AVAILABLE
 * when the phone answered something else. Free functions clear the size field, so a
 * second Free of one record fails with RC_INVALID_PARAMETER and releases nothing.
 * @{
 */

/** \brief Reads the phone's device texts and hardware address. Ordinal 15.
 *
 * Asks the phone for text item 1, the hardware address, text item 3 and text item 4, one
 * by one; each answered item's text is attached to the record as a BSTR, an item not
 * answered leaves its field as the caller set it. The result is that of the last
 * request: the record can hold texts even when the result is a failure, so release it
 * with DIAPI_FreeDeviceInfo whatever the result.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open device-information handle: RC_INVALID_HANDLE
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `info` is null or unreadable: RC_INVALID_POINTER
 * -# `info->size` is not 40: RC_INVALID_PARAMETER
 * \param handle an open device-information handle
 * \param reserved must be 0
 * \param info the caller's record: size 40, texts NULL; receives the texts (the caller
 *        owns them, released by DIAPI_FreeDeviceInfo)
 * \retval RC_OK the phone answered
 * \retval RC_INVALID_HANDLE not an open device-information handle
 * \retval RC_INVALID_PARAMETER reserved is not 0, or info's size is not 40
 * \retval RC_INVALID_POINTER info is null or unreadable
 * \retval other the DXIF library's code for the last request (for example
 *         RC_REJECTED_BY_DEVICE)
 * \par Threads
 * The caller's thread; waits for the phone's answers. */
PHONEAPI_API uint32_t DIAPI_GetDeviceInfo(PHONEAPI_HANDLE handle, int32_t reserved, DIAPI_DEVICE_INFO* info);
/** \brief Releases the texts DIAPI_GetDeviceInfo attached. Ordinal 16.
 *
 * Sets size to 0, then releases the four texts and sets them to NULL; the rest of the
 * record is unchanged, and the record itself stays the caller's. Set size to 40 again
 * before the next read.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `info` is null or unreadable: RC_INVALID_POINTER
 * -# `info->size` is not 40: RC_INVALID_PARAMETER
 * \param info the record, size 40
 * \retval RC_OK released
 * \retval RC_INVALID_POINTER info is null or unreadable
 * \retval RC_INVALID_PARAMETER size is not 40 (so a second Free releases nothing)
 * \par Threads
 * Any thread; takes no handle and needs no Initialize. */
PHONEAPI_API uint32_t DIAPI_FreeDeviceInfo(DIAPI_DEVICE_INFO* info);
/** \brief Reads the phone's three platform values. Ordinal 17.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open device-information handle: RC_INVALID_HANDLE
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `info` is null or unreadable: RC_INVALID_POINTER
 * -# `info->size` is not 16: RC_INVALID_PARAMETER
 * \param handle an open device-information handle
 * \param reserved must be 0
 * \param info the caller's record, size 16; receives the three values when the phone
 *        answers with them, and is left unchanged when it answers something else
 * \retval RC_OK the phone answered
 * \retval RC_INVALID_HANDLE not an open device-information handle
 * \retval RC_INVALID_PARAMETER reserved is not 0, or info's size is not 16
 * \retval RC_INVALID_POINTER info is null or unreadable
 * \retval other the DXIF library's code
 * \par Threads
 * The caller's thread; waits for the phone's answer. */
PHONEAPI_API uint32_t DIAPI_GetPlatformInfo(PHONEAPI_HANDLE handle, int32_t reserved, DIAPI_PLATFORM_INFO* info);
/** \brief Clears a platform record (it holds no allocation). Ordinal 18.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `info` is null or unreadable: RC_INVALID_POINTER
 * -# `info->size` is not 16: RC_INVALID_PARAMETER
 * \param info the record, size 16; all 16 bytes become 0
 * \retval RC_OK cleared
 * \retval RC_INVALID_POINTER info is null or unreadable
 * \retval RC_INVALID_PARAMETER size is not 16
 * \par Threads
 * Any thread; takes no handle. */
PHONEAPI_API uint32_t DIAPI_FreePlatformInfo(DIAPI_PLATFORM_INFO* info);
/** \brief Reads the phone's two battery values. Ordinal 19.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open device-information handle: RC_INVALID_HANDLE
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `battery1` is null or unreadable: RC_INVALID_POINTER
 * -# `battery2` is null or unreadable: RC_INVALID_POINTER
 * \param handle an open device-information handle
 * \param reserved must be 0
 * \param battery1 receives the first value, PHONEAPI_VALUE_NOT_AVAILABLE when the phone
 *        answered something else; unchanged when the request failed
 * \param battery2 receives the second value, likewise
 * \retval RC_OK the phone answered
 * \retval RC_INVALID_HANDLE not an open device-information handle
 * \retval RC_INVALID_PARAMETER reserved is not 0
 * \retval RC_INVALID_POINTER battery1 or battery2 is null or unreadable (nothing written)
 * \retval other the DXIF library's code
 * \par Threads
 * The caller's thread; waits for the phone's answer. */
PHONEAPI_API uint32_t DIAPI_GetBatteryInfo(PHONEAPI_HANDLE handle, int32_t reserved, uint32_t* battery1,
                                           uint32_t* battery2);
/** \brief Reads the phone's network level. Ordinal 20.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open device-information handle: RC_INVALID_HANDLE
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `level` is null or unreadable: RC_INVALID_POINTER
 * \param handle an open device-information handle
 * \param reserved must be 0
 * \param level receives the level (the phone's scale), PHONEAPI_VALUE_NOT_AVAILABLE when
 *        the phone answered something else; unchanged when the request failed
 * \retval RC_OK the phone answered
 * \retval RC_INVALID_HANDLE not an open device-information handle
 * \retval RC_INVALID_PARAMETER reserved is not 0
 * \retval RC_INVALID_POINTER level is null or unreadable
 * \retval other the DXIF library's code
 * \par Threads
 * The caller's thread; waits for the phone's answer. */
PHONEAPI_API uint32_t DIAPI_GetNetworkLevel(PHONEAPI_HANDLE handle, int32_t reserved, uint32_t* level);
/** \brief Reads the phone's network operator: three numbers and a text. Ordinal 21.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open device-information handle: RC_INVALID_HANDLE
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `info` is null or unreadable: RC_INVALID_POINTER
 * -# `info->size` is not 24: RC_INVALID_PARAMETER
 * \param handle an open device-information handle
 * \param reserved must be 0
 * \param info the caller's record, size 24, text NULL; receives the numbers and the text
 *        (a BSTR the caller owns, released by DIAPI_FreeOperatorInfo); when the phone
 *        answers something else the numbers read PHONEAPI_VALUE_NOT_AVAILABLE and the
 *        text NULL
 * \retval RC_OK the phone answered
 * \retval RC_INVALID_HANDLE not an open device-information handle
 * \retval RC_INVALID_PARAMETER reserved is not 0, or info's size is not 24
 * \retval RC_INVALID_POINTER info is null or unreadable
 * \retval other the DXIF library's code
 * \par Threads
 * The caller's thread; waits for the phone's answer. */
PHONEAPI_API uint32_t DIAPI_GetOperatorInfo(PHONEAPI_HANDLE handle, int32_t reserved, DIAPI_OPERATOR_INFO* info);
/** \brief Releases the operator text and clears the record. Ordinal 22.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `info` is null or unreadable: RC_INVALID_POINTER
 * -# `info->size` is not 24: RC_INVALID_PARAMETER
 * \param info the record, size 24; the text is released and all 24 bytes become 0
 * \retval RC_OK released
 * \retval RC_INVALID_POINTER info is null or unreadable
 * \retval RC_INVALID_PARAMETER size is not 24
 * \par Threads
 * Any thread; takes no handle. */
PHONEAPI_API uint32_t DIAPI_FreeOperatorInfo(DIAPI_OPERATOR_INFO* info);
/** \brief Registers or unregisters an IDINotify on a device-information handle. Ordinal 23.
 *
 * The kind is tested, not kept: a registered interface hears every kind. The phones
 * served today send no device-information notification, so the interface is not called.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open device-information handle: RC_INVALID_HANDLE
 * -# `notify` is null or unreadable: RC_INVALID_POINTER
 * -# `kind` is not 1, 2 or 4: RC_INVALID_PARAMETER
 * -# `flag` is neither NOTIFY_REGISTER nor NOTIFY_UNREGISTER: RC_INVALID_PARAMETER
 * \param handle an open device-information handle
 * \param flag NOTIFY_REGISTER or NOTIFY_UNREGISTER
 * \param kind DI_NTF_BATTERY, DI_NTF_NETWORK_LEVEL or DI_NTF_OPERATOR
 * \param notify the client's interface, borrowed: keep it valid until it is unregistered
 *        or the handle is closed
 * \retval RC_OK registered (once, however often) or unregistered (also when it was not)
 * \retval RC_INVALID_HANDLE not an open device-information handle
 * \retval RC_INVALID_POINTER notify is null or unreadable
 * \retval RC_INVALID_PARAMETER kind is not 1, 2 or 4, or flag is neither 0x10 nor 0x20
 * \retval RC_UNEXPECTED_EXCEPTION the interface could not be added: no memory for it
 *         (registering only)
 * \retval RC_NOTIFICATION_STILL_RUNNING unregistered, but a method of the interface was
 *         still running on another thread when the call returned: keep the interface valid
 *         until that method has returned
 * \par Threads
 * Any thread, also a notification method. Registering never waits; unregistering returns
 * once no call to that interface is in progress (at most 30 s; from inside that
 * interface's own notification it does not wait and takes effect when the method
 * returns; made on any other worker thread it does not wait either, and a method of the
 * interface may then still be running on another worker). */
PHONEAPI_API uint32_t DIAPI_RegisterNotifyIF(PHONEAPI_HANDLE handle, uint32_t flag, uint32_t kind,
                                             IDINotify* notify);
/** \brief @} */

/* ---------------------------------------------------------------------------------- */
/* Call control                                                                        */
/** \addtogroup callcontrol
 * reserved must be 0; call identifiers are never 0. status receives the phone's cause
 * (also with RC_REJECTED_BY_DEVICE, where CreateCall sets *callId to 0xFF). Every call
 * operation runs on the caller's thread (any thread, a notification method's too) and
 * returns when the phone has answered; it waits for no notification.
 * @{
 */

/** \brief Places (dials) a call. Ordinal 85.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open call-control handle: RC_INVALID_HANDLE
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `number` is null or unreadable: RC_INVALID_POINTER
 * -# `callId` is null or unreadable: RC_INVALID_POINTER
 * -# `status` is null or unreadable: RC_INVALID_POINTER
 * -# `number->size` is not 24: RC_INVALID_PARAMETER
 * -# `number->numberType` is not 1 to 4 (checked by the phone's handler; nothing sent): RC_INVALID_PARAMETER
 * \param handle an open call-control handle
 * \param reserved must be 0
 * \param callType the call's type, passed to the phone unchanged (0 allowed)
 * \param number the number to call: size 24, number a zero-terminated UTF-16 text,
 *        numberType 1 to 4, numberKind and numberAttribute passed on; the caller's, copied
 * \param callId receives the new call's identifier (0xFF with RC_REJECTED_BY_DEVICE)
 * \param status receives the phone's cause (DXIF phones) or 0 (Z7 phones)
 * \retval RC_OK the phone placed the call
 * \retval RC_INVALID_HANDLE not an open call-control handle
 * \retval RC_INVALID_PARAMETER reserved is not 0, number's size is not 24, or its
 *         numberType is not 1 to 4 (nothing sent)
 * \retval RC_INVALID_POINTER number, callId or status is null or unreadable
 * \retval RC_REJECTED_BY_DEVICE a DXIF phone refused: *callId is 0xFF, *status its cause
 * \retval other the service library's code; neither output written
 * \par Threads
 * The caller's thread; waits for the phone's answer. */
PHONEAPI_API uint32_t CCAPI_CreateCall(PHONEAPI_HANDLE handle, int32_t reserved, uint8_t callType,
                                       CCAPI_NUMBER_INFO* number, uint8_t* callId, uint32_t* status);
/** \brief Answers a call. Ordinal 86.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open call-control handle: RC_INVALID_HANDLE
 * -# `reserved` is not 0, or `callId` is 0: RC_INVALID_PARAMETER
 * -# `status` is null or unreadable: RC_INVALID_POINTER
 * \param handle an open call-control handle
 * \param reserved must be 0
 * \param callId the call to answer, not 0
 * \param status receives the phone's cause (DXIF phones, also with RC_REJECTED_BY_DEVICE)
 *        or 0 (Z7 phones, on success)
 * \retval RC_OK the phone answered the call
 * \retval RC_INVALID_HANDLE not an open call-control handle
 * \retval RC_INVALID_PARAMETER reserved is not 0, or callId is 0
 * \retval RC_INVALID_POINTER status is null or unreadable
 * \retval RC_REJECTED_BY_DEVICE a DXIF phone refused; *status holds its cause
 * \retval other the service library's code (the simulated Z7 phone: 0x8011000F for a call
 *         it does not have)
 * \par Threads
 * The caller's thread; waits for the phone's answer. */
PHONEAPI_API uint32_t CCAPI_AnswerCall(PHONEAPI_HANDLE handle, int32_t reserved, uint8_t callId, uint32_t* status);
/** \brief Ends (releases) a call. Ordinal 87.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open call-control handle: RC_INVALID_HANDLE
 * -# `reserved` is not 0, or `callId` is 0: RC_INVALID_PARAMETER
 * -# `status` is null or unreadable: RC_INVALID_POINTER
 * \param handle an open call-control handle
 * \param reserved must be 0
 * \param callId the call to end, not 0
 * \param status receives the phone's cause (DXIF phones, also with RC_REJECTED_BY_DEVICE)
 *        or 0 (Z7 phones, on success)
 * \retval RC_OK the phone ended the call
 * \retval RC_INVALID_HANDLE not an open call-control handle
 * \retval RC_INVALID_PARAMETER reserved is not 0, or callId is 0
 * \retval RC_INVALID_POINTER status is null or unreadable
 * \retval RC_REJECTED_BY_DEVICE a DXIF phone refused; *status holds its cause
 * \retval other the service library's code
 * \par Threads
 * The caller's thread; waits for the phone's answer. */
PHONEAPI_API uint32_t CCAPI_ReleaseCall(PHONEAPI_HANDLE handle, int32_t reserved, uint8_t callId, uint32_t* status);
/** \brief Applies one of the phone's control operations to a call. Ordinal 88.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open call-control handle: RC_INVALID_HANDLE
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `callId` or `operation` is 0: RC_INVALID_PARAMETER
 * -# `status` is null or unreadable: RC_INVALID_POINTER
 * -# `operation` is 6 (DXIF phones) or above 6 (Z7 phones), checked by the phone's handler; nothing sent: RC_INVALID_PARAMETER
 * \param handle an open call-control handle
 * \param reserved must be 0
 * \param callId the call, not 0
 * \param operation 1 to 6, the phone's control operations (the simulated phones: 1 hold,
 *        2 resume); DXIF phones: 6 is refused, others are sent unchanged; Z7 phones: 1 to
 *        6 only
 * \param status receives the phone's cause (DXIF phones) or 0 (Z7 phones, on success)
 * \retval RC_OK the phone applied the operation
 * \retval RC_INVALID_HANDLE not an open call-control handle
 * \retval RC_INVALID_PARAMETER reserved, callId or operation is wrong (see above)
 * \retval RC_INVALID_POINTER status is null or unreadable
 * \retval RC_REJECTED_BY_DEVICE a DXIF phone refused; *status holds its cause
 * \retval other the service library's code
 * \par Threads
 * The caller's thread; waits for the phone's answer. */
PHONEAPI_API uint32_t CCAPI_ControlCall(PHONEAPI_HANDLE handle, int32_t reserved, uint8_t callId, uint8_t operation,
                                        uint32_t* status);
/** \brief Reads the status of a call. Ordinal 89.
 *
 * DXIF phones: the request names no call, so the phone reports the call it chooses and
 * info->callId says which (compare it with the one asked for); the number arrives as one
 * entry of numberKind 5 and *status receives 0. When the phone has no call the result is
 * RC_OK with callId, callType, callState, callStateDetail and callFlags 0xFF, no numbers,
 * and *status unwritten. Z7 phones: the phone reports the call info->callId names, with
 * its numbers (numberKind 1 or 4); *status is 0 or the phone's cause, mapped.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open call-control handle: RC_INVALID_HANDLE
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `info` is null or unreadable: RC_INVALID_POINTER
 * -# `info->size` is not 24: RC_INVALID_PARAMETER
 * -# `info->callId` is 0: RC_INVALID_PARAMETER
 * -# `status` is null or unreadable: RC_INVALID_POINTER
 * \param handle an open call-control handle
 * \param reserved must be 0
 * \param info the caller's record: size 24, callId set, the rest zero; receives the call
 *        and a numbers array the caller owns (released by CCAPI_FreeCallInfoStruct)
 * \param status receives the phone's cause as said above
 * \retval RC_OK the phone answered
 * \retval RC_INVALID_HANDLE not an open call-control handle
 * \retval RC_INVALID_PARAMETER reserved is not 0, info's size is not 24, or its callId is 0
 * \retval RC_INVALID_POINTER info or status is null or unreadable
 * \retval RC_REJECTED_BY_DEVICE a DXIF phone refused; *status holds its cause, info is
 *         untouched
 * \retval other the service library's code (the simulated Z7 phone: 0x8011000F for a call
 *         it does not have)
 * \par Threads
 * The caller's thread; waits for the phone's answer. */
PHONEAPI_API uint32_t CCAPI_GetCallStatus(PHONEAPI_HANDLE handle, int32_t reserved, CCAPI_CALL_INFO* info,
                                          uint32_t* status);
/** \brief Releases the numbers CCAPI_GetCallStatus attached and zeroes the record (not the
 * record itself). Ordinal 90.
 *
 * Set size and callId again before the next query. Never pass it the record of
 * ICallControlNotify::OnCallNotify, which is the library's.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `info` is null or unreadable: RC_INVALID_POINTER
 * -# `info->size` is not 24: RC_INVALID_PARAMETER
 * \param info the record, size 24; its numbers and their texts are released and all 24
 *        bytes become 0
 * \retval RC_OK released
 * \retval RC_INVALID_POINTER info is null or unreadable
 * \retval RC_INVALID_PARAMETER size is not 24 (so a second Free releases nothing)
 * \par Threads
 * Any thread; takes no handle and needs no Initialize. */
PHONEAPI_API uint32_t CCAPI_FreeCallInfoStruct(CCAPI_CALL_INFO* info);
/** \brief Registers or unregisters an ICallControlNotify on a call-control handle. Ordinal 91.
 *
 * Register right after opening the handle, before creating calls: notifications reach
 * only the interfaces registered when the worker delivers them.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open call-control handle: RC_INVALID_HANDLE
 * -# `notify` is null or unreadable: RC_INVALID_POINTER
 * -# `flags` is neither NOTIFY_REGISTER nor NOTIFY_UNREGISTER: RC_INVALID_PARAMETER
 * \param handle an open call-control handle
 * \param flags NOTIFY_REGISTER or NOTIFY_UNREGISTER
 * \param notify the client's interface, borrowed: keep it valid until it is unregistered
 *        or the handle is closed
 * \retval RC_OK registered (once, however often) or unregistered (also when it was not)
 * \retval RC_INVALID_HANDLE not an open call-control handle
 * \retval RC_INVALID_POINTER notify is null or unreadable
 * \retval RC_INVALID_PARAMETER flags is neither 0x10 nor 0x20
 * \retval RC_UNEXPECTED_EXCEPTION the interface could not be added: no memory for it
 *         (registering only)
 * \retval RC_NOTIFICATION_STILL_RUNNING unregistered, but a method of the interface was
 *         still running on another thread when the call returned: keep the interface valid
 *         until that method has returned
 * \par Threads
 * Any thread, also a notification method (itself included). Registering never waits;
 * unregistering returns once no call to that interface is in progress, so the client may
 * free it at once; it waits at most 30 s and then returns all the same, with
 * RC_NOTIFICATION_STILL_RUNNING, and the interface is never called again; from inside
 * that interface's own notification it does not wait and takes effect when the method
 * returns. Made on a worker thread (inside any notification) it never waits: a method of
 * the interface may then still be running on another handle's worker, which the result
 * tells. */
PHONEAPI_API uint32_t CCAPI_RegisterNotifyIF(PHONEAPI_HANDLE handle, uint32_t flags, ICallControlNotify* notify);
/** \brief @} */

/* ---------------------------------------------------------------------------------- */
/* Event log                                                                           */
/** \addtogroup eventlog
 * A read: ReadBegin (stores the handle itself in *readHandle), ReadNext until it
 * returns non-zero (RC_NO_MORE_ITEMS or another code ends the read), ReadEnd. Free each
 * item's texts with ELOGAPI_FreeLogItem. One read at a time per handle: its reads are
 * not locked, so one handle's ReadBegin, ReadNext and ReadEnd are not called from two
 * threads at once.
 * @{
 */

/** \brief Begins a read of the phone's event log. Ordinal 115.
 *
 * DXIF phones: fetches the phone's first batch of entries. Z7 phones: fetches the whole
 * log (three folders, one item per time stamp) and sorts it newest first. The items stay
 * stored in the handle until ELOGAPI_ReadEnd or CloseHandle; ReadBegin does not discard
 * what an earlier read left, so end each read before beginning the next.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open event-log handle: RC_INVALID_HANDLE
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `readHandle` is null or unreadable: RC_INVALID_POINTER
 * \param handle an open event-log handle
 * \param reserved must be 0
 * \param readHandle receives the handle itself, which ReadNext and ReadEnd take
 * \retval RC_OK the read has begun
 * \retval RC_INVALID_HANDLE not an open event-log handle
 * \retval RC_INVALID_PARAMETER reserved is not 0
 * \retval RC_INVALID_POINTER readHandle is null or unreadable
 * \retval RC_LOG_NOT_AVAILABLE a Z7 phone's three folders are all empty
 * \retval RC_NO_MEMORY a DXIF phone's item could not be allocated; the items before it
 *         stay stored and are read as usual
 * \retval RC_UNEXPECTED_EXCEPTION a DXIF phone's batch counted more entries than it
 *         holds (the entries it holds stay stored), or the stored items could not grow
 * \retval other the service library's code; *readHandle not written
 * \par Threads
 * The caller's thread; waits for the phone's answers; not at the same time as another
 * read call on the same handle. */
PHONEAPI_API uint32_t ELOGAPI_ReadBegin(PHONEAPI_HANDLE handle, int32_t reserved, PHONEAPI_HANDLE* readHandle);
/** \brief Delivers the next item of the read. Ordinal 116.
 *
 * On success the whole record is overwritten: its texts are new BSTRs the caller owns,
 * released by ELOGAPI_FreeLogItem (free them before reading the next item into the same
 * record). Any non-zero result ends the read and leaves the record untouched, so there
 * is nothing to free after it.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open event-log handle: RC_INVALID_HANDLE
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `item` is null or unreadable: RC_INVALID_POINTER
 * -# `item->size` is not 80: RC_INVALID_PARAMETER
 * \param handle an open event-log handle with a read begun
 * \param reserved must be 0
 * \param item the caller's record, size 80
 * \retval RC_OK the item was delivered
 * \retval RC_INVALID_HANDLE not an open event-log handle
 * \retval RC_INVALID_PARAMETER reserved is not 0, or item's size is not 80
 * \retval RC_INVALID_POINTER item is null or unreadable
 * \retval RC_NO_MORE_ITEMS a Z7 phone's read has no further item (and on every further
 *         call until the next ReadBegin)
 * \retval RC_UNEXPECTED_EXCEPTION a DXIF phone answered with no further entry, or its
 *         next batch counted more entries than it holds (as ReadBegin)
 * \retval RC_NO_MEMORY a DXIF phone's next batch: an item could not be allocated
 * \retval other the DXIF library's code when the phone has no further entry (the phone's
 *         own code), or another failure
 * \par Threads
 * The caller's thread; a DXIF phone's next batch is fetched when one is used up. */
PHONEAPI_API uint32_t ELOGAPI_ReadNext(PHONEAPI_HANDLE handle, int32_t reserved, ELOG_ITEM* item);
/** \brief Ends the read: releases every item the handle still stores. Ordinal 117.
 *
 * Texts the caller received from ReadNext stay valid until ELOGAPI_FreeLogItem.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open event-log handle: RC_INVALID_HANDLE
 * \param handle an open event-log handle (a read need not have begun)
 * \retval RC_OK ended
 * \retval RC_INVALID_HANDLE not an open event-log handle
 * \par Threads
 * The caller's thread; sends nothing to the phone. */
PHONEAPI_API uint32_t ELOGAPI_ReadEnd(PHONEAPI_HANDLE handle);
/** \brief Releases the texts of an item ELOGAPI_ReadNext filled. Ordinal 118.
 *
 * Releases text2 and text1 and sets them to NULL; size stays 80 and everything else as
 * read, so the record can go straight into the next ReadNext. The record itself stays the
 * caller's.
 * \par Checks, in this order (the first that fails decides the result)
 * -# `item` is null or unreadable: RC_INVALID_POINTER
 * -# `item->size` is not 80: RC_INVALID_PARAMETER
 * \param item the record, size 80
 * \retval RC_OK released (also when the texts were already NULL: a second Free releases
 *         nothing)
 * \retval RC_INVALID_POINTER item is null or unreadable
 * \retval RC_INVALID_PARAMETER size is not 80
 * \par Threads
 * Any thread; takes no handle and needs no Initialize. */
PHONEAPI_API uint32_t ELOGAPI_FreeLogItem(ELOG_ITEM* item);
/** \brief Registers or unregisters an IELogNotify on an event-log handle. Ordinal 119.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open event-log handle: RC_INVALID_HANDLE
 * -# `notify` is null or unreadable: RC_INVALID_POINTER
 * -# `flags` is neither NOTIFY_REGISTER nor NOTIFY_UNREGISTER: RC_INVALID_PARAMETER
 * \param handle an open event-log handle
 * \param flags NOTIFY_REGISTER or NOTIFY_UNREGISTER
 * \param notify the client's interface, borrowed: keep it valid until it is unregistered
 *        or the handle is closed
 * \retval RC_OK registered (once, however often) or unregistered (also when it was not)
 * \retval RC_INVALID_HANDLE not an open event-log handle
 * \retval RC_INVALID_POINTER notify is null or unreadable
 * \retval RC_INVALID_PARAMETER flags is neither 0x10 nor 0x20
 * \retval RC_UNEXPECTED_EXCEPTION the interface could not be added: no memory for it
 *         (registering only)
 * \retval RC_NOTIFICATION_STILL_RUNNING unregistered, but a method of the interface was
 *         still running on another thread when the call returned: keep the interface valid
 *         until that method has returned
 * \par Threads
 * Any thread, also a notification method (itself included). Registering never waits;
 * unregistering returns once no call to that interface is in progress, so the client may
 * free it at once; it waits at most 30 s and then returns all the same, with
 * RC_NOTIFICATION_STILL_RUNNING, and the interface is never called again; from inside
 * that interface's own notification it does not wait and takes effect when the method
 * returns. Made on a worker thread (inside any notification) it never waits: a method of
 * the interface may then still be running on another handle's worker, which the result
 * tells. */
PHONEAPI_API uint32_t ELOGAPI_RegisterNotifyIF(PHONEAPI_HANDLE handle, int32_t flags, IELogNotify* notify);
/** \brief @} */

/* ---------------------------------------------------------------------------------- */
/* Device control                                                                      */
/** \defgroup devicecontrol Device control (DCAPI_)
 * \brief Make a file the wallpaper or a ringing tone of a DXIF phone (platform
 * 0x2000020). The family has no notifications.
 *
 * reserved must be 0; path is a non-empty zero-terminated text passed to the phone
 * unchanged (the library neither checks that a file exists nor changes it); toneKind 1
 * to 4.
 * @{
 */

/** \brief Makes a file the phone's wallpaper. Ordinal 55.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open device-control handle: RC_INVALID_HANDLE
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `path` is null or unreadable: RC_INVALID_POINTER
 * -# `path` is empty: RC_INVALID_PARAMETER
 * \param handle an open device-control handle
 * \param reserved must be 0
 * \param path the file, a non-empty zero-terminated UTF-16 text; the caller's, copied
 * \retval RC_OK the phone took it
 * \retval RC_INVALID_HANDLE not an open device-control handle
 * \retval RC_INVALID_PARAMETER reserved is not 0, or path is empty
 * \retval RC_INVALID_POINTER path is null or unreadable
 * \retval RC_UNEXPECTED_EXCEPTION the path could not be copied (no memory); nothing was
 *         sent
 * \retval other the DXIF library's code (for example RC_REJECTED_BY_DEVICE)
 * \par Threads
 * The caller's thread; waits for the phone's answer. */
PHONEAPI_API uint32_t DCAPI_SetWallpaper(PHONEAPI_HANDLE handle, int32_t reserved, const wchar_t* path);
/** \brief Makes a file one of the phone's ringing tones. Ordinal 56.
 *
 * \par Checks, in this order (the first that fails decides the result)
 * -# `handle` is not an open device-control handle: RC_INVALID_HANDLE
 * -# `reserved` is not 0: RC_INVALID_PARAMETER
 * -# `toneKind` is not 1 to 4: RC_INVALID_PARAMETER
 * -# `path` is null or unreadable: RC_INVALID_POINTER
 * -# `path` is empty: RC_INVALID_PARAMETER
 * \param handle an open device-control handle
 * \param reserved must be 0
 * \param toneKind which tone, 1 to 4 (the phone's meaning)
 * \param path the file, a non-empty zero-terminated UTF-16 text; the caller's, copied
 * \retval RC_OK the phone took it
 * \retval RC_INVALID_HANDLE not an open device-control handle
 * \retval RC_INVALID_PARAMETER reserved is not 0, toneKind is not 1 to 4 (checked before
 *         path), or path is empty
 * \retval RC_INVALID_POINTER path is null or unreadable
 * \retval RC_UNEXPECTED_EXCEPTION the path could not be copied (no memory); nothing was
 *         sent
 * \retval other the DXIF library's code
 * \par Threads
 * The caller's thread; waits for the phone's answer. */
PHONEAPI_API uint32_t DCAPI_SetRingingtone(PHONEAPI_HANDLE handle, int32_t reserved, uint32_t toneKind,
                                           const wchar_t* path);
/** \brief @} */

/* ---------------------------------------------------------------------------------- */
/** \defgroup registration Self-registration
 * \brief regsvr32's entry points: records the library's path in the registry under
 * HKEY_LOCAL_MACHINE\\SOFTWARE\\Tandemy\\API\\ ("DIAPI64", "DCAPI64", "ELOGAPI64",
 * "CCAPI64"), or removes those values.
 *
 * Declared with the platform's HRESULT type (long) so that they agree with the system
 * headers' declarations. They touch no other value: the service libraries' values that
 * siminstall writes stay.
 * @{
 */

/** \brief Writes the library's full path under the four values (each one, also after one
 * that failed; nothing is undone). Ordinal 24.
 * \par Checks, in this order (the first that fails decides the result)
 * None: the function takes no argument.
 * \return S_OK (0); otherwise HRESULT_FROM_WIN32 of the first registry call that failed
 *         (0x80070005, E_ACCESSDENIED, without the rights to write under
 *         HKEY_LOCAL_MACHINE), E_OUTOFMEMORY when the path could not be read for want of
 *         memory, E_UNEXPECTED when the library does not know its own module
 * \par Threads
 * Any thread. */
long DllRegisterServer(void);
/** \brief Deletes the four values. Ordinal 25.
 * \par Checks, in this order (the first that fails decides the result)
 * None: the function takes no argument.
 * \return S_OK (0), also when the key or the values do not exist; otherwise
 *         HRESULT_FROM_WIN32 of the first registry call that failed (E_ACCESSDENIED
 *         without the rights)
 * \par Threads
 * Any thread. */
long DllUnregisterServer(void);
/** @} */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PHONEAPI_H */
