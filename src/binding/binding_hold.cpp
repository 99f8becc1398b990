#include "binding/binding_hold.h"

namespace phoneapi {

BindingHold::BindingHold(ServiceBinding& binding, uint32_t version)
    : binding_(binding), result_(binding.AcquireBinding(version, 0)) {}

// The release is counted even for a failed acquisition: the count was raised all the same.
BindingHold::~BindingHold() { binding_.ReleaseBinding(0); }

}  // namespace phoneapi
