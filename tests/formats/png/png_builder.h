#pragma once
// PNG files built byte by byte for the tests: chunks with their CRC.
#include <zlib.h>

#include <string_view>

#include "byte_builder.h"
#include "platform/types.h"

namespace lumeno::test {

// Length, type, data and the CRC of type and data (PNG, 5.3).
inline TBytes PngChunk(const char* type, const TBytes& data) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  // zlib starts over when given no buffer, as an empty vector's data() may be.
  if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));
  return TByteBuilder().Be32(std::uint32_t(data.size())).Text(std::string_view(type, 4)).Bytes(data).Be32(std::uint32_t(crc));
}

inline const TBytes kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace lumeno::test
