#pragma once
// The two callback interfaces that callers register with the message libraries. Plain
// abstract classes of two slots, no data and no virtual destructor: the slot layout is
// the contract with every caller, whatever compiler built it.
#include <cstdint>

class IDXIFAPINotification {
 public:
  // Slot 0: an incoming message record, valid during the call only.
  virtual uint32_t MessageArrived(void* message) = 0;
  // Slot 1: the link's notice without data.
  virtual uint32_t LinkNotice() = 0;
};

class IKelNotify {
 public:
  // Slot 0: the connection's notice without data.
  virtual uint32_t LinkNotice() = 0;
  // Slot 1: an incoming message of a subscribed identifier, valid during the call only.
  virtual uint32_t MessageArrived(uint32_t identifier, void* message) = 0;
};
