#pragma once
// TByteReader: little- or big-endian values read from a span of bytes, every
// read checked against its end, both at a position (random access) and from a
// cursor (a stream). A read outside the span calls the owner's failure, which
// raises the owner's own error ("Premature end of data", "Icon image is not
// valid", ...); the reader never returns garbage.
//
// A reader may be given a read observer (the structure panel's tree). Its
// named reads then tell the observer each field as they read it, so a field's
// offset is written once, where it is read; without an observer a named read
// costs what a plain one does and builds no text. No Qt.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/structure.h"
#include "platform/types.h"

namespace lumeno {

enum class TByteOrder : std::uint8_t { LittleEndian, BigEndian };

// Two and four bytes at `p` as a number, for readers whose bytes come from
// elsewhere (a file read in windows) and for TByteReader itself.
inline std::uint16_t LoadU16(const std::uint8_t* p, TByteOrder order) {
  return order == TByteOrder::LittleEndian ? std::uint16_t(p[0] | (p[1] << 8)) : std::uint16_t((p[0] << 8) | p[1]);
}
inline std::uint32_t LoadU32(const std::uint8_t* p, TByteOrder order) {
  const std::uint32_t a = p[0], b = p[1], c = p[2], d = p[3];
  return order == TByteOrder::LittleEndian ? a | (b << 8) | (c << 16) | (d << 24) : (a << 24) | (b << 16) | (c << 8) | d;
}

// How a named read shows its value when nobody says otherwise: in decimal.
struct TDecimalText {
  template <class T>
  std::string operator()(T value) const {
    return std::to_string(value);
  }
};

class TByteReader {
 public:
  // Raises the owner's error; `end` is the offset (as reported) where the
  // bytes end, for a message that says so. It must not return.
  using TFailure = void (*)(std::size_t end);

  // `base`: the offset of data[0] in what the observer is shown (the file),
  // when the span is a part of it.
  TByteReader(ByteSpan data, TFailure failure, TReadObserver* observer = nullptr, std::size_t base = 0,
              TByteOrder order = TByteOrder::LittleEndian)
      : data_(data), failure_(failure), observer_(observer), base_(base), order_(order) {}

  ByteSpan Data() const { return data_; }
  std::size_t Size() const { return data_.size(); }
  std::size_t Base() const { return base_; }
  TByteOrder Order() const { return order_; }
  void SetOrder(TByteOrder order) { order_ = order; }
  // True when n bytes from `offset` lie inside the span (never overflows).
  bool Has(std::size_t offset, std::size_t n) const { return offset <= data_.size() && n <= data_.size() - offset; }

  // ---- at a position
  std::uint8_t U8At(std::size_t offset) const {
    Need(offset, 1);
    return data_[offset];
  }
  std::uint16_t U16At(std::size_t offset) const {
    Need(offset, 2);
    return LoadU16(data_.data() + offset, order_);
  }
  std::uint32_t U32At(std::size_t offset) const {
    Need(offset, 4);
    return LoadU32(data_.data() + offset, order_);
  }
  std::int16_t I16At(std::size_t offset) const { return std::int16_t(U16At(offset)); }
  std::int32_t I32At(std::size_t offset) const { return std::int32_t(U32At(offset)); }
  const std::uint8_t* BytesAt(std::size_t offset, std::size_t n) const {
    Need(offset, n);
    return data_.data() + offset;
  }
  ByteSpan SpanAt(std::size_t offset, std::size_t n) const { return ByteSpan(BytesAt(offset, n), n); }

  // ---- named: the value read is told to the observer, shown by `show`
  template <class Show = TDecimalText>
  std::uint8_t U8At(std::size_t offset, const char* name, Show&& show = {}) const {
    return reported(offset, 1, name, U8At(offset), show);
  }
  template <class Show = TDecimalText>
  std::uint16_t U16At(std::size_t offset, const char* name, Show&& show = {}) const {
    return reported(offset, 2, name, U16At(offset), show);
  }
  template <class Show = TDecimalText>
  std::uint32_t U32At(std::size_t offset, const char* name, Show&& show = {}) const {
    return reported(offset, 4, name, U32At(offset), show);
  }
  template <class Show = TDecimalText>
  std::int16_t I16At(std::size_t offset, const char* name, Show&& show = {}) const {
    return reported(offset, 2, name, I16At(offset), show);
  }
  template <class Show = TDecimalText>
  std::int32_t I32At(std::size_t offset, const char* name, Show&& show = {}) const {
    return reported(offset, 4, name, I32At(offset), show);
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
  template <class Show = TDecimalText>
  std::uint8_t U8(const char* name, Show&& show = {}) {
    const std::uint8_t v = U8At(pos_, name, show);
    pos_ += 1;
    return v;
  }
  template <class Show = TDecimalText>
  std::uint16_t U16(const char* name, Show&& show = {}) {
    const std::uint16_t v = U16At(pos_, name, show);
    pos_ += 2;
    return v;
  }
  template <class Show = TDecimalText>
  std::uint32_t U32(const char* name, Show&& show = {}) {
    const std::uint32_t v = U32At(pos_, name, show);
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

  // Refuses what is being read: with an observer the reason, why(), as
  // EStructureStop; without one `plain` as EInvalidGraphic, and no text built.
  template <class Why>
  [[noreturn]] void Refuse(const char* plain, Why&& why) const {
    if (observer_) throw EStructureStop{why()};
    throw EInvalidGraphic(plain);
  }

  // ---- telling the observer (nothing without one); offsets are in the span
  TReadObserver* Observer() const { return observer_; }
  bool Reporting() const { return observer_ != nullptr; }
  void Open(std::size_t offset, const char* name, std::string value = {}, std::size_t size = 0) const {
    if (observer_) observer_->Open(base_ + offset, name, std::move(value), size);
  }
  void Close(std::size_t end) const {
    if (observer_) observer_->Close(base_ + end);
  }
  void Field(std::size_t offset, std::size_t length, const char* name, std::string value = {}) const {
    if (observer_) observer_->Field(base_ + offset, length, name, std::move(value));
  }
  void Cut(std::size_t offset, std::size_t length, const char* name, std::string value = {}) const {
    if (observer_) observer_->Cut(base_ + offset, length, name, std::move(value));
  }

 private:
  void Need(std::size_t offset, std::size_t n) const {
    if (!Has(offset, n)) {
      failure_(base_ + data_.size());
      std::abort();  // a failure that returned
    }
  }
  template <class T, class Show>
  T reported(std::size_t offset, std::size_t length, const char* name, T value, Show& show) const {
    if (observer_) observer_->Field(base_ + offset, length, name, show(value));
    return value;
  }

  ByteSpan data_;
  TFailure failure_;
  TReadObserver* observer_;
  std::size_t base_;
  std::size_t pos_ = 0;
  TByteOrder order_;
};

// A failure for structure readers: "File ends at offset 00000010 in the
// middle of a field", raised as EStructureStop.
[[noreturn]] void StopAtEndOfData(std::size_t end);

// For structure readers: raises EStructureStop "<what> at offset 0000001A
// runs past the end of the file" unless `count` bytes at `offset` are there.
void RequireBytes(const TByteReader& r, std::size_t offset, std::size_t count, const std::string& what);

}  // namespace lumeno
