#include "api/handle_opening.h"

#include <utility>

#include "api/family_descriptors.h"
#include "base/fault_guard.h"
#include "base/pointer_check.h"
#include "base/result.h"
#include "device/device_record.h"
#include "handles/handle_set.h"
#include "phoneapi.h"

namespace phoneapi {

namespace {

// Closes (result ignored) and destroys a handler that is not handed out, on every way
// out of OpenHandle that does not hand it to the client, through the same steps as a
// CloseHandle. Nothing else can reach it: no call enters a member that is not handed out,
// and the close-all leaves it alone.
class UnopenedHandler {
 public:
  UnopenedHandler(HandleSet& set, void* handle) : set_(set), handle_(handle) {}
  ~UnopenedHandler() {
    if (handle_ != nullptr && set_.BeginCloseUnopened(handle_)) set_.CloseAndDestroy(handle_);
  }
  UnopenedHandler(const UnopenedHandler&) = delete;
  UnopenedHandler& operator=(const UnopenedHandler&) = delete;
  // The client's variable holds the handle: from now on the handler is an open member.
  void HandOut() { set_.MarkHandedOut(std::exchange(handle_, nullptr)); }

 private:
  HandleSet& set_;
  void* handle_;
};

// Steps after the argument checks: lookup, choice of class, construction and Open.
uint32_t OpenFamilyHandle(const FamilyDescriptor& family, const wchar_t* serialNumber, uint32_t* media,
                          void** handle) {
  CDeviceHandlerBase device;
  RETURN_IF_FAILED(device.FindDevice(serialNumber, media));
  const HandlerClass* handlerClass = family.HandlerClassFor(device.platform);
  if (handlerClass == nullptr) return RC_DEVICE_NOT_SUPPORTED;
  // A handler whose memory (its own, or that of its parts: the handle set's entry, the
  // interface registry, the queue) cannot be obtained fails the open with the catch-all
  // code, which the open's contract names for it.
  void* built = nullptr;
  if (GuardedCall([&] { built = handlerClass->build(); }) != RC_OK) return RC_UNEXPECTED_EXCEPTION;
  UnopenedHandler handler(family.Set(), built);
  // Nothing escapes the handler's Open: a processor fault inside it (in the handler or
  // its message library) gives 0x80100010.
  RETURN_IF_NOT_OK(GuardedCall([&] { return handlerClass->open(built, serialNumber, media); }));
  // The handle variable passed the pointer check, yet storing into it can still fault (it
  // can be read but not written, or only its first bytes can). The handle is stored before
  // the handler is handed out, so that a store that faults leaves it to this open alone,
  // which closes and destroys it: a client's variable never holds a handle that a
  // concurrent last Terminate could close and destroy as well.
  RETURN_IF_NOT_OK(GuardedCall([&] { *handle = built; }));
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
  const FamilyDescriptor& descriptor = DescriptorOf(family);
  if (descriptor.failedOpen == FailedOpen::kNull) *handle = nullptr;
  return OpenFamilyHandle(descriptor, serialNumber, media, handle);
}

}  // namespace phoneapi
