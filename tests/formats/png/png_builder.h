#pragma once
// PNG files built byte by byte for the tests: chunks with their CRC.
#include <zlib.h>

#include "platform/types.h"

namespace lumeno::test {

inline TBytes Be32(std::uint32_t v) {
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

inline std::uint32_t GetBe32(const TBytes& b, std::size_t at) {
  return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// Length, type, data and the CRC of type and data (PNG, 5.3).
inline TBytes PngChunk(const char* type, const TBytes& data) {
  TBytes out = Be32(std::uint32_t(data.size()));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  // zlib starts over when given no buffer, as an empty vector's data() may be.
  if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));
  const TBytes c = Be32(std::uint32_t(crc));
  out.insert(out.end(), c.begin(), c.end());
  return out;
}

inline const TBytes kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace lumeno::test
