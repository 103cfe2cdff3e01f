#pragma once
// The decoded-size limit every decoder is handed: a picture of more pixels is
// refused before its memory is allocated, with a message naming its size and
// the limit. The user may raise the limit ("maxmegapixels" in the settings);
// its default lives here only.
#include <cstdint>
#include <string>

namespace lumeno {

inline constexpr int kDefaultMaxMegapixels = 178;

struct TDecodeLimits {
  // Megapixels of a million pixels each.
  int MaxMegapixels = kDefaultMaxMegapixels;

  std::uint64_t MaxPixels() const {
    return MaxMegapixels <= 0 ? 0 : std::uint64_t(MaxMegapixels) * 1000000u;
  }
  bool Allows(std::uint64_t width, std::uint64_t height) const {
    // Widths and heights come from 16- or 32-bit fields: the product cannot wrap.
    return width * height <= MaxPixels();
  }
};

// "Picture too large: 16384 x 16384 pixels (268 megapixels) is more than the
// limit of 178 megapixels".
std::string PictureTooLargeMessage(std::uint64_t width, std::uint64_t height, const TDecodeLimits& limits);

}  // namespace lumeno
