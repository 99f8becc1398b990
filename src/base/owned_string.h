#pragma once
// An owned system string (BSTR) as the device record holds its texts: null means absent,
// the string is released with SysFreeString when the owner goes or is reassigned.
//
// Typical usage:
//   OwnedString folder;
//   RETURN_IF_NOT_OK(folder.Assign(L"\\\\"));           // a copy; 0x80100010 when none can be made
//   RETURN_IF_NOT_OK(folder.Append(value, SysStringLen(value)));
//   BSTR borrowed = folder.get();                      // still owned by `folder`
//
// Do not pass a BSTR to Assign expecting ownership to be transferred: Assign copies.
// Every change that needs a new string either makes it whole or leaves the old value as
// it was and returns RC_UNEXPECTED_EXCEPTION (0x80100010, the code of an allocation that
// fails where no contract names another).
#include <windows.h>
#include <oleauto.h>

#include <cstdint>

namespace phoneapi {

class OwnedString {
 public:
  OwnedString() = default;
  ~OwnedString() { Clear(); }
  OwnedString(const OwnedString&) = delete;
  OwnedString& operator=(const OwnedString&) = delete;

  // A null source gives a null string; otherwise a new copy of the text.
  [[nodiscard]] uint32_t Assign(const wchar_t* text);
  // Nothing when both hold the same string; otherwise a byte-exact copy of `other`.
  [[nodiscard]] uint32_t Assign(const OwnedString& other);
  // Appends `length` characters of `text`. Nothing when `text` is null, or when this
  // string is non-null and `length` is 0. RC_UNEXPECTED_EXCEPTION (string unchanged)
  // when the summed length overflows or the new string cannot be allocated.
  [[nodiscard]] uint32_t Append(const wchar_t* text, uint32_t length);
  void Clear();

  BSTR get() const { return value_; }
  bool IsNull() const { return value_ == nullptr; }
  uint32_t Length() const { return ::SysStringLen(value_); }

 private:
  BSTR value_ = nullptr;
};

}  // namespace phoneapi
