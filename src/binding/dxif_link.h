#pragma once
// The DXIF message link of one handler: one link handle to one phone, and the calls
// every DXIF handler makes on it. The handler owns the DxifLink; the link does not close
// itself on destruction, because closing is the handler's Close operation with its own
// order of steps (detach first, then close; handles/linked_handler.h).
//
// Typical usage (LinkedHandler's Open and Close):
//   RETURN_IF_NOT_OK(link_.Open(serial, media));
//   ... return link_.Attach(this, registered);   // the handler's IDXIFAPINotification
//   link_.Detach(this); return link_.Close();
//
// Threading: calls may come from any client thread; the link handle is written only by
// Open and a successful Close, and Close may run beside the other calls (a handle closed
// while a call is inside: the call returns what the library gives it).
#include <atomic>
#include <cstdint>

#include "binding/dxif_message.h"
#include "binding/dxif_notification.h"
#include "binding/service_binding.h"

namespace phoneapi {

class DxifLink {
 public:
  // The callback interface a handler attaches, and the binding that holds the library.
  using Callback = IDXIFAPINotification;
  static ServiceBinding& Binding() { return DxifBinding(); }

  // Opens the link to the phone; 0 means open. The media value is the lookup's choice.
  uint32_t Open(const wchar_t* serialNumber, uint32_t* media);
  // The handler's callback interface, from its registration to its unregistration; the
  // library calls it on threads of its own in between. `registered` says whether the
  // library took the interface. Detach gives whether the library let go of the interface:
  // it unregistered it, or it was not there to be asked (a library not loaded holds nothing
  // of the handler).
  uint32_t Attach(IDXIFAPINotification* notification, bool& registered);
  bool Detach(IDXIFAPINotification* notification);
  // Registers the handler's callback interface; the library calls it from then on.
  uint32_t RegisterNotification(IDXIFAPINotification* notification);
  // One request; returns when the reply has been written into the same record.
  uint32_t Send(DxifMessageHeader* message);
  // Releases the payload the reply attached to the record, once it has been copied (the
  // exchange kit, link_exchange.h, does it).
  // `reached` says whether the library's free was called at all (it was not when the
  // library is not loaded or lacks the entry point): only then did it see the record.
  uint32_t Free(DxifMessageHeader* message, bool& reached);
  // Stops the callbacks to the handler's interface.
  uint32_t UnregisterNotification(IDXIFAPINotification* notification);
  // Closes the link; on 0 the handle is cleared, otherwise the link stays open.
  // `reached` says whether the library's close was called at all.
  uint32_t Close();
  uint32_t Close(bool& reached);

  bool IsOpen() const { return handle_.load() != nullptr; }
  DxifLinkHandle handle() const { return handle_.load(); }

 private:
  std::atomic<DxifLinkHandle> handle_{nullptr};
};

}  // namespace phoneapi
