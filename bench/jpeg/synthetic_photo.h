#pragma once
// A deterministic photo-like picture for the JPEG benchmarks: smooth lighting,
// soft shapes with edges and fine sensor-like noise, so the coder meets the
// mix of flat and busy blocks a camera picture has (a pure gradient would
// code far too well, pure noise far too badly).
#include <cstdint>

#include "platform/bitmap.h"

namespace lumeno::bench {

inline TBitmap MakeSyntheticPhoto(int width, int height) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  std::uint32_t state = 0x9E3779B9u;
  auto noise = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return int(state % 25) - 12;
  };
  auto clamp = [](int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    const int sky = 255 - (y * 160) / height;
    for (int x = 0; x < width; ++x) {
      int r = sky - 40, g = sky - 10, b = sky;
      // Hills: a band of darker green below a wavy horizon.
      const int horizon = height / 2 + ((x * 7 / (width / 40 + 1)) % 120) - 60;
      if (y > horizon) {
        r = 60 + (x % 97);
        g = 110 + ((x / 3 + y / 5) % 60);
        b = 40 + (y % 37);
      }
      // Round "objects" on a grid, each with a hard edge.
      const int cx = (x % 500) - 250, cy = (y % 500) - 250;
      if (cx * cx + cy * cy < 120 * 120) {
        r = 200 - (cx + 120) / 2;
        g = 80 + (cy + 120) / 3;
        b = 60;
      }
      row[3 * x + 0] = clamp(b + noise());
      row[3 * x + 1] = clamp(g + noise());
      row[3 * x + 2] = clamp(r + noise());
    }
  }
  return bitmap;
}

}  // namespace lumeno::bench
