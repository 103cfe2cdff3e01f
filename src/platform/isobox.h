#pragma once
// Boxes of the ISO base media file format (ISO/IEC 14496-12, 4.2), the
// container of HEIF, AVIF and JPEG XL files: a 32-bit big-endian size and a
// four-character type; size 1 means a 64-bit size follows the type, size 0
// that the box runs to the end of what holds it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/bytereader.h"
#include "platform/structure.h"

namespace lumeno {

struct TIsoBox {
  std::size_t Offset = 0;
  std::size_t Size = 0;        // header included; cut to the container
  bool Cut = false;            // the declared size runs past the container
  std::uint64_t Declared = 0;  // the size the header gives
  bool ToEnd = false;          // size 0: to the end of the container
  std::size_t HeaderSize = 8;  // 8, or 16 with a 64-bit size
  std::uint32_t Type = 0;

  std::size_t Content() const { return Offset + HeaderSize; }
  std::size_t End() const { return Offset + Size; }
  bool Is(const char (&fourcc)[5]) const;
};

// The four characters as text, escaped where they are not printable.
std::string FourccText(std::uint32_t type);

// Reads the box header at `offset` of a big-endian reader, for a box that
// should end by `end`. Raises EStructureStop naming the box when its header
// does not fit or its size is smaller than the header; a box whose size runs
// past `end` comes back cut there (the reader shows what is there, then stops
// with RunsPastEnd).
TIsoBox ReadIsoBox(const TByteReader& r, std::size_t offset, std::size_t end);

// "The mdat box at offset 00000020 runs past the end of the file".
std::string BoxRunsPastEnd(const TIsoBox& box, const std::string& container);

// The header's fields as children of `node`: size (and large size), type.
void AddIsoBoxHeader(TStructureNode& node, const TIsoBox& box);

}  // namespace lumeno
