#include "faults.h"

#include <cstring>

namespace simphone {

bool Faults::Next(const CallSite& site, size_t* cursor, SIM_FAULT* out) {
  for (size_t i = *cursor; i < faults_.size(); ++i) {
    SIM_FAULT& f = faults_[i];
    if (f.library != site.library) continue;
    if (f.entry[0] && strcmp(f.entry, site.entry) != 0) continue;
    if (f.message && f.message != site.message) continue;
    if (f.selector && f.selector != site.selector) continue;
    *out = f;
    if (f.count) {
      if (--f.count == 0) {
        faults_.erase(faults_.begin() + static_cast<ptrdiff_t>(i));
        *cursor = i;
        return true;
      }
    }
    *cursor = i + 1;
    return true;
  }
  return false;
}

}  // namespace simphone
