#pragma once
// Builds small TIFF files in either byte order for the reader's tests.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "byte_builder.h"
#include "platform/types.h"

namespace lumeno::test {

class TiffBuilder {
 public:
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count;
    TBytes field;  // the 4 bytes of the value field, in the file's order
  };

  class Ifd {
   public:
    explicit Ifd(TiffBuilder& file) : file_(file) {}
    // A SHORT or LONG held in the field.
    Ifd& Short(std::uint16_t tag, std::uint16_t value) {
      entries_.push_back({tag, 3, 1, file_.shortsField({value})});
      return *this;
    }
    Ifd& Long(std::uint16_t tag, std::uint32_t value) {
      entries_.push_back({tag, 4, 1, file_.longField(value)});
      return *this;
    }
    // SHORT values: in the field when they fit, else appended to the file.
    Ifd& Shorts(std::uint16_t tag, const std::vector<std::uint16_t>& values) {
      entries_.push_back({tag, 3, std::uint32_t(values.size()),
                          values.size() <= 2 ? file_.shortsField(values) : file_.longField(file_.Append16(values))});
      return *this;
    }
    Ifd& Longs(std::uint16_t tag, const std::vector<std::uint32_t>& values) {
      entries_.push_back({tag, 4, std::uint32_t(values.size()),
                          file_.longField(values.size() == 1 ? values[0] : file_.Append32(values))});
      return *this;
    }
    // Any entry with its 4-byte field given as a 32-bit number (an offset).
    Ifd& Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field) {
      entries_.push_back({tag, type, count, file_.longField(field)});
      return *this;
    }
    // Appends the pixel data as one strip and points StripOffsets/StripByteCounts at it.
    Ifd& Strip(const TBytes& pixels) {
      const std::uint32_t at = file_.Append(pixels);
      Long(273, at);
      Long(279, std::uint32_t(pixels.size()));
      return *this;
    }
    // Writes the directory at the end of the file and links it into the chain.
    std::uint32_t Add() { return file_.addIfd(entries_); }

   private:
    TiffBuilder& file_;
    std::vector<Entry> entries_;
  };

  explicit TiffBuilder(bool littleEndian = true) : little_(littleEndian) {
    bytes_.Text(little_ ? "II" : "MM");
    word(bytes_, 42);
    dword(bytes_, 0);
  }

  Ifd NewIfd() { return Ifd(*this); }

  std::uint32_t Append(const TBytes& data) {
    const auto at = std::uint32_t(bytes_.Size());
    bytes_.Bytes(data);
    return at;
  }
  std::uint32_t Append16(const std::vector<std::uint16_t>& values) {
    TByteBuilder data;
    for (std::uint16_t v : values) word(data, v);
    return Append(data);
  }
  std::uint32_t Append32(const std::vector<std::uint32_t>& values) {
    TByteBuilder data;
    for (std::uint32_t v : values) dword(data, v);
    return Append(data);
  }

  // Overwrites the next-directory offset of a directory (to make loops).
  void SetNext(std::uint32_t ifd, std::uint32_t next) {
    const std::uint16_t count = little_ ? Read16At(bytes_.Data(), ifd) : ReadBe16At(bytes_.Data(), ifd);
    writeLongAt(ifd + 2 + 12 * std::size_t(count), next);
  }
  void SetFirstIfd(std::uint32_t offset) { writeLongAt(4, offset); }

  const TBytes& Bytes() const { return bytes_.Data(); }
  TBytes& MutableBytes() { return bytes_.Data(); }

 private:
  // Appends in the file's byte order.
  void word(TByteBuilder& b, unsigned v) const { little_ ? b.U16(v) : b.Be16(v); }
  void dword(TByteBuilder& b, std::uint32_t v) const { little_ ? b.U32(v) : b.Be32(v); }
  void writeLongAt(std::size_t at, std::uint32_t v) {
    little_ ? Write32At(bytes_.Data(), at, v) : WriteBe32At(bytes_.Data(), at, v);
  }
  TBytes shortsField(const std::vector<std::uint16_t>& values) const {
    TByteBuilder f;
    for (std::uint16_t v : values) word(f, v);
    return f.PadTo(4);
  }
  TBytes longField(std::uint32_t v) const {
    TByteBuilder f;
    dword(f, v);
    return f;
  }

  std::uint32_t addIfd(const std::vector<Entry>& entries) {
    if (bytes_.Size() % 2) bytes_.U8(0);
    const auto at = std::uint32_t(bytes_.Size());
    word(bytes_, unsigned(entries.size()));
    for (const Entry& e : entries) {
      word(bytes_, e.tag);
      word(bytes_, e.type);
      dword(bytes_, e.count);
      bytes_.Bytes(e.field);
    }
    dword(bytes_, 0);
    if (lastIfd_ == 0)
      SetFirstIfd(at);
    else
      SetNext(lastIfd_, at);
    lastIfd_ = at;
    return at;
  }

  bool little_;
  TByteBuilder bytes_;
  std::uint32_t lastIfd_ = 0;
};

}  // namespace lumeno::test
