#include "wire.h"

#include <cstring>

namespace simphone {

void WireWriter::Raw(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

void WireWriter::Text(const std::wstring& text) {
  U32(static_cast<uint32_t>(text.size()));
  Raw(text.data(), text.size() * sizeof(wchar_t));
}

void WireWriter::OptionalText(const std::optional<std::wstring>& text) {
  Bool(text.has_value());
  if (text) Text(*text);
}

void WireWriter::Bytes(const std::string& bytes) {
  U32(static_cast<uint32_t>(bytes.size()));
  Raw(bytes.data(), bytes.size());
}

bool WireReader::Raw(void* out, size_t size) {
  if (!ok_ || size > size_ - offset_) return Fail();
  if (size) std::memcpy(out, data_ + offset_, size);
  offset_ += size;
  return true;
}

bool WireReader::Bool(bool* v) {
  uint8_t b = 0;
  if (!U8(&b) || b > 1) return Fail();
  *v = b != 0;
  return true;
}

bool WireReader::Text(std::wstring* text, size_t maxUnits) {
  uint32_t units = 0;
  if (!U32(&units) || units > maxUnits || units > left() / sizeof(wchar_t)) return Fail();
  text->assign(units, L'\0');
  return Raw(text->data(), units * sizeof(wchar_t));
}

bool WireReader::OptionalText(std::optional<std::wstring>* text, size_t maxUnits) {
  bool present = false;
  if (!Bool(&present)) return false;
  if (!present) {
    text->reset();
    return true;
  }
  std::wstring value;
  if (!Text(&value, maxUnits)) return false;
  *text = std::move(value);
  return true;
}

bool WireReader::Bytes(std::string* bytes, size_t maxBytes) {
  uint32_t n = 0;
  if (!U32(&n) || n > maxBytes || n > left()) return Fail();
  bytes->assign(n, '\0');
  return Raw(bytes->data(), n);
}

bool WireReader::Count(uint32_t* count, size_t minElementBytes, uint32_t max) {
  if (!U32(count) || *count > max || (minElementBytes && *count > left() / minElementBytes)) return Fail();
  return true;
}

}  // namespace simphone
