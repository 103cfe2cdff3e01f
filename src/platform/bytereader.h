#pragma once
// TByteReader: little-endian values read from a span of bytes, every read
// checked against its end, both at a position (random access) and from a
// cursor (a stream). A read outside the span calls the owner's failure, which
// raises the owner's own error ("Premature end of data", "Icon image is not
// valid", ...); the reader never returns garbage. No Qt.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/types.h"

namespace lumeno {

class TByteReader {
 public:
  // Raises the owner's error; it must not return.
  using TFailure = void (*)();

  TByteReader(ByteSpan data, TFailure failure) : data_(data), failure_(failure) {}

  ByteSpan Data() const { return data_; }
  std::size_t Size() const { return data_.size(); }
  // True when n bytes from `offset` lie inside the span (never overflows).
  bool Has(std::size_t offset, std::size_t n) const { return offset <= data_.size() && n <= data_.size() - offset; }

  // ---- at a position
  std::uint8_t U8At(std::size_t offset) const {
    Need(offset, 1);
    return data_[offset];
  }
  std::uint16_t U16At(std::size_t offset) const {
    Need(offset, 2);
    return std::uint16_t(data_[offset] | (data_[offset + 1] << 8));
  }
  std::uint32_t U32At(std::size_t offset) const {
    Need(offset, 4);
    return std::uint32_t(data_[offset]) | (std::uint32_t(data_[offset + 1]) << 8) |
           (std::uint32_t(data_[offset + 2]) << 16) | (std::uint32_t(data_[offset + 3]) << 24);
  }
  std::int32_t I32At(std::size_t offset) const { return std::int32_t(U32At(offset)); }
  const std::uint8_t* BytesAt(std::size_t offset, std::size_t n) const {
    Need(offset, n);
    return data_.data() + offset;
  }

  // ---- from the cursor
  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return data_.size() - pos_; }
  // Moves the cursor; a position past the end stops at the end.
  void Seek(std::size_t position) { pos_ = position < data_.size() ? position : data_.size(); }
  std::uint8_t U8() {
    const std::uint8_t v = U8At(pos_);
    pos_ += 1;
    return v;
  }
  std::uint16_t U16() {
    const std::uint16_t v = U16At(pos_);
    pos_ += 2;
    return v;
  }
  std::uint32_t U32() {
    const std::uint32_t v = U32At(pos_);
    pos_ += 4;
    return v;
  }
  // The next n bytes, which stay in the span.
  const std::uint8_t* Take(std::size_t n) {
    const std::uint8_t* p = BytesAt(pos_, n);
    pos_ += n;
    return p;
  }
  void Skip(std::size_t n) { Take(n); }

 private:
  void Need(std::size_t offset, std::size_t n) const {
    if (!Has(offset, n)) {
      failure_();
      std::abort();  // a failure that returned
    }
  }

  ByteSpan data_;
  TFailure failure_;
  std::size_t pos_ = 0;
};

}  // namespace lumeno
