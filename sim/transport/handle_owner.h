#pragma once
// Owners of the kernel objects and system blocks the phone service's transport uses:
// one template, instantiated once per closer, so that nothing is closed by hand.
//
// Typical usage:
//   UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
//   if (!event) ...;
//   ::WaitForSingleObject(event.get(), 100);   // closed when `event` goes out of scope
#include <windows.h>

#include <utility>

namespace simphone {

// Traits: the type, how to tell "none", and the one call that releases a value.
template <class Traits>
class UniqueOwner {
 public:
  using T = typename Traits::Type;
  UniqueOwner() = default;
  explicit UniqueOwner(T value) : value_(value) {}
  ~UniqueOwner() { reset(); }
  UniqueOwner(const UniqueOwner&) = delete;
  UniqueOwner& operator=(const UniqueOwner&) = delete;
  UniqueOwner(UniqueOwner&& other) noexcept : value_(std::exchange(other.value_, Traits::None())) {}
  UniqueOwner& operator=(UniqueOwner&& other) noexcept {
    if (this != &other) reset(std::exchange(other.value_, Traits::None()));
    return *this;
  }

  T get() const { return value_; }
  explicit operator bool() const { return Traits::Valid(value_); }
  void reset(T value = Traits::None()) {
    if (Traits::Valid(value_)) Traits::Close(value_);
    value_ = value;
  }
  T release() { return std::exchange(value_, Traits::None()); }

 private:
  T value_ = Traits::None();
};

struct KernelHandleTraits {
  using Type = HANDLE;
  static HANDLE None() { return INVALID_HANDLE_VALUE; }
  static bool Valid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
struct LocalBlockTraits {
  using Type = void*;
  static void* None() { return nullptr; }
  static bool Valid(void* p) { return p != nullptr; }
  static void Close(void* p) { ::LocalFree(p); }
};

// A handle of CreateFile, CreateNamedPipe (INVALID_HANDLE_VALUE when none) or of any
// other kernel object (null when none).
using UniqueHandle = UniqueOwner<KernelHandleTraits>;
// A block the system allocated with LocalAlloc for the caller (security descriptors, SID texts).
using UniqueLocal = UniqueOwner<LocalBlockTraits>;

}  // namespace simphone
