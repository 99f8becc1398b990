#pragma once
// One owner type for every kind of platform handle the bindings hold: a handle plus the
// routine that releases it, released exactly once when the owner goes out of scope.
//
// Typical usage:
//   UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
//   if (!event) return ...;            // ::CloseHandle runs when `event` leaves scope
//   HANDLE raw = event.get();          // borrowed, still owned by `event`
#include <windows.h>
#include <oleauto.h>

#include <utility>

namespace phoneapi {

template <typename T, typename CloseResult, CloseResult(WINAPI* Close)(T), T Invalid = T{}>
class UniqueAny {
 public:
  UniqueAny() = default;
  explicit UniqueAny(T value) : value_(value) {}
  ~UniqueAny() { reset(); }
  UniqueAny(const UniqueAny&) = delete;
  UniqueAny& operator=(const UniqueAny&) = delete;
  UniqueAny(UniqueAny&& other) noexcept : value_(other.release()) {}
  UniqueAny& operator=(UniqueAny&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  // Releases the current value (if any) and takes ownership of `value`.
  void reset(T value = Invalid) {
    T old = std::exchange(value_, value);
    if (old != Invalid) Close(old);
  }
  // Gives up ownership without releasing; the caller now owns the value.
  T release() { return std::exchange(value_, Invalid); }
  T get() const { return value_; }
  explicit operator bool() const { return value_ != Invalid; }
  // Address for APIs that write a new value; the old one is released first.
  T* put() {
    reset();
    return &value_;
  }

 private:
  T value_ = Invalid;
};

using UniqueHandle = UniqueAny<HANDLE, BOOL, ::CloseHandle>;
using UniqueModule = UniqueAny<HMODULE, BOOL, ::FreeLibrary>;
using UniqueRegKey = UniqueAny<HKEY, LSTATUS, ::RegCloseKey>;
using UniqueBstr = UniqueAny<BSTR, void, ::SysFreeString>;

}  // namespace phoneapi
