#include "formats/gif/colorreduction.h"

#include <memory>

namespace lumeno {

const TPalette& WindowsGrayPalette() {
  static const TPalette p{RGBQuad(0, 0, 0), RGBQuad(128, 128, 128), RGBQuad(192, 192, 192),
                          RGBQuad(255, 255, 255)};
  return p;
}

const TPalette& MonochromePalette() {
  static const TPalette p{RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)};
  return p;
}

const TPalette& GrayScalePalette() {
  static const TPalette p = [] {
    TPalette g;
    for (int i = 0; i < 256; ++i) g.push_back(RGBQuad(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)));
    return g;
  }();
  return p;
}

const TPalette& NetscapePalette() {
  static const TPalette p = [] {
    TPalette n;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          n.push_back(RGBQuad(std::uint8_t(51 * r), std::uint8_t(51 * g), std::uint8_t(51 * b)));
    return n;
  }();
  return p;
}

TPalette CreateOptimizedPaletteFromBitmap(const TBitmap& bitmap, int colors, int colorBits,
                                          bool windows) {
  const int limit = windows ? 236 : 256;
  if (colors > limit) colors = limit;
  TColorQuantizer quantizer(colors, colorBits);
  quantizer.ProcessImage(bitmap);
  TPalette found = quantizer.ColorTable();
  if (!windows) return found;
  const TPalette& system = DefaultPalette20();
  TPalette p(256, RGBQuad(0, 0, 0));
  for (int i = 0; i < 10; ++i) {
    p[std::size_t(i)] = system[std::size_t(i)];
    p[std::size_t(246 + i)] = system[std::size_t(10 + i)];
  }
  for (std::size_t i = 0; i < found.size() && i < 236; ++i) p[10 + i] = found[i];
  return p;
}

namespace {

// Rows of the source as blue, green, red bytes with a pixel step of 3 or 4.
struct SourceRows {
  explicit SourceRows(const TBitmap& bitmap) : bitmap_(&bitmap) {
    const TPixelFormat f = bitmap.PixelFormat();
    if (f != TPixelFormat::pf24bit && f != TPixelFormat::pf32bit) {
      converted_ = bitmap;
      converted_.SetPixelFormat(TPixelFormat::pf24bit);
      bitmap_ = &converted_;
    }
    step_ = bitmap_->PixelFormat() == TPixelFormat::pf32bit ? 4 : 3;
  }
  const std::uint8_t* Row(int y) const { return bitmap_->ScanLine(y); }
  std::size_t Step() const { return step_; }

 private:
  const TBitmap* bitmap_;
  TBitmap converted_;
  std::size_t step_ = 3;
};

}  // namespace

TBitmap ReduceColors(const TBitmap& bitmap, TColorReduction method, TDitherMode dither,
                     int colorBits, const TPalette* palette) {
  if (colorBits > 8) throw GIFException("ColorBits must be 8 or less");
  if (method == TColorReduction::rmNone) return bitmap;

  TPalette colors;
  std::unique_ptr<TColorLookup> lookup;
  switch (method) {
    case TColorReduction::rmWindows20: colors = DefaultPalette20(); break;
    case TColorReduction::rmWindows256: colors = HalftonePalette(); break;
    case TColorReduction::rmWindowsGray: colors = WindowsGrayPalette(); break;
    case TColorReduction::rmMonochrome:
      colors = MonochromePalette();
      lookup = std::make_unique<TMonochromeLookup>();
      break;
    case TColorReduction::rmGrayScale:
      colors = GrayScalePalette();
      lookup = std::make_unique<TGrayScaleLookup>();
      break;
    case TColorReduction::rmNetscape:
      colors = NetscapePalette();
      lookup = std::make_unique<TNetscapeColorLookup>();
      break;
    case TColorReduction::rmQuantize:
      if (colorBits < 0) throw GIFException("ColorBits must be 0 or more");
      colors = CreateOptimizedPaletteFromBitmap(bitmap, 1 << colorBits, 8, false);
      break;
    case TColorReduction::rmQuantizeWindows:
      colors = CreateOptimizedPaletteFromBitmap(bitmap, 236, 8, true);
      break;
    case TColorReduction::rmPalette:
      if (palette != nullptr) colors = *palette;
      break;
    default: throw GIFException("Unknown colour reduction method");
  }
  if (colors.size() > 256) colors.resize(256);
  if (!lookup) lookup = std::make_unique<TFastColorLookup>(colors);

  TBitmap result;
  if (lookup->Colors() == 0) {
    result.Reset(0, 0, TPixelFormat::pf8bit);
    result.SetPalette({});
    return result;
  }
  const int width = bitmap.Width() > 0 ? bitmap.Width() : 0;
  const int height = bitmap.Height() > 0 ? bitmap.Height() : 0;
  result.Reset(width, height, TPixelFormat::pf8bit);
  result.SetPalette(colors);
  if (width == 0 || height == 0) return result;

  const SourceRows source(bitmap);
  const std::size_t step = source.Step();
  const std::unique_ptr<TDitherEngine> engine = CreateDitherEngine(dither, width, *lookup);
  TLookupColor chosen;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = source.Row(y);
    std::uint8_t* out = result.ScanLine(y);
    for (int x = engine->Column(); x >= 0 && x < width; x = engine->Column()) {
      const std::uint8_t* p = in + std::size_t(x) * step;
      out[x] = std::uint8_t(engine->Dither(p[2], p[1], p[0], chosen));
    }
    engine->NextLine();
  }
  return result;
}

}  // namespace lumeno
