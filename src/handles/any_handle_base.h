#pragma once
// The part every handle base shares whatever its family (handle_base.h): the three slots
// of the handle's primary table, and whether a service library may still call into the
// handler after its close. A handle set destroys its members through it, so nothing needs
// to know a member's family to destroy it.
//
// Slot order (shared by all handler classes): the virtual destructor, then two operations
// without arguments that return 0 and that no handler overrides.
#include <atomic>
#include <cstdint>

namespace phoneapi {

class AnyHandleBase {
 public:
  virtual ~AnyHandleBase() = default;
  AnyHandleBase(const AnyHandleBase&) = delete;
  AnyHandleBase& operator=(const AnyHandleBase&) = delete;

  virtual uint32_t BaseOperation1() { return 0; }
  virtual uint32_t BaseOperation2() { return 0; }

  // Whether a service library may still call into the handler after its close (it refused
  // both to unregister the handler's callback and to close its link): such a handler is
  // taken out of its set when closed but never destroyed, so its memory stays valid for
  // the library for the life of the process.
  bool KeptForServiceLibrary() const { return keptForServiceLibrary_.load(); }

 protected:
  AnyHandleBase() = default;
  // Called by the handler's close operation.
  void KeepForServiceLibrary() { keptForServiceLibrary_.store(true); }

 private:
  std::atomic<bool> keptForServiceLibrary_{false};
};

}  // namespace phoneapi
