#include "base/owned_string.h"

#include <cstring>
#include <limits>

#include "phoneapi.h"

namespace phoneapi {

// Copies a raw text (null gives null); the old value goes only once the copy exists.
uint32_t OwnedString::Assign(const wchar_t* text) {
  BSTR copy = nullptr;
  if (text != nullptr) {
    copy = ::SysAllocString(text);
    if (copy == nullptr) return RC_UNEXPECTED_EXCEPTION;
  }
  Clear();
  value_ = copy;
  return RC_OK;
}

// Copies another owned string byte for byte, unless both hold the same string.
uint32_t OwnedString::Assign(const OwnedString& other) {
  if (value_ == other.value_) return RC_OK;
  BSTR copy = nullptr;
  if (other.value_ != nullptr) {
    copy = ::SysAllocStringByteLen(reinterpret_cast<const char*>(other.value_), ::SysStringByteLen(other.value_));
    if (copy == nullptr) return RC_UNEXPECTED_EXCEPTION;
  }
  Clear();
  value_ = copy;
  return RC_OK;
}

// Replaces the string by itself followed by `length` characters of `text`.
uint32_t OwnedString::Append(const wchar_t* text, uint32_t length) {
  if (text == nullptr) return RC_OK;
  if (value_ != nullptr && length == 0) return RC_OK;
  const uint32_t oldLength = ::SysStringLen(value_);
  // SysAllocStringLen takes an unsigned count but the string's byte length must stay
  // representable in its 32-bit prefix.
  constexpr uint32_t kMaxLength = std::numeric_limits<uint32_t>::max() / sizeof(wchar_t) - 1;
  if (length > kMaxLength || oldLength > kMaxLength - length) return RC_UNEXPECTED_EXCEPTION;
  BSTR joined = ::SysAllocStringLen(nullptr, oldLength + length);
  if (joined == nullptr) return RC_UNEXPECTED_EXCEPTION;
  if (oldLength != 0) std::memcpy(joined, value_, oldLength * sizeof(wchar_t));
  if (length != 0) std::memcpy(joined + oldLength, text, length * sizeof(wchar_t));
  joined[oldLength + length] = L'\0';
  Clear();
  value_ = joined;
  return RC_OK;
}

// Releases the string; the owner holds null afterwards.
void OwnedString::Clear() {
  if (value_ != nullptr) ::SysFreeString(value_);
  value_ = nullptr;
}

}  // namespace phoneapi
