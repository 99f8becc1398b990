#pragma once
// The frame of every service entry point: takes the world lock, loads the default world
// when needed (or finds the phone service), journals the call and records its result.
#include <initializer_list>

#include "phone_choice.h"
#include "world.h"

namespace simphone {

class ServiceCall {
 public:
  ServiceCall(uint32_t library, const char* entry, uint32_t message, std::initializer_list<uint64_t> args)
      : world(World::Instance()), guard(world.lock), library_(library), entry_(entry) {
    DecideWhereThePhonesLive(world);
    world.EnsureWorld();
    index = world.journal.Add(library, SIM_JOURNAL_CALL, entry, message, args);
  }
  ServiceCall(const ServiceCall&) = delete;
  ServiceCall& operator=(const ServiceCall&) = delete;

  // Records the result in the journal and returns it; a phone service that could not be
  // used says why in sim_last_error.
  uint32_t Done(uint32_t result) {
    world.journal.SetResult(index, result);
    if (result == SIM_E_NO_SERVICE) world.lastError = ServiceOf(world).LastFailure();
    return result;
  }
  // Counts a malformed request and answers with code.
  uint32_t Bad(uint32_t code) {
    ++world.badRequests;
    return Done(code);
  }
  // Counts a call on a manager, link or connection that is not open.
  uint32_t Closed() {
    ++world.closedLinkCalls;
    return Done(SIM_E_CLOSED_LINK);
  }
  bool Initialized() const { return world.initialized[library_] > 0; }
  // Where the phones live (World::Phones).
  PhoneSource& phones() { return PhonesOf(world); }
  // The phone serial with `parts` to read during this call, or null with *result saying
  // why not: the phone is not there, or it is unplugged.
  const Phone* LinkedPhone(const std::wstring& serial, uint32_t parts, uint32_t* result) {
    const Phone* phone = phones().Read(serial, parts, &copy, result);
    if (phone && phone->unplugged) {
      *result = SIM_E_UNPLUGGED;
      return nullptr;
    }
    return phone;
  }
  FaultOutcome Faults(uint32_t message, uint32_t selector) {
    return world.ApplyFaults(guard, CallSite{library_, entry_, message, selector, link});
  }
  // The common part of the message free calls: releases what the reply to record
  // attached (found by address, or by the pointer it left there), even on a link closed
  // meanwhile so that nothing leaks; a free with nothing on record is harmless when the
  // record holds no pointer, else a bad or double free.
  uint32_t FreeReply(std::map<const void*, PendingReply>& table, bool linkOpen, uint32_t message, const void* record,
                     const void* attached) {
    bool released = world.ReleasePending(table, record, attached);
    if (!linkOpen) return Closed();
    FaultOutcome f = Faults(message, 0);
    if (f.active && f.fault.action == SIM_FAULT_FAIL) return Done(f.fault.code);
    if (released || !attached) return Done(SIM_OK);
    if (world.allocations.WasFreed(attached))
      ++world.doubleFrees;
    else
      ++world.badFrees;
    return Done(SIM_E_BAD_FREE);
  }

  World& world;
  WorldLock::Guard guard;
  uint32_t index = 0;
  // The link or connection the call is made on, for faults that end when it closes.
  uintptr_t link = 0;
  // A copy of a phone of the phone service, read for this call.
  std::unique_ptr<Phone> copy;

 private:
  uint32_t library_;
  const char* entry_;
};

inline uint64_t Arg(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Writes a value to caller memory; false when it is not writable.
template <class T>
bool SafeStore(T* to, const T& value) {
  return to && SafeCopy(to, &value, sizeof(T));
}

}  // namespace simphone
