#include "result_codes.h"

#include <windows.h>

#include "phoneapi.h"
#include "simphone.h"

namespace phonectl {
namespace {

// One row per RC_ constant of phoneapi.h; the meaning is written for the user of the tool.
constexpr ResultCodeName kNames[] = {
    {RC_OK, "RC_OK", "success"},
    {RC_SERVICE_NOT_LOADED, "RC_SERVICE_NOT_LOADED", "a service library is not loaded"},
    {RC_VERSION_NOT_SUPPORTED, "RC_VERSION_NOT_SUPPORTED", "the library does not offer this interface version"},
    {RC_UNEXPECTED_EXCEPTION, "RC_UNEXPECTED_EXCEPTION", "unexpected failure inside the library (for example a malformed reply)"},
    {RC_INVALID_POINTER, "RC_INVALID_POINTER", "a pointer argument is null or unreadable"},
    {RC_INVALID_PARAMETER, "RC_INVALID_PARAMETER", "an argument value is wrong (empty text, value out of range, wrong record size)"},
    {RC_INVALID_HANDLE, "RC_INVALID_HANDLE", "the handle is not an open handle of this family"},
    {RC_NO_MEMORY, "RC_NO_MEMORY", "the library could not allocate a record"},
    {RC_CALL_REQUEST_FAILED, "RC_CALL_REQUEST_FAILED", "the phone refused the call request"},
    {RC_DEVICE_NOT_SUPPORTED, "RC_DEVICE_NOT_SUPPORTED", "this service is not offered for the phone's platform"},
    {RC_LOG_NOT_AVAILABLE, "RC_LOG_NOT_AVAILABLE", "the phone's event log is not available"},
    {RC_REJECTED_BY_DEVICE, "RC_REJECTED_BY_DEVICE", "the phone rejected the request"},
    {RC_NOTIFICATION_STILL_RUNNING, "RC_NOTIFICATION_STILL_RUNNING", "done, but a notification method was still running on another thread"},
    {RC_LIBRARY_NOT_FOUND, "RC_LIBRARY_NOT_FOUND", "a service library could not be loaded (is it installed and registered?)"},
    {RC_ENTRY_POINT_MISSING, "RC_ENTRY_POINT_MISSING", "a service library lacks a function the library needs"},
    {RC_NO_SUCH_CONNECTION, "RC_NO_SUCH_CONNECTION", "the phone offers no connection of the requested media"},
    {RC_NO_MORE_ITEMS, "RC_NO_MORE_ITEMS", "no further item: the normal end of a read"},
};

// The simulated service libraries' own codes, which reach a client unchanged when it
// runs against the simulated phones.
constexpr ResultCodeName kSimulatorNames[] = {
    {SIM_E_CLOSED_LINK, "SIM_E_CLOSED_LINK", "simulator: manager, link or connection not open"},
    {SIM_E_BAD_ARGUMENT, "SIM_E_BAD_ARGUMENT", "simulator: null or unreadable pointer, or a bad value"},
    {SIM_E_BAD_RECORD, "SIM_E_BAD_RECORD", "simulator: record size or layout not as the message needs"},
    {SIM_E_UNKNOWN_PHONE, "SIM_E_UNKNOWN_PHONE", "simulator: no phone with that serial number"},
    {SIM_E_NO_CONNECTION, "SIM_E_NO_CONNECTION", "simulator: the phone offers no connection of that media"},
    {SIM_E_NOT_SUPPORTED, "SIM_E_NOT_SUPPORTED", "simulator: entry point not offered"},
    {SIM_E_BAD_VERSION, "SIM_E_BAD_VERSION", "simulator: Initialize with an unexpected version"},
    {SIM_E_NOT_INITIALIZED, "SIM_E_NOT_INITIALIZED", "simulator: call before Initialize or after the last Terminate"},
    {SIM_E_UNKNOWN_MESSAGE, "SIM_E_UNKNOWN_MESSAGE", "simulator: message this phone does not answer"},
    {SIM_E_NO_WORLD, "SIM_E_NO_WORLD", "simulator: a service library could not load simphone.dll"},
    {SIM_E_INIT_FAILS, "SIM_E_INIT_FAILS", "simulator: a test build whose Initialize fails"},
    {SIM_E_NO_CALL, "SIM_E_NO_CALL", "simulator: no call with that identifier"},
    {SIM_E_CALL_STATE, "SIM_E_CALL_STATE", "simulator: the call is not in a state that allows this"},
    {SIM_E_WORLD_FILE, "SIM_E_WORLD_FILE", "simulator: the world file could not be loaded"},
    {SIM_E_SYNTAX, "SIM_E_SYNTAX", "simulator: a world-format line or field not understood"},
    {SIM_E_TIMEOUT, "SIM_E_TIMEOUT", "simulator: a bounded wait expired"},
    {SIM_E_NO_SERVICE, "SIM_E_NO_SERVICE", "simulator: the phone service is not running or does not answer"},
    {SIM_E_SERVICE_RUNNING, "SIM_E_SERVICE_RUNNING", "simulator: a phone service runs already"},
    {SIM_E_UNPLUGGED, "SIM_E_UNPLUGGED", "simulator: the phone's link is unplugged"},
};

// What the registration functions report besides success: HRESULTs of the platform.
constexpr ResultCodeName kRegistrationNames[] = {
    {static_cast<uint32_t>(E_ACCESSDENIED), "E_ACCESSDENIED",
     "the registry may not be written: administrator rights are needed for HKEY_LOCAL_MACHINE"},
    {static_cast<uint32_t>(E_OUTOFMEMORY), "E_OUTOFMEMORY", "the library ran out of memory"},
};

}  // namespace

ResultCodeName DescribeResultCode(uint32_t code) {
  for (const ResultCodeName& entry : kNames) {
    if (entry.code == code) return entry;
  }
  for (const ResultCodeName& entry : kRegistrationNames) {
    if (entry.code == code) return entry;
  }
  for (const ResultCodeName& entry : kSimulatorNames) {
    if (entry.code == code) return entry;
  }
  return {code, "(service library code)", "a code of a service library, passed on unchanged"};
}

}  // namespace phonectl
