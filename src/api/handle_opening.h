#pragma once
// OpenHandle of every family: argument checks, the device lookup, the choice of the
// handler class by family and platform, construction and Open of the handler. Runs
// inside the outer shell of the export; does not touch CallsInProgress.
#include <cstdint>

#include "api/family.h"

namespace phoneapi {

uint32_t OpenHandle(Family family, const wchar_t* serialNumber, uint32_t* media, int32_t reserved, void** handle);

}  // namespace phoneapi
