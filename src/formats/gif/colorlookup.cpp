#include "formats/gif/colorlookup.h"

#include <cstdlib>

namespace lumeno {

TFastColorLookup::TFastColorLookup(const TPalette& palette) : cells_(32768, EmptyCell) {
  const std::size_t n = palette.size() < 256 ? palette.size() : 256;
  palette_.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TRGBQuad& q = palette[i];
    palette_.push_back({q.Red, q.Green, q.Blue});
    // The first entry of a cell owns it, so an exact palette colour finds itself
    // (or the earlier entry sharing its cell).
    std::uint16_t& cell = cells_[std::size_t(Key(q.Red, q.Green, q.Blue))];
    if (cell == EmptyCell) cell = std::uint16_t(i);
  }
}

int TFastColorLookup::Nearest(int red, int green, int blue) const {
  int best = 0;
  int bestDistance = 196608;
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const TLookupColor& c = palette_[i];
    const int d = std::abs(c.Red - red) + std::abs(c.Green - green) + std::abs(c.Blue - blue);
    if (d < bestDistance) {  // strict: the lowest index wins a tie
      bestDistance = d;
      best = int(i);
    }
  }
  return best;
}

int TFastColorLookup::Lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                             TLookupColor& color) {
  std::uint16_t& cell = cells_[std::size_t(Key(red, green, blue))];
  if (cell == EmptyCell) {
    if (palette_.empty()) {
      color = {0, 0, 0};
      return 0;
    }
    cell = std::uint16_t(Nearest(red, green, blue));
  }
  color = palette_[cell];
  return cell;
}

}  // namespace lumeno
