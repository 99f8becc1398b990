#pragma once
// One handle of a storm as a client holds it: opened on one phone for one family, the
// family's operations with the result codes each may give, the registration of sinks (the
// sink's registered flag kept as the client sees it), and the close.
//
// Typical usage (one round of a client thread):
//   StormHandle handle(run, Family::CallControl, phone);
//   if (handle.Open()) {
//     SinkState* sink = handle.NewSink(client);
//     handle.Register(*sink);
//     handle.Operate(client);
//     handle.Close();            // the sinks of the handle count as unregistered now
//   }
//
// `tolerated` codes are accepted from every call besides the ones each call may give:
// RC_INVALID_HANDLE where another thread (a Terminate, a notification) may have closed
// the handle, RC_SERVICE_NOT_LOADED where the service libraries come and go.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "storm_support.h"

namespace storm {

class StormHandle {
 public:
  StormHandle(StormRun& run, Family family, int phone, std::vector<uint32_t> tolerated = {});

  // OpenHandle; true when a handle was handed out. Families that do not serve the phone's
  // platform must answer RC_DEVICE_NOT_SUPPORTED.
  bool Open();
  // A sink of the family's kind for this handle (null for device control).
  SinkState* NewSink(ClientContext& client);
  // Registers `sink`: flagged registered first, the flag dropped again when it failed.
  uint32_t Register(SinkState& sink);
  // Unregisters `sink`: the flag drops once the call has returned successfully.
  uint32_t Unregister(SinkState& sink);
  // One to three of the family's operations, chosen by the client's random numbers.
  void Operate(ClientContext& client);
  // CloseHandle; the handle's sinks count as unregistered once it has returned.
  uint32_t Close();
  // After another party closed the handle (a Terminate): its sinks count as unregistered.
  void ForgetRegistrations();
  // Makes this object a second view of a handle another view opened, for calls made
  // elsewhere (from inside a notification) with other tolerated codes.
  void Adopt(PHONEAPI_HANDLE handle) { handle_ = handle; }

  Family family() const { return family_; }
  int phone() const { return phone_; }
  PHONEAPI_HANDLE value() const { return handle_; }
  bool ServesPhone() const;

 private:
  uint32_t RegistrationCall(SinkState& sink, uint32_t flag);
  void Check(const char* operation, uint32_t code, std::initializer_list<uint32_t> allowed);
  void OperateDeviceInfo(ClientContext& client);
  void OperateCallControl(ClientContext& client);
  void OperateEventLog(ClientContext& client);
  void OperateDeviceControl(ClientContext& client);

  StormRun& run_;
  const Family family_;
  const int phone_;
  const std::vector<uint32_t> tolerated_;
  PHONEAPI_HANDLE handle_ = nullptr;
  std::vector<SinkState*> sinks_;
};

}  // namespace storm
