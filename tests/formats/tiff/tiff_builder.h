#pragma once
// Builds small TIFF files in either byte order for the reader's tests.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/types.h"

namespace lumeno::test {

class TiffBuilder {
 public:
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count;
    std::uint8_t field[4];
  };

  class Ifd {
   public:
    explicit Ifd(TiffBuilder& file) : file_(file) {}
    // A SHORT or LONG held in the field.
    Ifd& Short(std::uint16_t tag, std::uint16_t value) {
      Entry e{tag, 3, 1, {}};
      file_.put16(e.field, value);
      entries_.push_back(e);
      return *this;
    }
    Ifd& Long(std::uint16_t tag, std::uint32_t value) {
      Entry e{tag, 4, 1, {}};
      file_.put32(e.field, value);
      entries_.push_back(e);
      return *this;
    }
    // SHORT values: in the field when they fit, else appended to the file.
    Ifd& Shorts(std::uint16_t tag, const std::vector<std::uint16_t>& values) {
      Entry e{tag, 3, std::uint32_t(values.size()), {}};
      if (values.size() <= 2) {
        for (std::size_t i = 0; i < values.size(); ++i) file_.put16(e.field + 2 * i, values[i]);
      } else {
        file_.put32(e.field, file_.Append16(values));
      }
      entries_.push_back(e);
      return *this;
    }
    Ifd& Longs(std::uint16_t tag, const std::vector<std::uint32_t>& values) {
      Entry e{tag, 4, std::uint32_t(values.size()), {}};
      if (values.size() == 1)
        file_.put32(e.field, values[0]);
      else
        file_.put32(e.field, file_.Append32(values));
      entries_.push_back(e);
      return *this;
    }
    // Any entry with its 4-byte field given as a 32-bit number (an offset).
    Ifd& Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field) {
      Entry e{tag, type, count, {}};
      file_.put32(e.field, field);
      entries_.push_back(e);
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
    bytes_ = {std::uint8_t(little_ ? 'I' : 'M'), std::uint8_t(little_ ? 'I' : 'M'), 0, 0, 0, 0, 0, 0};
    put16(bytes_.data() + 2, 42);
  }

  Ifd NewIfd() { return Ifd(*this); }

  std::uint32_t Append(const TBytes& data) {
    const auto at = std::uint32_t(bytes_.size());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return at;
  }
  std::uint32_t Append16(const std::vector<std::uint16_t>& values) {
    TBytes data(values.size() * 2);
    for (std::size_t i = 0; i < values.size(); ++i) put16(data.data() + 2 * i, values[i]);
    return Append(data);
  }
  std::uint32_t Append32(const std::vector<std::uint32_t>& values) {
    TBytes data(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) put32(data.data() + 4 * i, values[i]);
    return Append(data);
  }

  // Overwrites the next-directory offset of a directory (to make loops).
  void SetNext(std::uint32_t ifd, std::uint32_t next) {
    std::uint16_t count = get16(bytes_.data() + ifd);
    put32(bytes_.data() + ifd + 2 + 12 * count, next);
  }
  void SetFirstIfd(std::uint32_t offset) { put32(bytes_.data() + 4, offset); }

  const TBytes& Bytes() const { return bytes_; }
  TBytes& MutableBytes() { return bytes_; }

  void put16(std::uint8_t* p, std::uint16_t v) const {
    if (little_) {
      p[0] = std::uint8_t(v);
      p[1] = std::uint8_t(v >> 8);
    } else {
      p[0] = std::uint8_t(v >> 8);
      p[1] = std::uint8_t(v);
    }
  }
  void put32(std::uint8_t* p, std::uint32_t v) const {
    for (int i = 0; i < 4; ++i) p[little_ ? i : 3 - i] = std::uint8_t(v >> (8 * i));
  }
  std::uint16_t get16(const std::uint8_t* p) const {
    return little_ ? std::uint16_t(p[0] | (p[1] << 8)) : std::uint16_t((p[0] << 8) | p[1]);
  }

 private:
  std::uint32_t addIfd(const std::vector<Entry>& entries) {
    if (bytes_.size() % 2) bytes_.push_back(0);
    const auto at = std::uint32_t(bytes_.size());
    TBytes ifd(2 + 12 * entries.size() + 4, 0);
    put16(ifd.data(), std::uint16_t(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::uint8_t* p = ifd.data() + 2 + 12 * i;
      put16(p, entries[i].tag);
      put16(p + 2, entries[i].type);
      put32(p + 4, entries[i].count);
      for (int k = 0; k < 4; ++k) p[8 + k] = entries[i].field[k];
    }
    Append(ifd);
    if (lastIfd_ == 0)
      SetFirstIfd(at);
    else
      SetNext(lastIfd_, at);
    lastIfd_ = at;
    return at;
  }

  bool little_;
  TBytes bytes_;
  std::uint32_t lastIfd_ = 0;
};

}  // namespace lumeno::test
