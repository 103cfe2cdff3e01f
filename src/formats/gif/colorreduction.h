#pragma once
// Reducing a bitmap to a palette of at most 256 colours for GIF output: the
// palettes, the colour lookups, the error-diffusion engines and the octree
// quantiser. No Qt.
#include "formats/gif/colorlookup.h"
#include "formats/gif/ditherengine.h"
#include "formats/gif/gifexception.h"
#include "formats/gif/octree.h"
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

// Returns a new 8-bit bitmap of the same size with the method's palette
// (method 0: a copy of the bitmap). Rows are scanned serpentine, top row first.
// colorBits (0 to 8) gives method 7 its 2^colorBits colours (the octree always
// works on all 8 bits of each channel). Raises GIFException "ColorBits must be
// 8 or less" for colorBits > 8 (any method). When the method's palette has no
// colours (method 9 without a palette), the result is an empty 8-bit bitmap.
TBitmap ReduceColors(const TBitmap& bitmap, TColorReduction method, TDitherMode dither,
                     int colorBits = 8, const TPalette* palette = nullptr);

// The octree palette of the image: up to `colors` entries (at most 256) from
// an octree of `colorBits` levels, in the tree's depth-first order. With
// `windows`, 256 entries: the default palette's first ten colours, up to 236
// octree colours from entry 10, black in the entries the image leaves unused,
// and the default palette's last ten colours in 246 to 255.
TPalette CreateOptimizedPaletteFromBitmap(const TBitmap& bitmap, int colors, int colorBits,
                                          bool windows);

// The fixed palettes of methods 3 to 6.
const TPalette& WindowsGrayPalette();  // 0, 128, 192, 255
const TPalette& MonochromePalette();   // black, white
const TPalette& GrayScalePalette();    // entry i = (i, i, i)
const TPalette& NetscapePalette();     // entry 36 r + 6 g + b = (51 r, 51 g, 51 b)

}  // namespace lumeno
