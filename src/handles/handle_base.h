#pragma once
// The handle base of a family: the first base of every handler, through which a handler
// enters its family's handle set when it is constructed and leaves it when destroyed. The
// handle a client holds is the address of this base part, which is also the address of
// the whole handler because it is the first base. Each family names its own handle base
// (CHandleBaseDI, CHandleBaseCC, CHandleBaseEL, CHandleBaseDC) beside its abstract
// handler, which records how its handlers are closed as they are inserted.
//
// Typical usage (a family's folder):
//   class CHandleBaseCC : public HandleBase<Family::CallControl> {
//    protected:
//     using HandleBase::HandleBase;
//   };
//   class CCallControlHandler : public CHandleBaseCC, ... {
//    public:
//     CCallControlHandler() : CHandleBaseCC(&CloseUnderGuard<CCallControlHandler>) {}
//     virtual uint32_t Close() = 0;
//   };
//
// Shape: HandleBase adds no virtual operation to the three of AnyHandleBase
// (any_handle_base.h), so every handle base has their slots.
#include <cstdint>

#include "base/fault_guard.h"
#include "handles/any_handle_base.h"
#include "handles/family.h"
#include "handles/handle_set.h"

namespace phoneapi {

template <Family F>
class HandleBase : public AnyHandleBase {
 public:
  static constexpr Family kFamily = F;

  ~HandleBase() override { HandleSetOf(F).Remove(this); }

 protected:
  // Enters the handler into its family's set, with how it is closed.
  explicit HandleBase(MemberClose close) { HandleSetOf(F).Insert(this, close); }
};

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

// How a handler whose family's Close is declared by `Handler` is closed: that Close under
// the fault guard, so the set destroys the handler whatever it gave, a fault included.
template <class Handler>
uint32_t CloseUnderGuard(void* handle) {
  return GuardedCall([handle] { return HandlerAt<Handler>(handle)->Close(); });
}

}  // namespace phoneapi
