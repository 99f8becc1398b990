#include "storm_handle.h"

#include <string>

namespace storm {

namespace {

constexpr int kMaxLogItemsPerRead = 8;
// The simulator's own code, compared as it stands because it reaches the client without being
// translated.
constexpr uint32_t kKelCallTableFull = SIM_E_CALL_STATE;
const wchar_t kWallpaper[] = L"C:\\Pictures\\harbour.jpg";
const wchar_t kRingingTone[] = L"C:\\Tones\\chime.mid";

}  // namespace

StormHandle::StormHandle(StormRun& run, Family family, int phone, std::vector<uint32_t> tolerated)
    : run_(run), family_(family), phone_(phone), tolerated_(std::move(tolerated)) {}

// A phone with dxif set serves all four families, any other phone serves CallControl and EventLog
// alone. Open takes its expected result from this.
bool StormHandle::ServesPhone() const {
  return kPhones[phone_].dxif || family_ == Family::CallControl || family_ == Family::EventLog;
}

// A tolerated code counts as a call, as it would in Accept, but is no violation. The other codes
// are judged by Accept against the list of the single call.
void StormHandle::Check(const char* operation, uint32_t code, std::initializer_list<uint32_t> allowed) {
  for (uint32_t tolerated : tolerated_) {
    if (code == tolerated) {
      ++run_.Ledger().calls;
      return;
    }
  }
  run_.Accept((std::string(operation) + " on " + kPhones[phone_].text).c_str(), code, allowed);
}

bool StormHandle::Open() {
  uint32_t media = PHONEAPI_MEDIA_ANY;
  const wchar_t* serial = kPhones[phone_].serial;
  uint32_t result = RC_UNEXPECTED_EXCEPTION;
  switch (family_) {
    case Family::DeviceInfo: result = DIAPI_OpenHandle(serial, &media, 0, &handle_); break;
    case Family::CallControl: result = CCAPI_OpenHandle(serial, &media, 0, &handle_); break;
    case Family::EventLog: result = ELOGAPI_OpenHandle(serial, &media, 0, &handle_); break;
    case Family::DeviceControl: result = DCAPI_OpenHandle(serial, &media, 0, &handle_); break;
  }
  const std::string name = std::string(NameOf(family_)) + "_OpenHandle";
  // Being served wrongly is a violation too: DCAPI answering RC_OK on a phone without dxif is
  // recorded, yet the handle is still kept and closed like any other.
  if (ServesPhone()) {
    Check(name.c_str(), result, {RC_OK});
  } else {
    Check(name.c_str(), result, {RC_DEVICE_NOT_SUPPORTED});
  }
  if (result != RC_OK) {
    handle_ = nullptr;
    return false;
  }
  // Remembered for CheckCleanEnd, which closes the handle once more at the end and expects a
  // refusal.
  run_.HandedOut(family_, handle_);
  return true;
}

SinkState* StormHandle::NewSink(ClientContext& client) {
  SinkState* sink = nullptr;
  switch (family_) {
    case Family::DeviceInfo: sink = &run_.NewInfoSink(client, phone_); break;
    case Family::CallControl: sink = &run_.NewCallSink(client, phone_); break;
    case Family::EventLog: sink = &run_.NewLogSink(client, phone_); break;
    case Family::DeviceControl: return nullptr;
  }
  // A plain pointer, as the client's context owns the sink. The list has no lock, so add sinks
  // before another thread may call ForgetRegistrations on this object.
  sinks_.push_back(sink);
  return sink;
}

// The casts are unchecked: the sink must come from NewSink of a view of the same family. A second
// view made by Adopt may register it, but the flag is then cleared on close by the view that
// created the sink.
uint32_t StormHandle::RegistrationCall(SinkState& sink, uint32_t flag) {
  switch (family_) {
    case Family::DeviceInfo:
      return DIAPI_RegisterNotifyIF(handle_, flag, DI_NTF_BATTERY, static_cast<InfoSink*>(&sink));
    case Family::CallControl: return CCAPI_RegisterNotifyIF(handle_, flag, static_cast<CallSink*>(&sink));
    case Family::EventLog:
      return ELOGAPI_RegisterNotifyIF(handle_, static_cast<int32_t>(flag), static_cast<LogSink*>(&sink));
    case Family::DeviceControl: break;
  }
  return RC_INVALID_HANDLE;
}

uint32_t StormHandle::Register(SinkState& sink) {
  // Set before the call, because a worker may deliver the first notification before the
  // registration has returned, and Heard would report it as unregistered.
  sink.registered.store(true);
  const uint32_t result = RegistrationCall(sink, NOTIFY_REGISTER);
  if (result != RC_OK) sink.registered.store(false);
  Check("RegisterNotifyIF(register)", result, {RC_OK});
  return result;
}

uint32_t StormHandle::Unregister(SinkState& sink) {
  const uint32_t result = RegistrationCall(sink, NOTIFY_UNREGISTER);
  // A refused unregistration (the handle is being closed) leaves the interface as it was;
  // one that returns while a method of the interface still runs elsewhere (made on a worker
  // thread, which does not wait) took effect all the same.
  if (result == RC_OK || result == RC_NOTIFICATION_STILL_RUNNING) sink.registered.store(false);
  Check("RegisterNotifyIF(unregister)", result, {RC_OK, RC_NOTIFICATION_STILL_RUNNING});
  return result;
}

void StormHandle::Operate(ClientContext& client) {
  const int operations = 1 + static_cast<int>(client.Pick(3));
  for (int i = 0; i < operations; ++i) {
    switch (family_) {
      case Family::DeviceInfo: OperateDeviceInfo(client); break;
      case Family::CallControl: OperateCallControl(client); break;
      case Family::EventLog: OperateEventLog(client); break;
      case Family::DeviceControl: OperateDeviceControl(client); break;
    }
  }
}

void StormHandle::OperateDeviceInfo(ClientContext& client) {
  switch (client.Pick(4)) {
    case 0: {
      uint32_t battery1 = 0, battery2 = 0;
      Check("DIAPI_GetBatteryInfo", DIAPI_GetBatteryInfo(handle_, 0, &battery1, &battery2), {RC_OK});
      break;
    }
    case 1: {
      uint32_t level = 0;
      Check("DIAPI_GetNetworkLevel", DIAPI_GetNetworkLevel(handle_, 0, &level), {RC_OK});
      break;
    }
    case 2: {
      DIAPI_OPERATOR_INFO info = {};
      info.size = sizeof info;
      const uint32_t read = DIAPI_GetOperatorInfo(handle_, 0, &info);
      Check("DIAPI_GetOperatorInfo", read, {RC_OK});
      // A read that failed, perhaps with a tolerated code, is not followed by the free call. One
      // that succeeded must be, or its memory shows up as outstanding in CheckCleanEnd.
      if (read == RC_OK) Check("DIAPI_FreeOperatorInfo", DIAPI_FreeOperatorInfo(&info), {RC_OK});
      break;
    }
    default: {
      DIAPI_DEVICE_INFO info = {};
      info.size = sizeof info;
      const uint32_t read = DIAPI_GetDeviceInfo(handle_, 0, &info);
      Check("DIAPI_GetDeviceInfo", read, {RC_OK});
      if (read == RC_OK) Check("DIAPI_FreeDeviceInfo", DIAPI_FreeDeviceInfo(&info), {RC_OK});
      break;
    }
  }
}

// A call made and released again; a full call table is the phone's answer, not a fault.
void StormHandle::OperateCallControl(ClientContext& client) {
  // Each call gets a number of its own, so its notifications carry an identity.
  static std::atomic<uint32_t> nextNumber{0};
  // The counter is shared by all threads and handles: the first call dials +49601000000, the next
  // +49601000001. With repeated numbers Heard could take two calls for one notification delivered
  // twice.
  std::wstring text = L"+4960" + std::to_wstring(1000000 + nextNumber.fetch_add(1));
  CCAPI_NUMBER_INFO number = {};
  number.size = sizeof number;
  number.numberKind = 1;
  // Points into text, which therefore has to live until CCAPI_CreateCall has returned.
  number.number = text.data();
  number.numberType = static_cast<uint8_t>(1 + client.Pick(4));
  uint8_t callId = 0;
  uint32_t status = 0;
  const uint32_t created = CCAPI_CreateCall(handle_, 0, 1, &number, &callId, &status);
  // A full call table: the DXIF phone rejects the request, the Kel library answers with
  // its own code, which reaches the client unchanged.
  Check("CCAPI_CreateCall", created, {RC_OK, RC_REJECTED_BY_DEVICE, RC_CALL_REQUEST_FAILED, kKelCallTableFull});
  // Without a call there is no callId to query or release.
  if (created != RC_OK) return;
  if (client.Pick(2) == 0) {
    CCAPI_CALL_INFO info = {};
    info.size = sizeof info;
    info.callId = callId;
    const uint32_t read = CCAPI_GetCallStatus(handle_, 0, &info, &status);
    Check("CCAPI_GetCallStatus", read, {RC_OK});
    if (read == RC_OK) Check("CCAPI_FreeCallInfoStruct", CCAPI_FreeCallInfoStruct(&info), {RC_OK});
  }
  // Released whether or not the status was read, so that finished rounds do not fill the call
  // table.
  Check("CCAPI_ReleaseCall", CCAPI_ReleaseCall(handle_, 0, callId, &status), {RC_OK});
}

// A read of a few items, ended early or at the log's end.
void StormHandle::OperateEventLog(ClientContext& client) {
  PHONEAPI_HANDLE reader = nullptr;
  const uint32_t begun = ELOGAPI_ReadBegin(handle_, 0, &reader);
  Check("ELOGAPI_ReadBegin", begun, {RC_OK});
  if (begun != RC_OK) return;
  // One to eight items. If 5 are wanted and the log ends after three, the fourth ReadNext gives
  // RC_NO_MORE_ITEMS and ends the loop.
  const int wanted = 1 + static_cast<int>(client.Pick(kMaxLogItemsPerRead));
  for (int i = 0; i < wanted; ++i) {
    ELOG_ITEM item = {};
    item.size = sizeof item;
    const uint32_t next = ELOGAPI_ReadNext(handle_, 0, &item);
    Check("ELOGAPI_ReadNext", next, {RC_OK, RC_NO_MORE_ITEMS});
    if (next != RC_OK) break;
    Check("ELOGAPI_FreeLogItem", ELOGAPI_FreeLogItem(&item), {RC_OK});
  }
  // Reached after an early end as well, so that a read which was begun is also ended.
  Check("ELOGAPI_ReadEnd", ELOGAPI_ReadEnd(handle_), {RC_OK});
}

void StormHandle::OperateDeviceControl(ClientContext& client) {
  if (client.Pick(2) == 0) {
    Check("DCAPI_SetWallpaper", DCAPI_SetWallpaper(handle_, 0, kWallpaper), {RC_OK});
  } else {
    Check("DCAPI_SetRingingtone", DCAPI_SetRingingtone(handle_, 0, 1 + client.Pick(4), kRingingTone), {RC_OK});
  }
}

// The handle's value is kept after the close, so a second Close passes it again;
// LastTerminateStorm uses this to see that the family refuses it.
uint32_t StormHandle::Close() {
  uint32_t result = RC_INVALID_HANDLE;
  switch (family_) {
    case Family::DeviceInfo: result = DIAPI_CloseHandle(handle_); break;
    case Family::CallControl: result = CCAPI_CloseHandle(handle_); break;
    case Family::EventLog: result = ELOGAPI_CloseHandle(handle_); break;
    case Family::DeviceControl: result = DCAPI_CloseHandle(handle_); break;
  }
  // Done after the library call, as notifications may still come while the handle is closing, and
  // done whatever the result was.
  ForgetRegistrations();
  Check((std::string(NameOf(family_)) + "_CloseHandle").c_str(), result, {RC_OK});
  return result;
}

// Covers the sinks made through this view; those of another view of the same handle keep their
// flags.
void StormHandle::ForgetRegistrations() {
  for (SinkState* sink : sinks_) sink->registered.store(false);
}

}  // namespace storm
