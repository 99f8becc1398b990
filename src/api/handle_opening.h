#pragma once
// OpenHandle of every family: argument checks, the device lookup, the choice of the
// handler class by the family's platform rows (api/family_descriptors.h), construction and
// Open of the handler. Runs inside the outer shell of the export; does not touch
// CallsInProgress. A phone whose platform has no row in the family fails with 0x80100023,
// after the lookup has released everything it bound and opened.
//
// A handler built here is handed to the client only when its Open returned 0 and the
// handle is in the client's variable; otherwise (also when Open throws or faults) it is
// closed, its result ignored, and destroyed, through the steps of a CloseHandle, which
// take it out of the family's set. The handle variable is written only on success; a
// family whose failed open leaves null there (device control) stores null before
// anything else can fail.
#include <cstdint>

#include "handles/family.h"

namespace phoneapi {

uint32_t OpenHandle(Family family, const wchar_t* serialNumber, uint32_t* media, int32_t reserved, void** handle);

}  // namespace phoneapi
