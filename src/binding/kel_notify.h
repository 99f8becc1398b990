#pragma once
// Callback interface that every Kel handler implements and registers with its
// connection. A plain abstract class: two slots, no data, no virtual destructor.
//
// Threading: the library calls both methods on threads of its own. The record passed to
// MessageArrived belongs to the library and is valid only during the call; the handler
// copies what it needs and never releases it.
#include <cstdint>

class IKelNotify {
 public:
  // Slot 0: the connection's notice without data.
  virtual uint32_t LinkNotice() = 0;
  // Slot 1: an incoming message of a subscribed identifier.
  virtual uint32_t MessageArrived(uint32_t messageIdentifier, void* record) = 0;
};
