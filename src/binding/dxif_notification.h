#pragma once
// Callback interface that every DXIF handler implements and registers with its link.
// A plain abstract class: two slots, no data, no virtual destructor, so that its vtable
// is the same for every compiler that builds the DXIF library.
//
// Threading: the library calls both methods on threads of its own. Implementations copy
// what they need from the record (valid only during the call), queue it for the
// handler's worker, and never let an exception out.
#include <cstdint>

#include "binding/dxif_message.h"

class IDXIFAPINotification {
 public:
  // Slot 0: an incoming message record; 0 when handled.
  virtual uint32_t MessageArrived(phoneapi::DxifMessageHeader* message) = 0;
  // Slot 1: the link's notice without data.
  virtual uint32_t LinkNotice() = 0;
};
