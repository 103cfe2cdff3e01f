#pragma once
// Reducing a bitmap to a palette of at most 256 colours for GIF output: the
// palettes, the colour lookups, the error-diffusion engines and the octree
// quantiser. No Qt.
#include "platform/bitmap.h"

namespace lumeno {

// Numbered as the settings count them ("gifcolours" index i selects method i + 1).
enum class TColorReduction {
  rmNone = 0,         // copy unchanged
  rmWindows20,        // the default 20-colour palette
  rmWindows256,       // the halftone palette
  rmWindowsGray,      // 4 greys: 0, 128, 192, 255
  rmMonochrome,       // black, white
  rmGrayScale,        // 256 greys
  rmNetscape,         // 216-colour cube
  rmQuantize,         // octree palette of 2^bits colours
  rmQuantizeWindows,  // 10 system + 236 octree + 10 system colours
  rmPalette           // a palette given by the caller
};

// Numbered as "gifdither" counts them.
enum class TDitherMode {
  dmNearest = 0,
  dmFloydSteinberg,
  dmStucki,
  dmSierra,
  dmJaJuNI,
  dmSteveArche,
  dmBurkes
};

// Returns a new 8-bit bitmap with the method's palette (method 0: a copy).
// Raises GIFException "ColorBits must be 8 or less" for colorBits > 8.
TBitmap ReduceColors(const TBitmap& bitmap, TColorReduction method, TDitherMode dither,
                     int colorBits = 8, const TPalette* palette = nullptr);

// The octree palette of the image: up to `colors` entries; with `windows`, the
// 10 + 236 + 10 layout around the default palette's first and last ten colours.
TPalette CreateOptimizedPaletteFromBitmap(const TBitmap& bitmap, int colors, int colorBits,
                                          bool windows);

}  // namespace lumeno
