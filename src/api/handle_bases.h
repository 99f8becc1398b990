#pragma once
// The handle base classes: the first base of every handler, through which a handler
// enters its family's handle set when it is constructed and leaves it when destroyed.
// The handle a client holds is the address of this base part, which is also the address
// of the whole handler because it is the first base.
//
// Slot order of every handle base (shared by all handler classes): the virtual
// destructor, then two operations without arguments that return 0 and that no handler
// overrides.
#include <atomic>
#include <cstdint>

#include "api/family.h"
#include "api/handle_set.h"

namespace phoneapi {

template <Family F>
class HandleBase {
 public:
  static constexpr Family kFamily = F;

  HandleBase() { HandleSetOf(F).Insert(this); }
  virtual ~HandleBase() { HandleSetOf(F).Remove(this); }
  HandleBase(const HandleBase&) = delete;
  HandleBase& operator=(const HandleBase&) = delete;

  virtual uint32_t BaseOperation1() { return 0; }
  virtual uint32_t BaseOperation2() { return 0; }

  // Whether a service library may still call into the handler after its close (it refused
  // both to unregister the handler's callback and to close its link): such a handler is
  // taken out of its set when closed but never destroyed, so its memory stays valid for
  // the library for the life of the process.
  bool KeptForServiceLibrary() const { return keptForServiceLibrary_.load(); }

 protected:
  // Called by the handler's close operation.
  void KeepForServiceLibrary() { keptForServiceLibrary_.store(true); }

 private:
  std::atomic<bool> keptForServiceLibrary_{false};
};

class CHandleBaseDI : public HandleBase<Family::DeviceInfo> {};
class CHandleBaseCC : public HandleBase<Family::CallControl> {};
class CHandleBaseEL : public HandleBase<Family::EventLog> {};
class CHandleBaseDC : public HandleBase<Family::DeviceControl> {};

}  // namespace phoneapi

namespace phoneapi {

// The handler of class `Handler` (a family's abstract handler or a class derived from
// it) whose handle is `handle`. The handle is the address of the handle base part, so
// the conversion goes through that base; valid only for members of the family's set.
template <class Handler>
Handler* HandlerAt(const void* handle) {
  using Base = HandleBase<Handler::kFamily>;
  return static_cast<Handler*>(static_cast<Base*>(const_cast<void*>(handle)));
}

// The handle of `handler`: the address of its handle base part.
template <Family F>
void* HandleValueOf(HandleBase<F>* handler) {
  return static_cast<void*>(handler);
}

// Hands `handler` out: it becomes an open member of its set, and its handle is what the
// client receives. OpenHandle hands it out once the client's variable holds the handle.
template <Family F>
void* HandleOf(HandleBase<F>* handler) {
  HandleSetOf(F).MarkHandedOut(handler);
  return HandleValueOf(handler);
}

}  // namespace phoneapi
