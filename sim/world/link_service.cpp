// Opening, closing and callback registration of DXIF links and Kel connections. Both
// kinds follow one pattern; the templates below serve both.
#include "service_call.h"
#include "service_functions.h"

namespace simphone {

bool SelectMedia(const Phone& phone, uint32_t* media) {
  for (const Connection& c : phone.connections) {
    if (*media == 1 || c.media == *media) {
      *media = c.media;
      return true;
    }
  }
  return false;
}

namespace {

constexpr uint32_t kRegister = 0x10;
constexpr uint32_t kUnregister = 0x20;

// Opens a link or connection of library to the phone named by serial, over the media
// asked for (1: the first one), and writes the chosen media back.
template <class Links>
uint32_t OpenLink(ServiceCall& call, uint32_t library, Links& links, const wchar_t* serial, uint32_t* media, void** out) {
  call.world.journal.AddString(call.index, serial);
  if (!call.Initialized()) return call.Bad(SIM_E_NOT_INITIALIZED);
  std::wstring sn;
  uint32_t m = 0;
  void* probe = nullptr;
  if (!SafeReadString(serial, &sn) || !SafeCopy(&m, media, sizeof m) || !SafeCopy(&probe, out, sizeof probe))
    return call.Bad(SIM_E_BAD_ARGUMENT);
  uint32_t result = SIM_OK;
  if (!call.phones().Read(sn, kPartPresence, &call.copy, &result)) return call.Done(result);
  FaultOutcome f = call.Faults(0, 0);
  if (f.active && f.fault.action == SIM_FAULT_FAIL) return call.Done(f.fault.code);
  // Asked again: a held call may outlive a reset of the world. The handle is given only
  // to a link that opens.
  const uintptr_t h = call.world.PeekHandle(library);
  if ((result = call.phones().OpenLink(sn, library, h, &m)) != SIM_OK) return call.Done(result);
  SafeStore(media, m);
  call.world.NewHandle(library);
  links[h].serial = sn;
  SafeStore(out, reinterpret_cast<void*>(h));
  return call.Done(SIM_OK);
}

// Closes a link or connection once no delivery to its interfaces is running.
template <class Links>
uint32_t CloseLink(ServiceCall& call, Links& links, void* handle) {
  if (!call.Initialized()) return call.Bad(SIM_E_NOT_INITIALIZED);
  auto it = links.find(reinterpret_cast<uintptr_t>(handle));
  if (it == links.end()) return call.Closed();
  FaultOutcome f = call.Faults(0, 0);
  if (f.active && f.fault.action == SIM_FAULT_FAIL) return call.Done(f.fault.code);
  it = links.find(reinterpret_cast<uintptr_t>(handle));  // a held call may outlive a reset
  if (it == links.end()) return call.Closed();
  auto sinks = it->second.sinks;
  for (auto* sink : sinks) call.world.WaitSinkIdle(call.guard, sink);
  links.erase(reinterpret_cast<uintptr_t>(handle));
  call.phones().LinkClosed(reinterpret_cast<uintptr_t>(handle));
  call.world.WakeAll();  // calls held until their link closes go on now
  return call.Done(SIM_OK);
}

// Registers or unregisters a callback interface; unregistering waits until a delivery
// to it in progress has returned. A DXIF registration starts the phone's scenario.
template <class Links, class Sink>
uint32_t RegisterSink(ServiceCall& call, Links& links, void* handle, uint32_t kind, Sink* sink, bool startsScenario) {
  if (!call.Initialized()) return call.Bad(SIM_E_NOT_INITIALIZED);
  auto it = links.find(reinterpret_cast<uintptr_t>(handle));
  if (it == links.end()) return call.Closed();
  FaultOutcome f = call.Faults(kind, 0);
  if (f.active && f.fault.action == SIM_FAULT_FAIL) return call.Done(f.fault.code);
  it = links.find(reinterpret_cast<uintptr_t>(handle));  // a held call may outlive a reset
  if (it == links.end()) return call.Closed();
  if (!sink) return call.Bad(SIM_E_BAD_ARGUMENT);
  if (kind == kRegister) {
    it->second.sinks.insert(sink);
    if (startsScenario) call.phones().Registered(it->second.serial);
    return call.Done(SIM_OK);
  }
  if (kind == kUnregister) {
    if (!it->second.sinks.erase(sink)) return call.Bad(SIM_E_BAD_ARGUMENT);
    call.world.WaitSinkIdle(call.guard, sink);
    return call.Done(SIM_OK);
  }
  return call.Bad(SIM_E_BAD_ARGUMENT);
}

}  // namespace

uint32_t DxifOpenHandle(const wchar_t* serial, uint32_t* media, void** link) {
  ServiceCall call(SIM_LIB_DXIF, "DXIFAPI_OpenHandle", 0, {Arg(serial), Arg(media), Arg(link)});
  return OpenLink(call, SIM_LIB_DXIF, call.world.dxifLinks, serial, media, link);
}

uint32_t DxifCloseHandle(void* link) {
  ServiceCall call(SIM_LIB_DXIF, "DXIFAPI_CloseHandle", 0, {Arg(link)});
  return CloseLink(call, call.world.dxifLinks, link);
}

uint32_t DxifRegisterNotificationIF(void* link, uint32_t kind, IDXIFAPINotification* sink) {
  ServiceCall call(SIM_LIB_DXIF, "DXIFAPI_RegisterNotificationIF", kind, {Arg(link), kind, Arg(sink)});
  return RegisterSink(call, call.world.dxifLinks, link, kind, sink, true);
}

uint32_t KelOpenConnectionUsingSN(const wchar_t* serial, uint32_t* media, void** connection) {
  ServiceCall call(SIM_LIB_KEL, "KelOpenConnectionUsingSN", 0, {Arg(serial), Arg(media), Arg(connection)});
  return OpenLink(call, SIM_LIB_KEL, call.world.kelConnections, serial, media, connection);
}

uint32_t KelCloseConnection(void* connection) {
  ServiceCall call(SIM_LIB_KEL, "KelCloseConnection", 0, {Arg(connection)});
  return CloseLink(call, call.world.kelConnections, connection);
}

uint32_t KelRegisterNotificationIF(void* connection, uint32_t kind, IKelNotify* sink) {
  ServiceCall call(SIM_LIB_KEL, "KelRegisterNotificationIF", kind, {Arg(connection), kind, Arg(sink)});
  // A Kel phone's scenario starts with the subscription to incoming calls instead.
  return RegisterSink(call, call.world.kelConnections, connection, kind, sink, false);
}

uint32_t KelRegisterNotification(void* connection, uint32_t kind, uint32_t identifier) {
  ServiceCall call(SIM_LIB_KEL, "KelRegisterNotification", identifier, {Arg(connection), kind, identifier});
  if (!call.Initialized()) return call.Bad(SIM_E_NOT_INITIALIZED);
  auto it = call.world.kelConnections.find(reinterpret_cast<uintptr_t>(connection));
  if (it == call.world.kelConnections.end()) return call.Closed();
  FaultOutcome f = call.Faults(identifier, 0);
  if (f.active && f.fault.action == SIM_FAULT_FAIL) return call.Done(f.fault.code);
  it = call.world.kelConnections.find(reinterpret_cast<uintptr_t>(connection));  // a held call may outlive a reset
  if (it == call.world.kelConnections.end()) return call.Closed();
  if (kind == kRegister) {
    it->second.subscriptions.insert(identifier);
    if (identifier == 0x10C) call.phones().Registered(it->second.serial);
    return call.Done(SIM_OK);
  }
  if (kind == kUnregister) {
    if (!it->second.subscriptions.erase(identifier)) return call.Bad(SIM_E_BAD_ARGUMENT);
    return call.Done(SIM_OK);
  }
  return call.Bad(SIM_E_BAD_ARGUMENT);
}

}  // namespace simphone
