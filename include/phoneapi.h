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
 *   them. Keep one valid until it is unregistered or its handle is closed. Notification
 *   methods are called on the handle's own worker thread (COM multithreaded apartment),
 *   never on the thread that called the library.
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
 * check of a function decides its code; each function lists its checks in order.
 * @{
 */

#define RC_OK                     0x00000000u /**< success */
#define RC_SERVICE_NOT_LOADED     0x80100004u /**< a service library is not loaded */
#define RC_VERSION_NOT_SUPPORTED  0x80100005u /**< Initialize: interface version refused */
#define RC_UNEXPECTED_EXCEPTION   0x80100010u /**< an unexpected failure inside the library;
                                                 also the end of a DXIF phone's event-log
                                                 read when the phone answers with no entry */
#define RC_INVALID_POINTER        0x80100012u /**< a pointer argument is null or unreadable,
                                                 or a reserved pointer is not null */
#define RC_INVALID_PARAMETER      0x80100013u /**< an argument value is wrong (reserved not 0,
                                                 empty text, wrong size field, value outside
                                                 its set) */
#define RC_INVALID_HANDLE         0x80100014u /**< not an open handle of this family (null,
                                                 closed, being closed, or another family's) */
#define RC_NO_MEMORY              0x80100015u /**< a record could not be allocated */
#define RC_CALL_REQUEST_FAILED    0x80100022u /**< the phone refused a call request */
#define RC_DEVICE_NOT_SUPPORTED   0x80100023u /**< the phone's platform is not served by the
                                                 family */
#define RC_LOG_NOT_AVAILABLE      0x80100025u /**< the phone's event log cannot be read */
#define RC_REJECTED_BY_DEVICE     0x80100026u /**< the phone rejected the request; outputs
                                                 that carry its cause are still written */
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

/** The interface version this header describes; Initialize of every family accepts it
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
                                     no call to it is in progress (at most 30 s) */

/** A handle names one phone for one family. It is valid from a successful OpenHandle
 * until CloseHandle or the family's last Terminate; handles of one family are refused
 * (RC_INVALID_HANDLE) by the functions of another. */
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

/** Device texts, filled by DIAPI_GetDeviceInfo (40 bytes). Set size to
 * sizeof(DIAPI_DEVICE_INFO) and the texts to NULL before DIAPI_GetDeviceInfo; release
 * with DIAPI_FreeDeviceInfo. The meaning of the three text items is the phone's. */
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

/** Three platform values of the phone, filled by DIAPI_GetPlatformInfo (16 bytes); holds
 * no allocation. */
typedef struct _DIAPI_PLATFORM_INFO {
  uint32_t size;   /**< offset 0: 16, set by the caller */
  uint32_t value1; /**< offset 4: the phone's first platform value */
  uint32_t value2; /**< offset 8: the second */
  uint32_t value3; /**< offset 12: the third */
} DIAPI_PLATFORM_INFO;

/** The phone's network operator: three numbers and a text (24 bytes), filled by
 * DIAPI_GetOperatorInfo (release with DIAPI_FreeOperatorInfo). The record that
 * IDINotify::OnOperatorInfo receives is the library's. */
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

/** A number attached to a call (24 bytes). For CCAPI_CreateCall the caller owns it and
 * its string; in records the library builds, number is a BSTR that the record's Free
 * function (or the library, after a notification) releases. */
typedef struct CCAPI_NUMBER_INFO {
  uint32_t size;           /**< offset 0: 24 */
  uint8_t numberKind;      /**< offset 4: what the number is to the call: 5 the caller's
                                number of an incoming call, 1 the number dialled, 4 another
                                (records the library builds); sent as given to DXIF phones
                                by CCAPI_CreateCall */
  uint8_t padding1[3];     /**< offset 5: zero */
  wchar_t* number;         /**< offset 8: zero-terminated phone number (UTF-16) */
  uint8_t numberAttribute; /**< offset 16: travels with the number unchanged */
  uint8_t numberType;      /**< offset 17: CreateCall: 1 to 4 (each platform encodes it its
                                own way); in records the library builds: the phone's value */
  uint8_t padding2[6];     /**< offset 18: zero */
} CCAPI_NUMBER_INFO;

/** The state of one call (24 bytes). For CCAPI_GetCallStatus set size 24, callId, and
 * everything else to zero; give back with CCAPI_FreeCallInfoStruct, which zeroes it. The
 * record passed to ICallControlNotify::OnCallNotify is the library's and valid only
 * during that call. */
typedef struct CCAPI_CALL_INFO {
  uint32_t size;           /**< offset 0: 24 */
  uint8_t callType;        /**< offset 4: the call type given to CCAPI_CreateCall, as the
                                phone reports it */
  uint8_t callId;          /**< offset 5: chosen by the phone; never 0 (0xFF: a DXIF phone
                                has no call) */
  uint8_t callState;       /**< offset 6: phone-defined (the simulated phones: 1 dialling,
                                2 ringing, 3 active, 4 held) */
  uint8_t callStateDetail; /**< offset 7: phone-defined */
  uint8_t callFlags;       /**< offset 8: the phone's flag byte, 0 where none */
  uint8_t numberCount;     /**< offset 9: entries in numbers */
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

/** One log item (80 bytes). Set size to 80 before ELOGAPI_ReadNext, which overwrites the
 * whole record on success and leaves it untouched on failure; release its texts with
 * ELOGAPI_FreeLogItem, which keeps the size. */
typedef struct ELOG_ITEM {
  uint32_t size;      /**< offset 0: 80 */
  uint32_t entryId;   /**< offset 4: the entry's identifier, the same number a change
                           notice carries */
  uint32_t category;  /**< offset 8: the event's category (Z7 phones: always 1) */
  uint32_t kind;      /**< offset 12: the event's kind (Z7 phones: 2 dialled, 3 received,
                           1 missed) */
  uint32_t value;     /**< offset 16: PHONEAPI_VALUE_NOT_AVAILABLE where the phone gave none */
  uint32_t padding1;  /**< offset 20: zero */
  uint64_t data1;     /**< offset 24: PHONEAPI_VALUE64_NOT_AVAILABLE where the phone gave none */
  uint64_t data2;     /**< offset 32: as data1 */
  wchar_t* text1;     /**< offset 40: BSTR or NULL */
  wchar_t* text2;     /**< offset 48: BSTR or NULL */
  uint32_t extra;     /**< offset 56: a further value (Z7 phones: 0) */
  uint16_t year;      /**< offset 60: time stamp, as the phone gives it */
  uint8_t month;      /**< offset 62 */
  uint8_t day;        /**< offset 63 */
  uint8_t hour;       /**< offset 64 */
  uint8_t minute;     /**< offset 65 */
  uint8_t second;     /**< offset 66 */
  uint8_t padding2;   /**< offset 67: zero */
  uint32_t reserved1; /**< offset 68: 0xFFFF from DXIF phones, 0xFFFFFFFF from Z7 phones */
  uint32_t reserved2; /**< offset 72: as reserved1 */
  uint32_t padding3;  /**< offset 76: zero */
} ELOG_ITEM;

/** A change of one log entry (12 bytes), passed to IELogNotify::OnLogNotify and valid
 * only during that call; copy it to keep it. */
typedef struct ELOG_CHANGE_INFO {
  uint32_t size;    /**< offset 0: 12 */
  uint32_t change;  /**< offset 4: what happened to the entry: the phone's change code
                         (DXIF; PHONEAPI_VALUE_NOT_AVAILABLE where it gave 0), or 1 or 2
                         (Z7) */
  uint32_t entryId; /**< offset 8: as ELOG_ITEM::entryId (DXIF: PHONEAPI_VALUE_NOT_AVAILABLE
                         where it gave 0; Z7: the entry's position where it gave none) */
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
 * a call still running when a 30 s wait ran out).
 * @{
 */

#ifdef __cplusplus

/** Device information notifications of a DIAPI handle (slots 0 to 3). The phones served
 * today send none, so these methods are not called. */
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
};

/** Call events of a CCAPI handle (slots 0 and 1): what the phone announces about its
 * calls (an incoming call, a call's new state, a cause, flags, a call event) and the
 * service library's notice. A call operation of the client brings no notification of
 * its own. */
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
};

/** Changes of the phone's event log, heard through an ELOGAPI handle (slots 0 and 1). */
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
};

#else /* C */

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

/** Counts a client into the device-information family. Ordinal 10.
 *
 * \param version the interface version the client was written for: DIAPI_INTERFACE_VERSION
 * \param reserved must be NULL
 * \retval RC_OK counted in
 * \retval RC_INVALID_PARAMETER version is 0 (checked first)
 * \retval RC_INVALID_POINTER reserved is not NULL
 * \retval RC_VERSION_NOT_SUPPORTED version is not 10; nothing counted
 * \par Threads
 * Any thread; binds no service library and waits for nothing. */
PHONEAPI_API uint32_t DIAPI_Initialize(uint32_t version, void* reserved);
/** \brief Counts a client out of the device-information family; the last one closes its
 * handles. Ordinal 11.
 *
 * When no other client of the family remains (or none was counted in), it waits while
 * calls of the family are in progress, up to 30 times 1 s, then closes every handle still
 * open in the family as DIAPI_CloseHandle does; those handles become invalid.
 * \param reserved must be NULL
 * \retval RC_OK counted out (also when closing a handle failed)
 * \retval RC_INVALID_POINTER reserved is not NULL; nothing changes
 * \par Threads
 * Any thread, also a notification method (the last Terminate then closes that handle as
 * CloseHandle from its own notification does). The last Terminate waits as said above. */
PHONEAPI_API uint32_t DIAPI_Terminate(void* reserved);
/** \brief Stores the library's interface version, 10. Ordinal 12; the same function as
 * CCAPI_GetAPIVersion (82), ELOGAPI_GetAPIVersion (112) and DCAPI_GetAPIVersion (52).
 *
 * \param version receives 10
 * \retval RC_OK stored
 * \retval RC_INVALID_POINTER version is null or unreadable
 * \par Threads
 * Any thread; needs no Initialize and no handle. */
PHONEAPI_API uint32_t DIAPI_GetAPIVersion(uint32_t* version);
/** \brief Counts a client into the call-control family. Ordinal 80.
 *
 * \copydetails DIAPI_Initialize */
PHONEAPI_API uint32_t CCAPI_Initialize(uint32_t version, void* reserved);
/** \brief Counts a client out of the call-control family; the last one closes its handles.
 * Ordinal 81.
 *
 * \copydetails DIAPI_Terminate */
PHONEAPI_API uint32_t CCAPI_Terminate(void* reserved);
/** \brief Stores the library's interface version, 10. Ordinal 82.
 *
 * \copydetails DIAPI_GetAPIVersion */
PHONEAPI_API uint32_t CCAPI_GetAPIVersion(uint32_t* version);
/** \brief Counts a client into the event-log family. Ordinal 110.
 *
 * \copydetails DIAPI_Initialize */
PHONEAPI_API uint32_t ELOGAPI_Initialize(uint32_t version, void* reserved);
/** \brief Counts a client out of the event-log family; the last one closes its handles.
 * Ordinal 111.
 *
 * \copydetails DIAPI_Terminate */
PHONEAPI_API uint32_t ELOGAPI_Terminate(void* reserved);
/** \brief Stores the library's interface version, 10. Ordinal 112.
 *
 * \copydetails DIAPI_GetAPIVersion */
PHONEAPI_API uint32_t ELOGAPI_GetAPIVersion(uint32_t* version);
/** \brief Counts a client into the device-control family, which also serves clients of the
 * interface versions 1 to 9. Ordinal 50.
 *
 * \param version the interface version the client was written for: 1 to 10
 *        (DCAPI_INTERFACE_VERSION)
 * \param reserved must be NULL
 * \retval RC_OK counted in
 * \retval RC_INVALID_POINTER reserved is not NULL (checked first in this family)
 * \retval RC_VERSION_NOT_SUPPORTED version is 0 or above 10; nothing counted
 * \par Threads
 * Any thread; binds no service library and waits for nothing. */
PHONEAPI_API uint32_t DCAPI_Initialize(uint32_t version, void* reserved);
/** \brief Counts a client out of the device-control family; the last one closes its handles.
 * Ordinal 51.
 *
 * \copydetails DIAPI_Terminate */
PHONEAPI_API uint32_t DCAPI_Terminate(void* reserved);
/** \brief Stores the library's interface version, 10. Ordinal 52.
 *
 * \copydetails DIAPI_GetAPIVersion */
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

/** Opens a device-information handle for the phone with the given serial number.
 * Ordinal 13.
 *
 * Finds the phone through the device-management library, chooses the connection whose
 * media matches (PHONEAPI_MEDIA_ANY tries 16, 2, 4 and 8 in this order), builds the
 * family's handler for the phone's platform, opens the link and, for the notifying
 * families, starts the handle's worker thread.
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
 * \retval RC_DEVICE_NOT_SUPPORTED the family does not serve the phone's platform (device
 *         information and device control: DXIF phones only)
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
 * once (unregisters from the service library, closes the link), stops the handle's
 * worker (waiting for a notification method in progress), waits for calls still inside
 * the handle on other threads to leave (a call blocked in the service library returns
 * what the library gives it when its link closes), then destroys the handle; the two
 * waits together last at most 30 s, and a call still inside after them destroys the
 * handle as it leaves. The handle is gone whatever the result; its registered interfaces
 * may be freed once it has returned (unless a method abandoned after the 30 s still
 * runs).
 * \param handle an open handle of the family
 * \retval RC_OK closed
 * \retval RC_INVALID_HANDLE not an open handle of the family
 * \retval other the service library's code for closing the link; the handle is gone all
 *         the same
 * \par Threads
 * Any thread, also a notification method of this very handle: then the close waits
 * neither for that method nor for calls inside the handle, and no further interface of
 * the handle hears that notification. It never waits for ever: a notification method still running after the 30 s is abandoned
 * (nothing more is delivered from the handle, and the method may return later safely).
 * Once it has returned, no method of the handle's interfaces is called again, except one
 * still running then. */
PHONEAPI_API uint32_t DIAPI_CloseHandle(PHONEAPI_HANDLE handle);
/** \brief Opens a call-control handle; DXIF and Z7 phones. Ordinal 83.
 *
 * \copydetails DIAPI_OpenHandle */
PHONEAPI_API uint32_t CCAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                       PHONEAPI_HANDLE* handle);
/** \brief Closes a call-control handle. Ordinal 84.
 *
 * \copydetails DIAPI_CloseHandle */
PHONEAPI_API uint32_t CCAPI_CloseHandle(PHONEAPI_HANDLE handle);
/** \brief Opens an event-log handle; DXIF and Z7 phones. Ordinal 113.
 *
 * \copydetails DIAPI_OpenHandle */
PHONEAPI_API uint32_t ELOGAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                         PHONEAPI_HANDLE* handle);
/** \brief Closes an event-log handle, releasing the items of a read not ended. Ordinal 114.
 *
 * \copydetails DIAPI_CloseHandle */
PHONEAPI_API uint32_t ELOGAPI_CloseHandle(PHONEAPI_HANDLE handle);
/** \brief Opens a device-control handle; DXIF phones. Ordinal 53.
 *
 * As DIAPI_OpenHandle, except that *handle is set to NULL once the arguments have passed
 * their checks (so it holds NULL after a failure to find the phone or open its link) and
 * that a device-control handle has no worker thread and no notifications.
 * \param serialNumber the phone's serial number, a zero-terminated UTF-16 text; copied
 * \param media in: PHONEAPI_MEDIA_ANY or one media value; out: the media chosen
 * \param reserved must be 0
 * \param handle set to NULL after the argument checks, then receives the handle on
 *        success
 * \return the codes of DIAPI_OpenHandle
 * \par Threads
 * Any thread. */
PHONEAPI_API uint32_t DCAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                       PHONEAPI_HANDLE* handle);
/** \brief Closes a device-control handle (it has no worker and no interfaces). Ordinal 54.
 *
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

/** Reads the phone's device texts and hardware address. Ordinal 15.
 *
 * Asks the phone for text item 1, the hardware address, text item 3 and text item 4, one
 * by one; each answered item's text is attached to the record as a BSTR, an item not
 * answered leaves its field as the caller set it. The result is that of the last
 * request: the record can hold texts even when the result is a failure, so release it
 * with DIAPI_FreeDeviceInfo whatever the result.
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
 * \param info the record, size 40
 * \retval RC_OK released
 * \retval RC_INVALID_POINTER info is null or unreadable
 * \retval RC_INVALID_PARAMETER size is not 40 (so a second Free releases nothing)
 * \par Threads
 * Any thread; takes no handle and needs no Initialize. */
PHONEAPI_API uint32_t DIAPI_FreeDeviceInfo(DIAPI_DEVICE_INFO* info);
/** \brief Reads the phone's three platform values. Ordinal 17.
 *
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
 * \param info the record, size 16; all 16 bytes become 0
 * \retval RC_OK cleared
 * \retval RC_INVALID_POINTER info is null or unreadable
 * \retval RC_INVALID_PARAMETER size is not 16
 * \par Threads
 * Any thread; takes no handle. */
PHONEAPI_API uint32_t DIAPI_FreePlatformInfo(DIAPI_PLATFORM_INFO* info);
/** \brief Reads the phone's two battery values. Ordinal 19.
 *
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
 * \param handle an open device-information handle
 * \param flag NOTIFY_REGISTER or NOTIFY_UNREGISTER
 * \param kind DI_NTF_BATTERY, DI_NTF_NETWORK_LEVEL or DI_NTF_OPERATOR
 * \param notify the client's interface, borrowed: keep it valid until it is unregistered
 *        or the handle is closed
 * \retval RC_OK registered (once, however often) or unregistered (also when it was not)
 * \retval RC_INVALID_HANDLE not an open device-information handle
 * \retval RC_INVALID_POINTER notify is null or unreadable
 * \retval RC_INVALID_PARAMETER kind is not 1, 2 or 4, or flag is neither 0x10 nor 0x20
 * \retval RC_NO_MEMORY the interface could not be added (registering only)
 * \par Threads
 * Any thread, also a notification method. Registering never waits; unregistering returns
 * once no call to that interface is in progress (at most 30 s; from inside that
 * interface's own notification it does not wait and takes effect when the method
 * returns). */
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

/** Places (dials) a call. Ordinal 85.
 *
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
 * \param handle an open call-control handle
 * \param flags NOTIFY_REGISTER or NOTIFY_UNREGISTER
 * \param notify the client's interface, borrowed: keep it valid until it is unregistered
 *        or the handle is closed
 * \retval RC_OK registered (once, however often) or unregistered (also when it was not)
 * \retval RC_INVALID_HANDLE not an open call-control handle
 * \retval RC_INVALID_POINTER notify is null or unreadable
 * \retval RC_INVALID_PARAMETER flags is neither 0x10 nor 0x20
 * \retval RC_NO_MEMORY the interface could not be added (registering only)
 * \par Threads
 * Any thread, also a notification method (itself included). Registering never waits;
 * unregistering returns once no call to that interface is in progress, so the client may
 * free it at once; it waits at most 30 s and then returns all the same, and the
 * interface is never called again; from inside that interface's own notification it
 * does not wait and takes effect when the method returns. */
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

/** Begins a read of the phone's event log. Ordinal 115.
 *
 * DXIF phones: fetches the phone's first batch of entries. Z7 phones: fetches the whole
 * log (three folders, one item per time stamp) and sorts it newest first. The items stay
 * stored in the handle until ELOGAPI_ReadEnd or CloseHandle; ReadBegin does not discard
 * what an earlier read left, so end each read before beginning the next.
 * \param handle an open event-log handle
 * \param reserved must be 0
 * \param readHandle receives the handle itself, which ReadNext and ReadEnd take
 * \retval RC_OK the read has begun
 * \retval RC_INVALID_HANDLE not an open event-log handle
 * \retval RC_INVALID_PARAMETER reserved is not 0
 * \retval RC_INVALID_POINTER readHandle is null or unreadable
 * \retval RC_LOG_NOT_AVAILABLE a Z7 phone's three folders are all empty
 * \retval RC_NO_MEMORY a DXIF item could not be stored, or a Z7 phone's items could not be
 *         put in their order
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
 * \param handle an open event-log handle with a read begun
 * \param reserved must be 0
 * \param item the caller's record, size 80
 * \retval RC_OK the item was delivered
 * \retval RC_INVALID_HANDLE not an open event-log handle
 * \retval RC_INVALID_PARAMETER reserved is not 0, or item's size is not 80
 * \retval RC_INVALID_POINTER item is null or unreadable
 * \retval RC_NO_MORE_ITEMS a Z7 phone's read has no further item (and on every further
 *         call until the next ReadBegin)
 * \retval RC_UNEXPECTED_EXCEPTION a DXIF phone answered with no further entry
 * \retval other the DXIF library's code when the phone has no further entry (the phone's
 *         own code), or another failure
 * \par Threads
 * The caller's thread; a DXIF phone's next batch is fetched when one is used up. */
PHONEAPI_API uint32_t ELOGAPI_ReadNext(PHONEAPI_HANDLE handle, int32_t reserved, ELOG_ITEM* item);
/** \brief Ends the read: releases every item the handle still stores. Ordinal 117.
 *
 * Texts the caller received from ReadNext stay valid until ELOGAPI_FreeLogItem.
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
 * \param handle an open event-log handle
 * \param flags NOTIFY_REGISTER or NOTIFY_UNREGISTER
 * \param notify the client's interface, borrowed: keep it valid until it is unregistered
 *        or the handle is closed
 * \retval RC_OK registered (once, however often) or unregistered (also when it was not)
 * \retval RC_INVALID_HANDLE not an open event-log handle
 * \retval RC_INVALID_POINTER notify is null or unreadable (checked before flags)
 * \retval RC_INVALID_PARAMETER flags is neither 0x10 nor 0x20
 * \retval RC_NO_MEMORY the interface could not be added (registering only)
 * \par Threads
 * As CCAPI_RegisterNotifyIF: registering never waits; unregistering returns once no call
 * to that interface is in progress (at most 30 s; from inside that interface's own
 * notification it does not wait). */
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

/** Makes a file the phone's wallpaper. Ordinal 55.
 *
 * \param handle an open device-control handle
 * \param reserved must be 0
 * \param path the file, a non-empty zero-terminated UTF-16 text; the caller's, copied
 * \retval RC_OK the phone took it
 * \retval RC_INVALID_HANDLE not an open device-control handle
 * \retval RC_INVALID_PARAMETER reserved is not 0, or path is empty
 * \retval RC_INVALID_POINTER path is null or unreadable
 * \retval RC_NO_MEMORY the path could not be copied; nothing was sent
 * \retval other the DXIF library's code (for example RC_REJECTED_BY_DEVICE)
 * \par Threads
 * The caller's thread; waits for the phone's answer. */
PHONEAPI_API uint32_t DCAPI_SetWallpaper(PHONEAPI_HANDLE handle, int32_t reserved, const wchar_t* path);
/** \brief Makes a file one of the phone's ringing tones. Ordinal 56.
 *
 * \param handle an open device-control handle
 * \param reserved must be 0
 * \param toneKind which tone, 1 to 4 (the phone's meaning)
 * \param path the file, a non-empty zero-terminated UTF-16 text; the caller's, copied
 * \retval RC_OK the phone took it
 * \retval RC_INVALID_HANDLE not an open device-control handle
 * \retval RC_INVALID_PARAMETER reserved is not 0, toneKind is not 1 to 4 (checked before
 *         path), or path is empty
 * \retval RC_INVALID_POINTER path is null or unreadable
 * \retval RC_NO_MEMORY the path could not be copied; nothing was sent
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

/** Writes the library's full path under the four values (each one, also after one that
 * failed; nothing is undone). Ordinal 24.
 * \return S_OK (0); otherwise HRESULT_FROM_WIN32 of the first registry call that failed
 *         (0x80070005, E_ACCESSDENIED, without the rights to write under
 *         HKEY_LOCAL_MACHINE), E_OUTOFMEMORY when the path could not be read for want of
 *         memory, E_UNEXPECTED when the library does not know its own module
 * \par Threads
 * Any thread. */
long DllRegisterServer(void);
/** \brief Deletes the four values. Ordinal 25.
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
