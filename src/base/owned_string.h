#pragma once
// An owned system string (BSTR) as the device record holds its texts: null means absent,
// the string is released with SysFreeString when the owner goes or is reassigned.
//
// Typical usage:
//   OwnedString folder;
//   folder.Assign(L"\\\\");                 // a copy; throws on allocation failure
//   folder.Append(value, SysStringLen(value));
//   BSTR borrowed = folder.get();          // still owned by `folder`
//
// Do not pass a BSTR to Assign expecting ownership to be transferred: Assign copies.
#include <windows.h>
#include <oleauto.h>

#include <cstdint>

namespace phoneapi {

// Thrown by the string routines when a copy cannot be made; carries the HRESULT
// (0x8007000E out of memory, 0x80070057 bad argument, 0x80004005 anything else).
struct StringOperationFailure {
  HRESULT hresult;
};

class OwnedString {
 public:
  OwnedString() = default;
  ~OwnedString() { Clear(); }
  OwnedString(const OwnedString&) = delete;
  OwnedString& operator=(const OwnedString&) = delete;

  // A null source gives a null string; otherwise a new copy of the text.
  void Assign(const wchar_t* text);
  // Nothing when both hold the same string; otherwise a byte-exact copy of `other`.
  void Assign(const OwnedString& other);
  // Appends `length` characters of `text`. Nothing when `text` is null, or when this
  // string is non-null and `length` is 0. Returns 0, or 0x8007000E (string unchanged)
  // when the summed length overflows or the new string cannot be allocated.
  HRESULT Append(const wchar_t* text, uint32_t length);
  void Clear();

  BSTR get() const { return value_; }
  bool IsNull() const { return value_ == nullptr; }
  uint32_t Length() const { return ::SysStringLen(value_); }

 private:
  BSTR value_ = nullptr;
};

}  // namespace phoneapi
