#pragma once
// A file's structure as a tree of byte ranges: what the hex viewer's panel
// and `--structure` show. The readers beside each codec fill it; every read
// goes through TStructureReader, which never reads past the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace lumeno {

struct TStructureNode {
  std::size_t Offset = 0;
  std::size_t Length = 0;
  std::string Name;
  std::string Value;  // empty when the element has none
  std::vector<TStructureNode> Children;

  TStructureNode& Add(std::size_t offset, std::size_t length, std::string name, std::string value = {});
};

struct TFileStructure {
  std::string Format;               // "BMP", "GIF", ... ; empty when none matched
  std::vector<TStructureNode> Roots;
  // Empty when the whole file was read; otherwise why reading stopped (what
  // could be read is in Roots).
  std::string Error;
};

// Raised inside a reader when the file ends early or holds an impossible
// value; the top-level reader catches it and records the message.
struct EStructureStop {
  std::string Message;
};

// Bounded little- or big-endian reads over a byte span.
class TStructureReader {
 public:
  explicit TStructureReader(ByteSpan data, bool bigEndian = false) : data_(data), big_(bigEndian) {}

  std::size_t Size() const { return data_.size(); }
  bool BigEndian() const { return big_; }
  void SetBigEndian(bool big) { big_ = big; }
  // Whether `count` bytes at `offset` lie inside the data (overflow-safe).
  bool Has(std::size_t offset, std::size_t count) const {
    return offset <= data_.size() && count <= data_.size() - offset;
  }
  // The reads raise EStructureStop("... at offset X") when out of range.
  std::uint8_t U8(std::size_t offset) const;
  std::uint16_t U16(std::size_t offset) const;
  std::uint32_t U32(std::size_t offset) const;
  std::int32_t I32(std::size_t offset) const { return std::int32_t(U32(offset)); }
  std::int16_t I16(std::size_t offset) const { return std::int16_t(U16(offset)); }
  ByteSpan Bytes(std::size_t offset, std::size_t count) const;
  // Raises EStructureStop with `what` when the range is not inside the data.
  void Require(std::size_t offset, std::size_t count, const std::string& what) const;

 private:
  ByteSpan data_;
  bool big_;
};

// The hex viewer's offset column text: eight upper-case hexadecimal digits
// and a colon ("00000010:").
std::string HexOffsetText(std::uint64_t offset);

// Bytes as a printable value: printable ASCII kept, '\\' and '"' escaped,
// control characters and bytes of 0x7F and above C-escaped ("\n", "\x9A").
std::string EscapeStructureText(ByteSpan bytes);
std::string EscapeStructureText(const std::string& text);

// "0x%0*X" of a value.
std::string HexValue(std::uint32_t value, int digits = 0);

// The tree as lines: offset text, a space, the length in decimal, a space, the
// name indented two spaces per level, then ": " and the value when there is one.
std::string FormatStructureLines(const TFileStructure& structure);

// Runs a reader body, turning EStructureStop into the structure's error.
template <class Body>
void ReadStructureGuarded(TFileStructure& out, Body body) {
  try {
    body();
  } catch (const EStructureStop& stop) {
    out.Error = stop.Message;
  }
}

}  // namespace lumeno
