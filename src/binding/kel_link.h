#pragma once
// The Kel connection of one handler: one connection to one Z7 phone, and the calls every
// Kel handler makes on it. Message identifiers travel beside the record, never in it.
// Like DxifLink, the connection is closed only by the handler's Close, which detaches
// first (unsubscribes, then unregisters).
//
// Typical usage (a handler whose connection subscribes to one incoming message):
//   KelLink connection_{0x10C};
//   RETURN_IF_NOT_OK(connection_.Open(serial, media));
//   ... return connection_.Attach(this, registered);   // registers, then subscribes to 0x10C
//   connection_.Detach(this); return connection_.Close();
#include <atomic>
#include <cstdint>

#include "binding/kel_message.h"
#include "binding/kel_notify.h"
#include "binding/service_binding.h"

namespace phoneapi {

class KelLink {
 public:
  // The callback interface a handler attaches, and the binding that holds the library.
  using Callback = IKelNotify;
  static ServiceBinding& Binding() { return KelBinding(); }

  // A connection that subscribes to nothing by itself.
  KelLink() = default;
  // A connection whose Attach subscribes to the incoming message `subscription`.
  explicit KelLink(uint32_t subscription) : subscription_(subscription) {}

  // Opens the connection to the phone; 0 means open.
  uint32_t Open(const wchar_t* serialNumber, uint32_t* media);
  // Registers the handler's callback interface, then subscribes to the connection's
  // message: nothing can arrive before there is an interface to arrive at. The first
  // failure is the result; `registered` says whether the library took the interface.
  uint32_t Attach(IKelNotify* notification, bool& registered);
  // The reverse: the subscription goes before the interface it is delivered to. Gives
  // whether the library let go of the interface: it unregistered it, or it was not there
  // to be asked (a library not loaded holds nothing of the handler); the unsubscription's
  // result is not looked at.
  bool Detach(IKelNotify* notification);
  // Registers the handler's callback interface; the library calls it from then on.
  uint32_t RegisterNotification(IKelNotify* notification);
  // After this, incoming messages with the identifier reach MessageArrived.
  uint32_t Subscribe(uint32_t messageIdentifier);
  // Sends a request; returns when the reply has been written into the same record.
  uint32_t Send(uint32_t messageIdentifier, void* record);
  // Releases every block and string the record then points to, whoever allocated them (the
  // exchange kit, link_exchange.h, does it).
  // `reached` says whether the library's free was called at all (it was not when the
  // library is not loaded or lacks the entry point): only then did it see the record.
  uint32_t Free(uint32_t messageIdentifier, void* record, bool& reached);
  uint32_t Unsubscribe(uint32_t messageIdentifier);
  uint32_t UnregisterNotification(IKelNotify* notification);
  // Closes the connection; on 0 the handle is cleared, otherwise it stays open.
  // `reached` says whether the library's close was called at all.
  uint32_t Close();
  uint32_t Close(bool& reached);

  bool IsOpen() const { return connection_.load() != nullptr; }

 private:
  // Written by Open and a successful Close; Close may run beside the other calls.
  std::atomic<KelConnectionHandle> connection_{nullptr};
  // The incoming message Attach subscribes to; 0 for none.
  const uint32_t subscription_ = 0;
};

}  // namespace phoneapi
