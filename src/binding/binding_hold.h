#pragma once
// One acquisition of a service library's binding, owned: acquired when the hold is made,
// released (argument 0) exactly once when it goes, whatever the acquisition returned, so
// the binding's balance rule (service_binding.h) holds by construction.
//
// Typical usage:
//   BindingHold binding_{DxifBinding(), kMessageLibraryVersion};   // a handler's member
//   BindingHold lookup(DeviceManagementBinding(), 30);            // a lookup's scope
//   if (IsFailure(lookup.result())) return lookup.result();
//
// Threading: made and destroyed on one thread; the binding serializes acquisitions and
// releases of any number of holds.
#include <cstdint>

#include "binding/service_binding.h"

namespace phoneapi {

class BindingHold {
 public:
  BindingHold(ServiceBinding& binding, uint32_t version);
  ~BindingHold();
  BindingHold(const BindingHold&) = delete;
  BindingHold& operator=(const BindingHold&) = delete;

  // What the acquisition returned: 0, or the code of a library that could not be loaded
  // or initialized (the hold is counted all the same).
  uint32_t result() const { return result_; }

 private:
  ServiceBinding& binding_;
  const uint32_t result_;
};

}  // namespace phoneapi
