#pragma once
// The bytes of the phone service's messages: a writer that appends fields and a reader
// that takes them back, never reading past the message it was given.
//
// Typical usage:
//   WireWriter out;
//   out.U32(result);
//   out.Text(L"+4930555123");
//   WireReader in(bytes.data(), bytes.size());
//   uint32_t result = 0;
//   std::wstring number;
//   if (!in.U32(&result) || !in.Text(&number, kMaxText) || !in.AtEnd()) ... malformed ...
//
// Numbers are little-endian and of fixed width; a text is its length in UTF-16 units
// (32 bits) and the units; an optional text is a presence byte (0 or 1) before it. The
// reader distrusts what it reads: a length is checked against the bytes left before
// anything is allocated for it, and every text against the limit its caller names, so a
// malformed message costs a false result and never more memory than the message itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simphone {

class WireWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) { Raw(&v, sizeof v); }
  void U32(uint32_t v) { Raw(&v, sizeof v); }
  void U64(uint64_t v) { Raw(&v, sizeof v); }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void Text(const std::wstring& text);
  void OptionalText(const std::optional<std::wstring>& text);
  // UTF-8 (or any bytes) with a 32-bit length.
  void Bytes(const std::string& bytes);
  void Raw(const void* data, size_t size);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

class WireReader {
 public:
  WireReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Each returns false, and leaves the reader failed, when the field does not fit.
  bool U8(uint8_t* v) { return Raw(v, sizeof *v); }
  bool U16(uint16_t* v) { return Raw(v, sizeof *v); }
  bool U32(uint32_t* v) { return Raw(v, sizeof *v); }
  bool U64(uint64_t* v) { return Raw(v, sizeof *v); }
  // A presence or flag byte: 0 or 1, nothing else.
  bool Bool(bool* v);
  // A text of at most maxUnits UTF-16 units.
  bool Text(std::wstring* text, size_t maxUnits);
  bool OptionalText(std::optional<std::wstring>* text, size_t maxUnits);
  bool Bytes(std::string* bytes, size_t maxBytes);
  bool Raw(void* out, size_t size);
  // A count of elements that each take at least minElementBytes: at most what the bytes
  // left can hold and at most max.
  bool Count(uint32_t* count, size_t minElementBytes, uint32_t max);

  bool AtEnd() const { return ok_ && offset_ == size_; }
  bool ok() const { return ok_; }
  size_t left() const { return ok_ ? size_ - offset_ : 0; }

 private:
  bool Fail() { return ok_ = false; }
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
  bool ok_ = true;
};

}  // namespace simphone
