// TGIFImage::Assign: a bitmap becomes the image's one frame. Kept apart so
// that readers of GIF files do not pull in the colour reduction.
#include <algorithm>
#include <cstring>

#include "formats/gif/colorreduction.h"
#include "formats/gif/gifimage.h"

namespace lumeno {

void TGIFImage::Assign(const TBitmap& source) {
  if (source.Empty() || source.Pixels().empty()) throw GIFException(SInvalidBitmap);
  switch (source.PixelFormat()) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit:
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit:
    case TPixelFormat::pf24bit:
    case TPixelFormat::pf32bit:
      break;
    default:
      throw GIFException("Unsupported bitmap format");
  }

  // Palettised bitmaps keep their palette and indices; others are reduced.
  TBitmap reduced;
  const TBitmap* bitmap = &source;
  if (!(source.IsIndexed() && !source.Palette().empty())) {
    reduced = ReduceColors(source, ColorReduction, DitherMode, ColorReductionBits);
    bitmap = &reduced;
  }

  Clear();
  TGIFSubImage frame;
  frame.Width = std::uint16_t(std::min(bitmap->Width(), 65535));
  frame.Height = std::uint16_t(std::min(bitmap->Height(), 65535));
  frame.ColorMap.Assign(bitmap->Palette());
  frame.Data.resize(std::size_t(frame.Width) * frame.Height);
  const int bits = bitmap->BitsPerPixel();
  for (int y = 0; y < frame.Height; ++y) {
    const std::uint8_t* row = bitmap->ScanLine(y);
    std::uint8_t* dst = frame.Data.data() + std::size_t(y) * frame.Width;
    if (bits == 8) {
      std::memcpy(dst, row, frame.Width);
    } else if (bits == 4) {
      for (int x = 0; x < frame.Width; ++x) dst[x] = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    } else {
      for (int x = 0; x < frame.Width; ++x) dst[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
    if ((y & 31) == 31) Progress("Converting...", (y + 1) * 100 / frame.Height);
  }
  Progress("Converting...", 100);
  screenWidth_ = frame.Width;
  screenHeight_ = frame.Height;
  images_.push_back(std::move(frame));
  Changed();
}

}  // namespace lumeno
