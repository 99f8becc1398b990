#include "api/handle_opening.h"

#include <utility>

#include "api/call_frame.h"
#include "api/handle_bases.h"
#include "api/pointer_check.h"
#include "callcontrol/call_control_handler.h"
#include "device/device_info.h"
#include "device/platforms.h"
#include "devicecontrol/device_control_handler.h"
#include "devicecontrol/dxif_device_control.h"
#include "deviceinfo/device_info_handler.h"
#include "deviceinfo/dxif_device_info.h"
#include "eventlog/event_log_handler.h"
#include "phoneapi.h"

namespace phoneapi {

namespace {

// ---- The dispatch table: one row per handler class, ended by a row without a class. ----

const HandlerRow<CDeviceInfoHandler> kDeviceInfoRows[] = {
    {kPlatformDxif, BuildHandler<CDxifDeviceInfo, CDeviceInfoHandler>},
    {0, nullptr},
};
const HandlerRow<CCallControlHandler> kCallControlRows[] = {
    {0, nullptr},
};
const HandlerRow<CEventLogHandler> kEventLogRows[] = {
    {0, nullptr},
};
const HandlerRow<CDeviceControlHandler> kDeviceControlRows[] = {
    {kPlatformDxif, BuildHandler<CDxifDeviceControl, CDeviceControlHandler>},
    {0, nullptr},
};

// The factory for `platform` in `rows`, a test's row first; null when the family has no
// class for the platform.
template <class Handler>
HandlerFactory<Handler> FindFactory(const HandlerRow<Handler>* rows, uint32_t platform) {
  if (const HandlerRow<Handler>* testRow = ScopedHandlerRowForTesting<Handler>::Slot().load()) {
    if (testRow->platform == platform) return testRow->build;
  }
  for (const HandlerRow<Handler>* row = rows; row->build != nullptr; ++row) {
    if (row->platform == platform) return row->build;
  }
  return nullptr;
}

// The handler's Open, of which nothing escapes: thrown codes are its result, a processor
// fault inside it (in the handler or its message library) 0x80100010.
template <class Handler>
uint32_t OpenGuarded(Handler* handler, const wchar_t* serialNumber, uint32_t* media) {
  return GuardedCall([&] { return handler->Open(serialNumber, media); });
}

// The handler's Close, of which nothing escapes; its result is not needed.
template <class Handler>
void CloseGuarded(Handler* handler) {
  GuardedCall([&] { return handler->Close(); });
}

// Closes (result ignored) and destroys a handler that is not handed out, on every way
// out of OpenHandle that does not hand it to the client.
template <class Handler>
class UnopenedHandler {
 public:
  explicit UnopenedHandler(Handler* handler) : handler_(handler) {}
  ~UnopenedHandler() {
    if (handler_ == nullptr) return;
    CloseGuarded(handler_);
    delete handler_;
  }
  UnopenedHandler(const UnopenedHandler&) = delete;
  UnopenedHandler& operator=(const UnopenedHandler&) = delete;
  Handler* get() const { return handler_; }
  Handler* HandOut() { return std::exchange(handler_, nullptr); }

 private:
  Handler* handler_;
};

// Steps after the argument checks: lookup, choice of class, construction and Open.
template <class Handler>
uint32_t OpenFamilyHandle(const HandlerRow<Handler>* rows, const wchar_t* serialNumber, uint32_t* media,
                          void** handle) {
  CDeviceHandlerBase device;
  const uint32_t found = device.FindDevice(serialNumber, media);
  if (static_cast<int32_t>(found) < 0) return found;
  const HandlerFactory<Handler> build = FindFactory(rows, device.platform);
  if (build == nullptr) return RC_DEVICE_NOT_SUPPORTED;
  UnopenedHandler<Handler> handler(build());
  const uint32_t opened = OpenGuarded(handler.get(), serialNumber, media);
  if (opened != RC_OK) return opened;
  *handle = HandleOf<Handler::kFamily>(handler.HandOut());
  return RC_OK;
}

}  // namespace

uint32_t OpenHandle(Family family, const wchar_t* serialNumber, uint32_t* media, int32_t reserved, void** handle) {
  if (!IsReadablePointer(serialNumber)) return RC_INVALID_POINTER;
  if (serialNumber[0] == L'\0') return RC_INVALID_PARAMETER;
  if (!IsReadablePointer(media)) return RC_INVALID_POINTER;
  if (reserved != 0) return RC_INVALID_PARAMETER;
  if (!IsReadablePointer(handle)) return RC_INVALID_POINTER;
  // Device control's handle variable holds null whenever the open fails.
  if (family == Family::DeviceControl) *handle = nullptr;
  switch (family) {
    case Family::DeviceInfo: return OpenFamilyHandle(kDeviceInfoRows, serialNumber, media, handle);
    case Family::CallControl: return OpenFamilyHandle(kCallControlRows, serialNumber, media, handle);
    case Family::EventLog: return OpenFamilyHandle(kEventLogRows, serialNumber, media, handle);
    case Family::DeviceControl: return OpenFamilyHandle(kDeviceControlRows, serialNumber, media, handle);
  }
  return RC_UNEXPECTED_EXCEPTION;
}

}  // namespace phoneapi
