/* PhoneAPI64: the client interface of PhoneAPI64.dll, through which PC applications work
 * with a mobile phone attached to the PC. Four families of plain functions:
 *   DIAPI_    device information (device texts, hardware address, platform, battery,
 *             network level, operator)
 *   CCAPI_    call control (create, answer, release, control calls; call status;
 *             call notifications)
 *   ELOGAPI_  event log (read the phone's log item by item; change notifications)
 *   DCAPI_    device control (wallpaper, ringing tones)
 * Usable from C and from C++.
 *
 * Typical usage (C++):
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
 *
 * Rules shared by every function:
 * - Every function returns a 32-bit result code: RC_OK (0) or one of the RC_ codes below;
 *   codes of the phone's service libraries are passed on unchanged.
 * - Arguments are checked in a fixed order; the first failing check decides the result
 *   and nothing else happens. A handle is always checked first.
 * - Records that the library fills are allocated by the caller and start with a 32-bit
 *   size field that the caller sets to the record's size. Texts the library puts into a
 *   record are system strings (BSTR); nested arrays are blocks of the process heap. Give
 *   them back through the family's Free function, never with SysFreeString yourself.
 * - Notification interfaces are borrowed: the library never reference-counts or deletes
 *   them. Keep one valid until it is unregistered or its handle is closed. Notification
 *   methods are called on a worker thread of the handle (COM multithreaded apartment),
 *   never on the thread that called the library.
 */
#ifndef PHONEAPI_H
#define PHONEAPI_H

#include <stddef.h>
#include <stdint.h>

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

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------- */
/* Result codes                                                                        */

#define RC_OK                     0x00000000u /* success */
#define RC_SERVICE_NOT_LOADED     0x80100004u /* a service library is not loaded */
#define RC_VERSION_NOT_SUPPORTED  0x80100005u /* Initialize: interface version refused */
#define RC_UNEXPECTED_EXCEPTION   0x80100010u /* an unexpected failure inside the library */
#define RC_INVALID_POINTER        0x80100012u /* a pointer argument is null or unreadable,
                                                 or a reserved pointer is not null */
#define RC_INVALID_PARAMETER      0x80100013u /* an argument value is wrong (reserved not 0,
                                                 empty text, wrong size field, value outside
                                                 its set) */
#define RC_INVALID_HANDLE         0x80100014u /* not an open handle of this family */
#define RC_NO_MEMORY              0x80100015u /* a record could not be allocated */
#define RC_CALL_REQUEST_FAILED    0x80100022u /* the phone refused a call request */
#define RC_DEVICE_NOT_SUPPORTED   0x80100023u /* the phone's platform is not served by the
                                                 family */
#define RC_LOG_NOT_AVAILABLE      0x80100025u /* the phone's event log cannot be read */
#define RC_REJECTED_BY_DEVICE     0x80100026u /* the phone rejected the request; outputs
                                                 that carry its cause are still written */
#define RC_LIBRARY_NOT_FOUND      0x80100100u /* a service library file could not be loaded */
#define RC_ENTRY_POINT_MISSING    0x80100101u /* a service library lacks an entry point */
#define RC_NO_SUCH_CONNECTION     0x80200001u /* the phone offers no connection of the
                                                 requested media */
#define RC_NO_MORE_ITEMS          0x80300000u /* event log: the normal end of a read */

/* ---------------------------------------------------------------------------------- */
/* Shared values                                                                       */

/* The interface version this header describes; Initialize of every family accepts it
 * (DCAPI_Initialize also accepts 1 to 9). */
#define PHONEAPI_INTERFACE_VERSION 10u
#define DIAPI_INTERFACE_VERSION    PHONEAPI_INTERFACE_VERSION
#define CCAPI_INTERFACE_VERSION    PHONEAPI_INTERFACE_VERSION
#define ELOGAPI_INTERFACE_VERSION  PHONEAPI_INTERFACE_VERSION
#define DCAPI_INTERFACE_VERSION    PHONEAPI_INTERFACE_VERSION

/* Connection media values for OpenHandle: the caller passes one of them, the library
 * writes back the media of the connection it chose. */
#define PHONEAPI_MEDIA_ANY 1u
#define PHONEAPI_MEDIA_2   2u
#define PHONEAPI_MEDIA_4   4u
#define PHONEAPI_MEDIA_8   8u
#define PHONEAPI_MEDIA_16  16u

/* Registration flags of the RegisterNotifyIF functions. */
#define NOTIFY_REGISTER   0x10u
#define NOTIFY_UNREGISTER 0x20u

/* A handle names one phone for one family. It is valid from a successful OpenHandle
 * until CloseHandle or the family's last Terminate; handles of one family are refused
 * (RC_INVALID_HANDLE) by the functions of another. */
typedef void* PHONEAPI_HANDLE;

/* Marks values the phone did not supply. */
#define PHONEAPI_VALUE_NOT_AVAILABLE   0xFFFFFFFFu
#define PHONEAPI_VALUE64_NOT_AVAILABLE 0xFFFFFFFFFFFFFFFFull

/* ---------------------------------------------------------------------------------- */
/* Device information records                                                          */

/* Device texts. Set size to sizeof(DIAPI_DEVICE_INFO) and the texts to NULL before
 * DIAPI_GetDeviceInfo; release with DIAPI_FreeDeviceInfo. The meaning of the three
 * text items is the phone's. */
typedef struct _DIAPI_DEVICE_INFO {
  uint32_t size;            /* 40 */
  uint32_t padding;         /* alignment, not written */
  wchar_t* hardwareAddress; /* "00:1A:2B:3C:4D:5E" */
  wchar_t* text1;           /* text item 1 */
  wchar_t* text4;           /* text item 4 */
  wchar_t* text3;           /* text item 3 */
} DIAPI_DEVICE_INFO;

/* Three platform values of the phone; holds no allocation. */
typedef struct _DIAPI_PLATFORM_INFO {
  uint32_t size; /* 16 */
  uint32_t value1;
  uint32_t value2;
  uint32_t value3;
} DIAPI_PLATFORM_INFO;

/* The phone's network operator: three numbers and a text (release with
 * DIAPI_FreeOperatorInfo). */
typedef struct _DIAPI_OPERATOR_INFO {
  uint32_t size; /* 24 */
  uint32_t number1;
  uint32_t number2;
  uint32_t number3;
  wchar_t* text;
} DIAPI_OPERATOR_INFO;

/* Notification kinds of DIAPI_RegisterNotifyIF. */
#define DI_NTF_BATTERY       1u
#define DI_NTF_NETWORK_LEVEL 2u
#define DI_NTF_OPERATOR      4u

/* ---------------------------------------------------------------------------------- */
/* Call control records                                                                */

/* A number attached to a call. For CCAPI_CreateCall the caller owns it and its string;
 * in records the library builds, number is a BSTR. */
typedef struct CCAPI_NUMBER_INFO {
  uint32_t size;           /* 24 */
  uint8_t numberKind;      /* what the number is to the call (1, 4 or 5 from the library) */
  uint8_t padding1[3];
  wchar_t* number;         /* zero-terminated phone number */
  uint8_t numberAttribute; /* travels with the number unchanged */
  uint8_t numberType;      /* CreateCall: 1 to 4 */
  uint8_t padding2[6];
} CCAPI_NUMBER_INFO;

/* The state of one call. For CCAPI_GetCallStatus set size 24, callId, and everything
 * else to zero; give back with CCAPI_FreeCallInfoStruct. The record passed to
 * OnCallNotify is the library's and valid only during that call. */
typedef struct CCAPI_CALL_INFO {
  uint32_t size;           /* 24 */
  uint8_t callType;
  uint8_t callId;          /* chosen by the phone; never 0 */
  uint8_t callState;       /* phone-defined */
  uint8_t callStateDetail; /* phone-defined */
  uint8_t callFlags;
  uint8_t numberCount;     /* entries in numbers */
  uint8_t padding[6];
  CCAPI_NUMBER_INFO* numbers; /* NULL when numberCount is 0 */
} CCAPI_CALL_INFO;

/* Notification kinds passed to ICallControlNotify. */
#define CC_NTF_CALL_CAUSE  1u /* value: the phone's cause; info: callId */
#define CC_NTF_LINK        2u /* delivered through OnLinkNotify */
#define CC_NTF_CALL_EVENT  3u /* value 0, info NULL */
#define CC_NTF_CALL_FLAGS  4u /* value: the phone's cause; info: callId, callFlags */
#define CC_NTF_CALL_STATUS 5u /* value: the cause; info: the full record with numbers */

/* ---------------------------------------------------------------------------------- */
/* Event log records                                                                   */

/* One log item. Set size to 80 before ELOGAPI_ReadNext, which overwrites the whole
 * record; release its texts with ELOGAPI_FreeLogItem. */
typedef struct ELOG_ITEM {
  uint32_t size;      /* 80 */
  uint32_t entryId;   /* the same number a change notice carries */
  uint32_t category;
  uint32_t kind;
  uint32_t value;     /* PHONEAPI_VALUE_NOT_AVAILABLE where the phone gave none */
  uint32_t padding1;
  uint64_t data1;     /* PHONEAPI_VALUE64_NOT_AVAILABLE where the phone gave none */
  uint64_t data2;
  wchar_t* text1;     /* BSTR or NULL */
  wchar_t* text2;     /* BSTR or NULL */
  uint32_t extra;
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t padding2;
  uint32_t reserved1;
  uint32_t reserved2;
  uint32_t padding3;
} ELOG_ITEM;

/* A change of one log entry, passed to IELogNotify::OnLogNotify and valid only during
 * that call; copy it to keep it. */
typedef struct ELOG_CHANGE_INFO {
  uint32_t size;    /* 12 */
  uint32_t change;  /* what happened to the entry */
  uint32_t entryId; /* as ELOG_ITEM.entryId */
} ELOG_CHANGE_INFO;

/* Kinds of the event log's notifications. */
#define ELOG_NTF_CHANGE 1u /* OnLogNotify */
#define ELOG_NTF_LINK   2u /* OnLinkNotify */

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

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---------------------------------------------------------------------------------- */
/* Client notification interfaces                                                      */
/* Implemented by the client. In C++ a class with only pure virtual methods and no
 * virtual destructor, so that its slots are the same for every compiler; in C a struct
 * whose first member points to a table of functions taking the object first. The
 * library ignores every result. */

#ifdef __cplusplus

/* Device information notifications (not produced by phones served today). */
class IDINotify {
 public:
  virtual uint32_t OnBatteryInfo(uint32_t reserved, uint32_t battery1, uint32_t battery2) = 0;
  virtual uint32_t OnNetworkLevel(uint32_t reserved, uint32_t level) = 0;
  virtual uint32_t OnOperatorInfo(uint32_t reserved, DIAPI_OPERATOR_INFO* info) = 0;
  virtual uint32_t OnLinkNotify() = 0;
};

/* Call events: kind and value as the CC_NTF_ constants say; info may be NULL. */
class ICallControlNotify {
 public:
  virtual uint32_t OnCallNotify(uint32_t reserved, uint32_t kind, uint32_t value, CCAPI_CALL_INFO* info) = 0;
  virtual uint32_t OnLinkNotify() = 0;
};

/* Changes of the phone's event log. */
class IELogNotify {
 public:
  virtual uint32_t OnLogNotify(uint32_t reserved, ELOG_CHANGE_INFO* change) = 0;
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

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------- */
/* Lifecycle (every family)                                                            */
/* Initialize counts a client into the family (version 10; DCAPI also 1 to 9; reserved
 * NULL). Terminate counts it out; the last Terminate waits up to about 30 s for calls
 * still running in the family and then closes every handle still open in it. No
 * function requires Initialize; it only decides when the family's handles are closed.
 * GetAPIVersion stores the library's interface version (10). */

PHONEAPI_API uint32_t DIAPI_Initialize(uint32_t version, void* reserved);
PHONEAPI_API uint32_t DIAPI_Terminate(void* reserved);
PHONEAPI_API uint32_t DIAPI_GetAPIVersion(uint32_t* version);
PHONEAPI_API uint32_t CCAPI_Initialize(uint32_t version, void* reserved);
PHONEAPI_API uint32_t CCAPI_Terminate(void* reserved);
PHONEAPI_API uint32_t CCAPI_GetAPIVersion(uint32_t* version);
PHONEAPI_API uint32_t ELOGAPI_Initialize(uint32_t version, void* reserved);
PHONEAPI_API uint32_t ELOGAPI_Terminate(void* reserved);
PHONEAPI_API uint32_t ELOGAPI_GetAPIVersion(uint32_t* version);
PHONEAPI_API uint32_t DCAPI_Initialize(uint32_t version, void* reserved);
PHONEAPI_API uint32_t DCAPI_Terminate(void* reserved);
PHONEAPI_API uint32_t DCAPI_GetAPIVersion(uint32_t* version);

/* ---------------------------------------------------------------------------------- */
/* Handles (every family)                                                              */
/* OpenHandle finds the phone by its serial number and opens a link to it. media is in
 * and out: PHONEAPI_MEDIA_ANY or one media value; the chosen media is written back.
 * reserved must be 0. On success *handle receives the handle (DCAPI_OpenHandle writes
 * NULL first). CloseHandle closes the link and ends the handle, also when it returns
 * an error. */

PHONEAPI_API uint32_t DIAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                       PHONEAPI_HANDLE* handle);
PHONEAPI_API uint32_t DIAPI_CloseHandle(PHONEAPI_HANDLE handle);
PHONEAPI_API uint32_t CCAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                       PHONEAPI_HANDLE* handle);
PHONEAPI_API uint32_t CCAPI_CloseHandle(PHONEAPI_HANDLE handle);
PHONEAPI_API uint32_t ELOGAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                         PHONEAPI_HANDLE* handle);
PHONEAPI_API uint32_t ELOGAPI_CloseHandle(PHONEAPI_HANDLE handle);
PHONEAPI_API uint32_t DCAPI_OpenHandle(const wchar_t* serialNumber, uint32_t* media, int32_t reserved,
                                       PHONEAPI_HANDLE* handle);
PHONEAPI_API uint32_t DCAPI_CloseHandle(PHONEAPI_HANDLE handle);

/* ---------------------------------------------------------------------------------- */
/* Device information                                                                  */
/* reserved must be 0. A read writes a text only when the phone answered that item.
 * The battery values and the network level read PHONEAPI_VALUE_NOT_AVAILABLE when the
 * phone answered something else. Free functions clear the size field, so a second
 * Free of one record fails with RC_INVALID_PARAMETER and releases nothing. */

PHONEAPI_API uint32_t DIAPI_GetDeviceInfo(PHONEAPI_HANDLE handle, int32_t reserved, DIAPI_DEVICE_INFO* info);
PHONEAPI_API uint32_t DIAPI_FreeDeviceInfo(DIAPI_DEVICE_INFO* info);
PHONEAPI_API uint32_t DIAPI_GetPlatformInfo(PHONEAPI_HANDLE handle, int32_t reserved, DIAPI_PLATFORM_INFO* info);
PHONEAPI_API uint32_t DIAPI_FreePlatformInfo(DIAPI_PLATFORM_INFO* info);
PHONEAPI_API uint32_t DIAPI_GetBatteryInfo(PHONEAPI_HANDLE handle, int32_t reserved, uint32_t* battery1,
                                           uint32_t* battery2);
PHONEAPI_API uint32_t DIAPI_GetNetworkLevel(PHONEAPI_HANDLE handle, int32_t reserved, uint32_t* level);
PHONEAPI_API uint32_t DIAPI_GetOperatorInfo(PHONEAPI_HANDLE handle, int32_t reserved, DIAPI_OPERATOR_INFO* info);
PHONEAPI_API uint32_t DIAPI_FreeOperatorInfo(DIAPI_OPERATOR_INFO* info);
/* flag NOTIFY_REGISTER or NOTIFY_UNREGISTER; kind DI_NTF_BATTERY, DI_NTF_NETWORK_LEVEL
 * or DI_NTF_OPERATOR (tested, not kept: a registered interface hears every kind). */
PHONEAPI_API uint32_t DIAPI_RegisterNotifyIF(PHONEAPI_HANDLE handle, uint32_t flag, uint32_t kind,
                                             IDINotify* notify);

/* ---------------------------------------------------------------------------------- */
/* Call control                                                                        */
/* reserved must be 0; call identifiers are never 0. status receives the phone's cause
 * (also with RC_REJECTED_BY_DEVICE, where CreateCall sets *callId to 0xFF). */

PHONEAPI_API uint32_t CCAPI_CreateCall(PHONEAPI_HANDLE handle, int32_t reserved, uint8_t callType,
                                       CCAPI_NUMBER_INFO* number, uint8_t* callId, uint32_t* status);
PHONEAPI_API uint32_t CCAPI_AnswerCall(PHONEAPI_HANDLE handle, int32_t reserved, uint8_t callId, uint32_t* status);
PHONEAPI_API uint32_t CCAPI_ReleaseCall(PHONEAPI_HANDLE handle, int32_t reserved, uint8_t callId, uint32_t* status);
/* operation: 1 to 6, the phone's control operations. */
PHONEAPI_API uint32_t CCAPI_ControlCall(PHONEAPI_HANDLE handle, int32_t reserved, uint8_t callId, uint8_t operation,
                                        uint32_t* status);
PHONEAPI_API uint32_t CCAPI_GetCallStatus(PHONEAPI_HANDLE handle, int32_t reserved, CCAPI_CALL_INFO* info,
                                          uint32_t* status);
/* Releases the numbers GetCallStatus attached and zeroes the record (not the record
 * itself). */
PHONEAPI_API uint32_t CCAPI_FreeCallInfoStruct(CCAPI_CALL_INFO* info);
PHONEAPI_API uint32_t CCAPI_RegisterNotifyIF(PHONEAPI_HANDLE handle, uint32_t flags, ICallControlNotify* notify);

/* ---------------------------------------------------------------------------------- */
/* Event log                                                                           */
/* A read: ReadBegin (stores the handle itself in *readHandle), ReadNext until it
 * returns non-zero (RC_NO_MORE_ITEMS or another code ends the read), ReadEnd. Free each
 * item's texts with ELOGAPI_FreeLogItem. One read at a time per handle. */

PHONEAPI_API uint32_t ELOGAPI_ReadBegin(PHONEAPI_HANDLE handle, int32_t reserved, PHONEAPI_HANDLE* readHandle);
PHONEAPI_API uint32_t ELOGAPI_ReadNext(PHONEAPI_HANDLE handle, int32_t reserved, ELOG_ITEM* item);
PHONEAPI_API uint32_t ELOGAPI_ReadEnd(PHONEAPI_HANDLE handle);
PHONEAPI_API uint32_t ELOGAPI_FreeLogItem(ELOG_ITEM* item);
PHONEAPI_API uint32_t ELOGAPI_RegisterNotifyIF(PHONEAPI_HANDLE handle, int32_t flags, IELogNotify* notify);

/* ---------------------------------------------------------------------------------- */
/* Device control                                                                      */
/* reserved must be 0; path is a non-empty zero-terminated text passed to the phone
 * unchanged; toneKind 1 to 4. */

PHONEAPI_API uint32_t DCAPI_SetWallpaper(PHONEAPI_HANDLE handle, int32_t reserved, const wchar_t* path);
PHONEAPI_API uint32_t DCAPI_SetRingingtone(PHONEAPI_HANDLE handle, int32_t reserved, uint32_t toneKind,
                                           const wchar_t* path);

/* ---------------------------------------------------------------------------------- */
/* Self-registration (regsvr32): records the library's path in the registry under
 * HKEY_LOCAL_MACHINE\SOFTWARE\Tandemy\API\ ("DIAPI64", "DCAPI64", "ELOGAPI64",
 * "CCAPI64"), or removes those values. Always return 0. Declared with the platform's
 * HRESULT type (long) so that they agree with the system headers' declarations. */

long DllRegisterServer(void);
long DllUnregisterServer(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PHONEAPI_H */
