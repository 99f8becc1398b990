#pragma once
// OpenHandle of every family: argument checks, the device lookup, the choice of the
// handler class by family and platform, construction and Open of the handler. Runs
// inside the outer shell of the export; does not touch CallsInProgress.
//
// The dispatch table (handle_opening.cpp) has one row per handler class: the family's
// abstract handler, the platform it serves and a function that builds it. A phone whose
// platform has no row in the family fails with 0x80100023, after the lookup has
// released everything it bound and opened. A new handler class adds its row like this:
//   {kPlatformDxif, &BuildHandler<CDxifCallControl, CCallControlHandler>},
//
// A handler built here is handed to the client only when its Open returned 0; otherwise
// (also when Open throws) its Close runs, its result ignored, and it is destroyed, which
// takes it out of the family's set. The handle variable is written only on success;
// device control stores null there before anything else can fail.
#include <atomic>
#include <cstdint>

#include "api/family.h"

namespace phoneapi {

uint32_t OpenHandle(Family family, const wchar_t* serialNumber, uint32_t* media, int32_t reserved, void** handle);

// Builds one handler of class `Handler` (the family's abstract handler) for a phone.
template <class Handler>
using HandlerFactory = Handler* (*)();

template <class Concrete, class Handler>
Handler* BuildHandler() {
  return new Concrete();
}

// One row of the dispatch table.
template <class Handler>
struct HandlerRow {
  uint32_t platform;
  HandlerFactory<Handler> build;
};

// The seam through which a test puts a handler class of its own in a family's table: while
// the slot holds a row, phones of its platform get handlers from its factory in place of
// the table's row. Null in production; tests set it with an RAII owner of their own.
template <class Handler>
std::atomic<const HandlerRow<Handler>*>& HandlerRowOverride() {
  static std::atomic<const HandlerRow<Handler>*> slot{nullptr};
  return slot;
}

}  // namespace phoneapi
