#include "api/handle_opening.h"

#include <utility>

#include "api/family_handlers.h"
#include "api/handle_bases.h"
#include "api/handle_set.h"
#include "api/handler_lifetime.h"
#include "base/fault_guard.h"
#include "base/pointer_check.h"
#include "base/result.h"
#include "callcontrol/dxif_call_control.h"
#include "callcontrol/kel_call_control_z7.h"
#include "device/device_record.h"
#include "device/platforms.h"
#include "devicecontrol/dxif_device_control.h"
#include "deviceinfo/dxif_device_info.h"
#include "eventlog/dxif_event_log.h"
#include "eventlog/kel_event_log_z7.h"
#include "phoneapi.h"

namespace phoneapi {

namespace {

// ---- The dispatch table: one row per handler class, ended by a row without a class. ----

const HandlerRow<CDeviceInfoHandler> kDeviceInfoRows[] = {
    {kPlatformDxif, BuildHandler<CDxifDeviceInfo, CDeviceInfoHandler>},
    {0, nullptr},
};
const HandlerRow<CCallControlHandler> kCallControlRows[] = {
    {kPlatformDxif, BuildHandler<CDxifCallControl, CCallControlHandler>},
    {kPlatformZ7, BuildHandler<CKelCallControlZ7, CCallControlHandler>},
    {0, nullptr},
};
const HandlerRow<CEventLogHandler> kEventLogRows[] = {
    {kPlatformDxif, BuildHandler<CDxifEventLog, CEventLogHandler>},
    {kPlatformZ7, BuildHandler<CKelEventLogZ7, CEventLogHandler>},
    {0, nullptr},
};
const HandlerRow<CDeviceControlHandler> kDeviceControlRows[] = {
    {kPlatformDxif, BuildHandler<CDxifDeviceControl, CDeviceControlHandler>},
    {0, nullptr},
};

// The family's rows.
template <Family F>
const HandlerRow<HandlerOf<F>>* RowsOf();
template <>
const HandlerRow<CDeviceInfoHandler>* RowsOf<Family::DeviceInfo>() { return kDeviceInfoRows; }
template <>
const HandlerRow<CCallControlHandler>* RowsOf<Family::CallControl>() { return kCallControlRows; }
template <>
const HandlerRow<CEventLogHandler>* RowsOf<Family::EventLog>() { return kEventLogRows; }
template <>
const HandlerRow<CDeviceControlHandler>* RowsOf<Family::DeviceControl>() { return kDeviceControlRows; }

// The factory for `platform` in `rows`, a test's row first; null when the family has no
// class for the platform.
template <class Handler>
HandlerFactory<Handler> FindFactory(const HandlerRow<Handler>* rows, uint32_t platform) {
  if (const HandlerRow<Handler>* testRow = HandlerRowOverride<Handler>().load()) {
    if (testRow->platform == platform) return testRow->build;
  }
  for (const HandlerRow<Handler>* row = rows; row->build != nullptr; ++row) {
    if (row->platform == platform) return row->build;
  }
  return nullptr;
}

// Closes (result ignored) and destroys a handler that is not handed out, on every way
// out of OpenHandle that does not hand it to the client, through the same steps as a
// CloseHandle. Nothing else can reach it: no call enters a member that is not handed out,
// and the close-all leaves it alone.
template <class Handler>
class UnopenedHandler {
 public:
  explicit UnopenedHandler(Handler* handler) : handler_(handler) {}
  ~UnopenedHandler() {
    if (handler_ == nullptr) return;
    constexpr Family kFamily = Handler::kFamily;
    HandleSet& set = HandleSetOf(kFamily);
    void* handle = HandleValueOf<kFamily>(handler_);
    if (set.BeginCloseUnopened(handle)) CloseAndDestroyHandler(kFamily, set, handle);
  }
  UnopenedHandler(const UnopenedHandler&) = delete;
  UnopenedHandler& operator=(const UnopenedHandler&) = delete;
  Handler* get() const { return handler_; }
  // The client's variable holds the handle: from now on the handler is an open member.
  void HandOut() { HandleOf<Handler::kFamily>(std::exchange(handler_, nullptr)); }

 private:
  Handler* handler_;
};

// Steps after the argument checks: lookup, choice of class, construction and Open.
template <class Handler>
uint32_t OpenFamilyHandle(const HandlerRow<Handler>* rows, const wchar_t* serialNumber, uint32_t* media,
                          void** handle) {
  CDeviceHandlerBase device;
  RETURN_IF_FAILED(device.FindDevice(serialNumber, media));
  const HandlerFactory<Handler> build = FindFactory(rows, device.platform);
  if (build == nullptr) return RC_DEVICE_NOT_SUPPORTED;
  // A handler whose memory (its own, or that of its parts: the handle set's entry, the
  // interface registry, the queue) cannot be obtained fails the open with the catch-all
  // code, which the open's contract names for it.
  Handler* built = nullptr;
  if (GuardedCall([&] { built = build(); }) != RC_OK) return RC_UNEXPECTED_EXCEPTION;
  UnopenedHandler<Handler> handler(built);
  // Nothing escapes the handler's Open: a processor fault inside it (in the handler or
  // its message library) gives 0x80100010.
  Handler* opening = handler.get();
  RETURN_IF_NOT_OK(GuardedCall([&] { return opening->Open(serialNumber, media); }));
  // The handle variable passed the pointer check, yet storing into it can still fault (it
  // can be read but not written, or only its first bytes can). The handle is stored before
  // the handler is handed out, so that a store that faults leaves it to this open alone,
  // which closes and destroys it: a client's variable never holds a handle that a
  // concurrent last Terminate could close and destroy as well.
  void* const value = HandleValueOf<Handler::kFamily>(opening);
  RETURN_IF_NOT_OK(GuardedCall([&] { *handle = value; }));
  handler.HandOut();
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
  return VisitFamily(family, [&](auto tag) {
    return OpenFamilyHandle(RowsOf<decltype(tag)::value>(), serialNumber, media, handle);
  });
}

}  // namespace phoneapi
