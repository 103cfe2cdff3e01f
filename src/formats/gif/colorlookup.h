#pragma once
// Colour lookups for colour reduction: each maps a colour to a palette index
// and the palette colour of that index. No Qt.
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace lumeno {

struct TLookupColor {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  friend bool operator==(const TLookupColor&, const TLookupColor&) = default;
};

class TColorLookup {
 public:
  virtual ~TColorLookup() = default;
  // Palette index for (red, green, blue); `color` receives that entry's colour.
  virtual int Lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     TLookupColor& color) = 0;
  virtual int Colors() const = 0;
};

// Nearest colour of an arbitrary palette through a 15-bit inverse table: each
// 5-5-5 cell remembers one palette entry, chosen once, so the search runs once
// per cell rather than once per pixel.
class TFastColorLookup : public TColorLookup {
 public:
  static constexpr std::uint16_t EmptyCell = 0xFFFF;
  // Up to the first 256 entries of `palette`.
  explicit TFastColorLookup(const TPalette& palette);
  int Lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
             TLookupColor& color) override;
  int Colors() const override { return int(palette_.size()); }

  static int Key(int red, int green, int blue) {
    return (red >> 3) + ((green >> 3) << 5) + ((blue >> 3) << 10);
  }
  std::uint16_t Cell(int key) const { return cells_[std::size_t(key)]; }

 private:
  int Nearest(int red, int green, int blue) const;
  std::vector<TLookupColor> palette_;
  std::vector<std::uint16_t> cells_;  // 32768 cells
};

// The 6 x 6 x 6 cube of multiples of 51, entry 36 r + 6 g + b.
class TNetscapeColorLookup : public TColorLookup {
 public:
  int Lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
             TLookupColor& color) override {
    const int r = (red + 3) / 51, g = (green + 3) / 51, b = (blue + 3) / 51;
    color = {std::uint8_t(51 * r), std::uint8_t(51 * g), std::uint8_t(51 * b)};
    return 36 * r + 6 * g + b;
  }
  int Colors() const override { return 216; }
};

// 256 greys by luminance weights 77, 150, 29 (of 256).
class TGrayScaleLookup : public TColorLookup {
 public:
  int Lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
             TLookupColor& color) override {
    const int grey = (77 * red + 150 * green + 29 * blue) >> 8;
    color = {std::uint8_t(grey), std::uint8_t(grey), std::uint8_t(grey)};
    return grey;
  }
  int Colors() const override { return 256; }
};

// Black below half luminance (weights as the grey lookup), white from there.
class TMonochromeLookup : public TColorLookup {
 public:
  int Lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
             TLookupColor& color) override {
    if (77 * red + 150 * green + 29 * blue < 32513) {
      color = {0, 0, 0};
      return 0;
    }
    color = {255, 255, 255};
    return 1;
  }
  int Colors() const override { return 2; }
};

}  // namespace lumeno
