#pragma once
// The lifecycle every handler runs on its link to the phone, written once: the binding of
// its message library held for the handler's life, and the order of Open and Close. A
// concrete handler derives from one of the aliases at the end and holds only its own
// messages and conversions.
//
// Typical usage:
//   class CDxifCallControl : public DxifLinkedHandler<CCallControlHandler> { ... };
//   class CKelEventLogZ7 : public KelLinkedHandler<CEventLogHandler> {
//     CKelEventLogZ7() : KelLinkedHandler(kKelElogChanged) {}   // the connection's subscription
//   };
//   class CDxifDeviceControl : public LinkedHandler<CDeviceControlHandler, DxifLink> { ... };
//
// Shape: the family's abstract handler (`Core`) is the first base and the library's
// callback interface, for a handler that has one, the second; nothing here adds a
// virtual operation, so the slot order is the core's (Open and Close are the core's
// slots, implemented here).
//
// Construction and destruction: the link is set up empty, then the binding is acquired,
// the last step of construction (its result is not examined: a library that could not be
// loaded or initialized stays unbound and Open fails with the link's own result,
// 0x80100004 for a library that is not loaded). Destruction releases the binding first,
// before the core's destructors stop the worker, release the queue and leave the handle
// set; an open link is not closed there, that is Close's.
//
// Open: open the link (a non-zero result is returned unchanged and nothing else happens);
// a notifying handler then starts its worker (its result is not used) and attaches its
// callback interface, whose result is Open's. Close: nothing when the link is not open;
// otherwise a notifying handler detaches its interface (unless the library was being
// unloaded when Open attached it, so that no library heard of it), the link is closed
// (kept open when the library refuses), a notifying handler stops its worker whatever the
// close gave, and the close's result is returned, or RC_NOTIFICATION_STILL_RUNNING when
// the worker was left inside a client's method. The detach and the link's close reach the
// library also while an unload request drains it (service_binding.h). A handler whose
// library refused both to unregister its callback and to close its link (it may still
// call the handler) is kept for the service library: it is never destroyed.
//
// Threading: Open and Close run on the thread that opens or closes the handle (a close
// from inside a notification runs on the worker); the operations of the concrete handler
// may use `link_` on any client thread beside them (dxif_link.h and kel_link.h say what
// a close under a call gives).
#include <cstdint>

#include "base/result.h"
#include "binding/binding_hold.h"
#include "binding/dxif_link.h"
#include "binding/kel_link.h"
#include "phoneapi.h"

namespace phoneapi {

// The interface version every handler asks of the DXIF and Kel libraries.
inline constexpr uint32_t kMessageLibraryVersion = 10;

template <class Core, class Link, class... Callback>
class LinkedHandler : public Core, public Callback... {
  static_assert(sizeof...(Callback) <= 1, "a handler attaches at most one callback interface");

 public:
  uint32_t Open(const wchar_t* serialNumber, uint32_t* media) override {
    RETURN_IF_NOT_OK(link_.Open(serialNumber, media));
    if constexpr (kNotifying) {
      this->StartWorker();
      // The library instance that hears of the callback: no unload completes inside the
      // exchange. One refused at once (the library is being unloaded) heard nothing.
      ServiceExchange attach(Link::Binding());
      attachedTo_ = Link::Binding().Loads();
      attachReached_ = attach.Admitted();
      return link_.Attach(static_cast<Callback*>(this)..., callbackRegistered_);
    } else {
      return RC_OK;
    }
  }

  uint32_t Close() override {
    if (!link_.IsOpen()) return RC_OK;
    bool callbackHeld = false;
    bool closeRefused = false;
    uint32_t closed = RC_OK;
    {
      // The library that holds the callback and the link hears of the close, also while an
      // unload request waits for the calls inside it.
      ServiceExchange close(Link::Binding(), ServiceExchange::Admission::kClose);
      // The library holds the callback when it took it and has not let go of it; a library
      // loaded again since then is another instance (the one that took it was terminated).
      if constexpr (kNotifying) {
        if (attachReached_) {
          const bool letGo = link_.Detach(static_cast<Callback*>(this)...);
          callbackHeld = !letGo && callbackRegistered_ && Link::Binding().Loads() == attachedTo_;
        }
      }
      bool reached = false;
      closed = link_.Close(reached);
      closeRefused = reached && closed != RC_OK;
    }
    // A library that refused both to unregister the callback and to close the link may
    // still call the handler: it must outlive the handle.
    if (callbackHeld && closeRefused) this->KeepForServiceLibrary();
    if constexpr (kNotifying) {
      const uint32_t stopped = this->StopWorker();
      if (stopped == RC_NOTIFICATION_STILL_RUNNING) return stopped;
    }
    return closed;
  }

 protected:
  // `linkArguments` make the link (a Kel connection's subscription).
  template <class... LinkArguments>
  explicit LinkedHandler(LinkArguments... linkArguments) : link_(linkArguments...) {}

  Link link_;

 private:
  // A handler with a callback interface has a worker to deliver what arrives through it.
  static constexpr bool kNotifying = sizeof...(Callback) != 0;

  // Which load of the library the callback was registered with (ServiceBinding::Loads),
  // whether the registration was admitted to a library at all, and whether the library
  // took the callback.
  uint32_t attachedTo_ = 0;
  bool attachReached_ = false;
  bool callbackRegistered_ = false;

  // Declared after the link: acquired last, released first.
  BindingHold binding_{Link::Binding(), kMessageLibraryVersion};
};

// A notifying handler on a DXIF link: the callback interface IDXIFAPINotification.
template <class Core>
using DxifLinkedHandler = LinkedHandler<Core, DxifLink, IDXIFAPINotification>;

// A notifying handler on a Kel connection: the callback interface IKelNotify.
template <class Core>
using KelLinkedHandler = LinkedHandler<Core, KelLink, IKelNotify>;

}  // namespace phoneapi
