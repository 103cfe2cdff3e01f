#pragma once
// Windows metafiles and enhanced metafiles built record by record: the one
// builder the metafile tests share, written with TByteBuilder.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "byte_builder.h"

namespace lumeno::test {

// WMF records are a size in 16-bit words, a function, then 16-bit parameters
// (and bytes, padded to a word).
class TWmfBuilder {
 public:
  TWmfBuilder& Record(int function, const std::vector<int>& params, const TBuiltBytes& tail = {}) {
    const std::size_t words = 3 + params.size() + (tail.size() + 1) / 2;
    records_.U32(std::uint32_t(words)).U16(unsigned(function));
    for (int p : params) records_.U16(unsigned(p));
    records_.Bytes(tail);
    if (tail.size() % 2) records_.U8(0);
    return *this;
  }
  // SETBKCOLOR, SETTEXTCOLOR and the like: a COLORREF in two words.
  TWmfBuilder& Colour(int function, std::uint32_t c) { return Record(function, {int(c & 0xFFFF), int(c >> 16)}); }
  TWmfBuilder& Brush(int style, std::uint32_t c, int hatch = 0) {
    return Record(0x02FC, {style, int(c & 0xFFFF), int(c >> 16), hatch});
  }
  TWmfBuilder& Pen(int style, int width, std::uint32_t c) {
    return Record(0x02FA, {style, width, 0, int(c & 0xFFFF), int(c >> 16)});
  }
  TWmfBuilder& Select(int index) { return Record(0x012D, {index}); }
  TWmfBuilder& Rectangle(int l, int t, int r, int b) { return Record(0x041B, {b, r, t, l}); }
  // A null pen and a solid brush, selected as objects 0 and 1.
  TWmfBuilder& Solid(std::uint32_t c) { return Pen(5, 0, 0).Select(0).Brush(0, c).Select(1); }

  const TBuiltBytes& Records() const { return records_.Data(); }
  void ClearRecords() { records_ = TByteBuilder(); }

  // The whole file: a placeable header (with its checksum) when asked for,
  // META_HEADER, the records and META_EOF.
  TBuiltBytes File(bool placeable = true, int left = 0, int top = 0, int right = 100, int bottom = 100,
                   int inch = 96) const {
    TByteBuilder b;
    if (placeable) {
      b.U32(0x9AC6CDD7).U16(0).U16(unsigned(left)).U16(unsigned(top)).U16(unsigned(right)).U16(unsigned(bottom));
      b.U16(unsigned(inch)).U32(0);
      unsigned sum = 0;
      for (std::size_t i = 0; i + 1 < b.Size(); i += 2) sum ^= Read16At(b.Data(), i);
      b.U16(sum);
    }
    const std::size_t words = 9 + Records().size() / 2 + 3;
    b.U16(1).U16(9).U16(0x0300).U32(std::uint32_t(words)).U16(16).U32(64).U16(0);
    return b.Bytes(Records()).U32(3).U16(0);
  }

 private:
  TByteBuilder records_;
};

// EMF records are a type and a size in bytes, then 32-bit fields (and bytes,
// padded to four).
class TEmfBuilder {
 public:
  TEmfBuilder& Record(std::uint32_t type, const std::vector<std::int32_t>& fields, const TBuiltBytes& tail = {}) {
    records_.U32(type).U32(std::uint32_t(8 + 4 * fields.size() + ((tail.size() + 3) & ~std::size_t(3))));
    for (std::int32_t f : fields) records_.U32(std::uint32_t(f));
    records_.Bytes(tail);
    while (records_.Size() % 4) records_.U8(0);
    ++count_;
    return *this;
  }
  // SELECTOBJECT of the null pen, and a solid brush created and selected as 1.
  TEmfBuilder& Solid(std::uint32_t c) {
    return Record(37, {std::int32_t(0x80000008)}).Record(39, {1, 0, std::int32_t(c), 0}).Record(37, {1});
  }
  // A record of an XFORM (six floats) and perhaps a mode.
  TEmfBuilder& Transform(std::uint32_t type, std::initializer_list<float> xform, const std::vector<std::int32_t>& mode = {}) {
    TByteBuilder x;
    for (float f : xform) x.F32(f);
    for (std::int32_t m : mode) x.U32(std::uint32_t(m));
    return Record(type, {}, x);
  }

  const TBuiltBytes& Records() const { return records_.Data(); }

  // EMR_HEADER with the frame (0.01 mm) and bounds given, the records and
  // EMR_EOF. A 100 x 100 pixel device of 100 x 100 mm gives one pixel per
  // millimetre, one logical unit per pixel in MM_TEXT.
  TBuiltBytes File(const std::vector<std::int32_t>& frame = {0, 0, 10000, 10000},
                   const std::vector<std::int32_t>& bounds = {0, 0, 99, 99}) const {
    TByteBuilder b;
    b.U32(1).U32(88);
    for (std::int32_t v : bounds) b.U32(std::uint32_t(v));
    for (std::int32_t v : frame) b.U32(std::uint32_t(v));
    b.U32(0x464D4520).U32(0x10000).U32(std::uint32_t(88 + records_.Size() + 20)).U32(std::uint32_t(count_ + 1));
    b.U16(4).U16(0).U32(0).U32(0).U32(0);
    b.U32(100).U32(100).U32(100).U32(100);
    return b.Bytes(records_.Data()).U32(14).U32(20).U32(0).U32(16).U32(20);  // EMR_EOF
  }

 private:
  TByteBuilder records_;
  int count_ = 1;
};

}  // namespace lumeno::test
