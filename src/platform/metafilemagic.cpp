#include "platform/metafilemagic.h"

#include <cstdint>

namespace lumeno {

namespace {

std::uint16_t le16(ByteSpan d, std::size_t at) { return std::uint16_t(d[at] | (d[at + 1] << 8)); }
std::uint32_t le32(ByteSpan d, std::size_t at) { return le16(d, at) | (std::uint32_t(le16(d, at + 2)) << 16); }

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;

}  // namespace

bool LooksLikeWmf(ByteSpan data) {
  if (data.size() >= 4 && le32(data, 0) == kPlaceableKey) return true;
  // Standard header: type 1 (memory) or 2 (disk), 9 words long, version 1.0 or 3.0.
  return data.size() >= 18 && (le16(data, 0) == 1 || le16(data, 0) == 2) && le16(data, 2) == 9 &&
         (le16(data, 4) == 0x0100 || le16(data, 4) == 0x0300);
}

bool LooksLikeEmf(ByteSpan data) {
  // EMR_HEADER (type 1) with the " EMF" signature at offset 40.
  return data.size() >= 44 && le32(data, 0) == 1 && le32(data, 40) == 0x464D4520u;
}

}  // namespace lumeno
