// Initialize and Terminate of the four families as a storm's client makes them.
#include "storms.h"

namespace storm {

void InitializeFamily(StormRun& run, Family family) {
  // The starting value is not RC_OK, so a family that matches no case is recorded as a violation
  // instead of passing unnoticed.
  uint32_t result = RC_UNEXPECTED_EXCEPTION;
  switch (family) {
    case Family::DeviceInfo: result = DIAPI_Initialize(DIAPI_INTERFACE_VERSION, nullptr); break;
    case Family::CallControl: result = CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr); break;
    case Family::EventLog: result = ELOGAPI_Initialize(ELOGAPI_INTERFACE_VERSION, nullptr); break;
    case Family::DeviceControl: result = DCAPI_Initialize(DCAPI_INTERFACE_VERSION, nullptr); break;
  }
  run.Accept("Initialize", result, {RC_OK});
}

void TerminateFamily(StormRun& run, Family family, bool fromInsideANotification) {
  uint32_t result = RC_UNEXPECTED_EXCEPTION;
  switch (family) {
    case Family::DeviceInfo: result = DIAPI_Terminate(nullptr); break;
    case Family::CallControl: result = CCAPI_Terminate(nullptr); break;
    case Family::EventLog: result = ELOGAPI_Terminate(nullptr); break;
    case Family::DeviceControl: result = DCAPI_Terminate(nullptr); break;
  }
  if (fromInsideANotification) {
    run.Accept("Terminate", result, {RC_OK, RC_NOTIFICATION_STILL_RUNNING});
  } else {
    run.Accept("Terminate", result, {RC_OK});
  }
}

}  // namespace storm
