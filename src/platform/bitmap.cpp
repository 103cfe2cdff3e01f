#include "platform/bitmap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/errors.h"

namespace lumeno {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}  // namespace

namespace {
bool isLarge(std::size_t bytes) { return bytes >= 2 * kHugePage; }
std::size_t roundToHugePage(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

void* AllocatePixelMemory(std::size_t bytes) {
  if (isLarge(bytes)) {
    // Map a huge page more than needed, then give back the slack on both
    // sides so the buffer starts on a huge-page boundary.
    const std::size_t size = roundToHugePage(bytes);
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto* base = static_cast<std::uint8_t*>(mapped);
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    auto* aligned = base + ((kHugePage - address % kHugePage) % kHugePage);
    if (aligned > base) ::munmap(base, std::size_t(aligned - base));
    const std::size_t tail = std::size_t(base + size + kHugePage - (aligned + size));
    if (tail) ::munmap(aligned + size, tail);
    ::madvise(aligned, size, MADV_HUGEPAGE);  // only advice: failure changes nothing
    return aligned;
  }
  if (void* memory = std::calloc(bytes ? bytes : 1, 1)) return memory;
  throw std::bad_alloc();
}

void FreePixelMemory(void* memory, std::size_t bytes) noexcept {
  if (!memory) return;
  if (isLarge(bytes))
    ::munmap(memory, roundToHugePage(bytes));
  else
    std::free(memory);
}

int BitsPerPixel(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf15bit: return 16;
    case TPixelFormat::pf16bit: return 16;
    case TPixelFormat::pf24bit: return 24;
    case TPixelFormat::pf32bit: return 32;
  }
  return 24;
}

std::int64_t RowBytes(int width, int bitsPerPixel) {
  if (width < 0 || bitsPerPixel <= 0 || bitsPerPixel > 32) return -1;
  const std::int64_t bits = std::int64_t(width) * bitsPerPixel;
  const std::int64_t bytes = ((bits + 31) / 32) * 4;
  if (bytes > std::numeric_limits<std::int32_t>::max()) return -1;
  return bytes;
}

// ---------------------------------------------------------------- palettes

namespace {

TPalette makePalette20() {
  return {
      RGBQuad(0, 0, 0),       RGBQuad(128, 0, 0),     RGBQuad(0, 128, 0),
      RGBQuad(128, 128, 0),   RGBQuad(0, 0, 128),     RGBQuad(128, 0, 128),
      RGBQuad(0, 128, 128),   RGBQuad(192, 192, 192), RGBQuad(192, 220, 192),
      RGBQuad(166, 202, 240),
      RGBQuad(255, 251, 240), RGBQuad(160, 160, 164), RGBQuad(128, 128, 128),
      RGBQuad(255, 0, 0),     RGBQuad(0, 255, 0),     RGBQuad(255, 255, 0),
      RGBQuad(0, 0, 255),     RGBQuad(255, 0, 255),   RGBQuad(0, 255, 255),
      RGBQuad(255, 255, 255),
  };
}

TPalette makeHalftone() {
  const TPalette& stock = DefaultPalette20();
  TPalette p;
  p.reserve(256);
  p.insert(p.end(), stock.begin(), stock.begin() + 10);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p.push_back(RGBQuad(std::uint8_t(r * 51), std::uint8_t(g * 51), std::uint8_t(b * 51)));
  // 20 greys strictly between black and white, evenly spaced (255 * k / 21, rounded).
  for (int k = 1; k <= 20; ++k) {
    const auto v = std::uint8_t((255 * k + 10) / 21);
    p.push_back(RGBQuad(v, v, v));
  }
  p.insert(p.end(), stock.begin() + 10, stock.end());
  return p;
}

}  // namespace

const TPalette& DefaultPalette1() {
  static const TPalette p{RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)};
  return p;
}

const TPalette& DefaultPalette16() {
  static const TPalette p{
      RGBQuad(0, 0, 0),       RGBQuad(128, 0, 0),   RGBQuad(0, 128, 0),   RGBQuad(128, 128, 0),
      RGBQuad(0, 0, 128),     RGBQuad(128, 0, 128), RGBQuad(0, 128, 128), RGBQuad(192, 192, 192),
      RGBQuad(128, 128, 128), RGBQuad(255, 0, 0),   RGBQuad(0, 255, 0),   RGBQuad(255, 255, 0),
      RGBQuad(0, 0, 255),     RGBQuad(255, 0, 255), RGBQuad(0, 255, 255), RGBQuad(255, 255, 255),
  };
  return p;
}

const TPalette& DefaultPalette20() {
  static const TPalette p = makePalette20();
  return p;
}

const TPalette& HalftonePalette() {
  static const TPalette p = makeHalftone();
  return p;
}

int NearestPaletteIndex(const TPalette& palette, TColor color) {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  int best = -1;
  int bestDistance = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int dr = palette[i].Red - r, dg = palette[i].Green - g, db = palette[i].Blue - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {  // strict: the lowest index wins a tie
      bestDistance = d;
      best = int(i);
      if (d == 0) break;
    }
  }
  return best;
}

// ---------------------------------------------------------------- TBitmap

namespace {

const TPalette& defaultPaletteFor(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return DefaultPalette1();
    case TPixelFormat::pf4bit: return DefaultPalette16();
    case TPixelFormat::pf8bit: return HalftonePalette();
    default: break;
  }
  static const TPalette none;
  return none;
}

// 5- and 6-bit channels widened so that full scale maps to 255.
inline std::uint8_t expand5(unsigned v) { return std::uint8_t((v << 3) | (v >> 2)); }
inline std::uint8_t expand6(unsigned v) { return std::uint8_t((v << 2) | (v >> 4)); }

// Row stride and total size for a new buffer; refuses what cannot be addressed.
struct Geometry {
  int stride = 0;
  std::size_t bytes = 0;
};

Geometry geometryFor(int width, int height, TPixelFormat format) {
  const std::int64_t stride = RowBytes(width, BitsPerPixel(format));
  if (stride < 0) throw EInvalidGraphic("Bitmap is too large");
  const auto total = static_cast<unsigned __int128>(stride) * unsigned(height);
  if (total > std::numeric_limits<std::ptrdiff_t>::max() / 2)
    throw EInvalidGraphic("Bitmap is too large");
  return {int(stride), std::size_t(total)};
}

}  // namespace

TBitmap::TBitmap(int width, int height, TPixelFormat format) { Reset(width, height, format); }

void TBitmap::Reset(int width, int height, TPixelFormat format) {
  // Negative sizes are taken as 0 (an empty bitmap) rather than wrapping.
  width = std::max(width, 0);
  height = std::max(height, 0);
  const Geometry geo = geometryFor(width, height, format);
  TPixelBuffer pixels(geo.bytes);  // zeroed by the allocator
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  format_ = format;
  stride_ = geo.stride;
  palette_ = defaultPaletteFor(format);
}

void TBitmap::Clear() {
  width_ = height_ = stride_ = 0;
  format_ = TPixelFormat::pf24bit;
  palette_.clear();
  pixels_.clear();
  pixels_.shrink_to_fit();
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_ && pixels_.size() == std::size_t(stride_) * height_)
    return;
  const Geometry geo = geometryFor(width, height, format_);
  TPixelBuffer pixels(geo.bytes);  // zeroed by the allocator
  const int keepW = std::min(width, width_);
  const int keepH = std::min(height, height_);
  const int bpp = BitsPerPixel();
  const std::size_t wholeBytes = std::size_t(keepW) * bpp / 8;
  const int wholePixels = int(wholeBytes * 8 / bpp);
  for (int y = 0; y < keepH; ++y) {
    const std::uint8_t* src = ScanLine(y);
    std::uint8_t* dst = pixels.data() + std::size_t(y) * geo.stride;
    if (wholeBytes) std::memcpy(dst, src, wholeBytes);
    // The pixels sharing the last byte with cut-off ones, one by one so the cut-off stay 0.
    for (int x = wholePixels; x < keepW; ++x) {
      const int shift = bpp == 1 ? 7 - (x & 7) : (x & 1 ? 0 : 4);
      const int mask = bpp == 1 ? 1 : 0xF;
      const int v = (src[std::size_t(x) * bpp / 8] >> shift) & mask;
      dst[std::size_t(x) * bpp / 8] |= std::uint8_t(v << shift);
    }
  }
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  stride_ = geo.stride;
  if (IsIndexed() && palette_.empty()) palette_ = defaultPaletteFor(format_);
}

int TBitmap::GetIndex(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const std::uint8_t* row = ScanLine(y);
  switch (format_) {
    case TPixelFormat::pf1bit: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case TPixelFormat::pf4bit: return (x & 1) ? (row[x >> 1] & 0xF) : (row[x >> 1] >> 4);
    case TPixelFormat::pf8bit: return row[x];
    default: return 0;
  }
}

void TBitmap::SetIndex(int x, int y, int index) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* row = ScanLine(y);
  switch (format_) {
    case TPixelFormat::pf1bit: {
      const std::uint8_t bit = std::uint8_t(0x80 >> (x & 7));
      if (index & 1) row[x >> 3] |= bit; else row[x >> 3] &= std::uint8_t(~bit);
      break;
    }
    case TPixelFormat::pf4bit: {
      std::uint8_t& b = row[x >> 1];
      if (x & 1) b = std::uint8_t((b & 0xF0) | (index & 0xF));
      else b = std::uint8_t((b & 0x0F) | ((index & 0xF) << 4));
      break;
    }
    case TPixelFormat::pf8bit: row[x] = std::uint8_t(index); break;
    default: break;
  }
}

TColor TBitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clBlack;
  const std::uint8_t* row = ScanLine(y);
  switch (format_) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit: {
      const int i = GetIndex(x, y);
      if (std::size_t(i) >= palette_.size()) return clBlack;
      const TRGBQuad& q = palette_[std::size_t(i)];
      return RGB(q.Red, q.Green, q.Blue);
    }
    case TPixelFormat::pf15bit: {
      const unsigned v = row[2 * x] | (unsigned(row[2 * x + 1]) << 8);
      return RGB(expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31));
    }
    case TPixelFormat::pf16bit: {
      const unsigned v = row[2 * x] | (unsigned(row[2 * x + 1]) << 8);
      return RGB(expand5((v >> 11) & 31), expand6((v >> 5) & 63), expand5(v & 31));
    }
    case TPixelFormat::pf24bit: {
      const std::uint8_t* p = row + 3 * std::size_t(x);
      return RGB(p[2], p[1], p[0]);
    }
    case TPixelFormat::pf32bit: {
      const std::uint8_t* p = row + 4 * std::size_t(x);
      return RGB(p[2], p[1], p[0]);
    }
  }
  return clBlack;
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* row = ScanLine(y);
  const unsigned r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  switch (format_) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit: {
      const TPalette& pal = palette_.empty() ? defaultPaletteFor(format_) : palette_;
      SetIndex(x, y, std::max(NearestPaletteIndex(pal, color), 0));
      break;
    }
    case TPixelFormat::pf15bit: {
      const unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      row[2 * x] = std::uint8_t(v);
      row[2 * x + 1] = std::uint8_t(v >> 8);
      break;
    }
    case TPixelFormat::pf16bit: {
      const unsigned v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
      row[2 * x] = std::uint8_t(v);
      row[2 * x + 1] = std::uint8_t(v >> 8);
      break;
    }
    case TPixelFormat::pf24bit: {
      std::uint8_t* p = row + 3 * std::size_t(x);
      p[0] = std::uint8_t(b);
      p[1] = std::uint8_t(g);
      p[2] = std::uint8_t(r);
      break;
    }
    case TPixelFormat::pf32bit: {
      std::uint8_t* p = row + 4 * std::size_t(x);
      p[0] = std::uint8_t(b);
      p[1] = std::uint8_t(g);
      p[2] = std::uint8_t(r);
      p[3] = 0;
      break;
    }
  }
}

TRowColours::TRowColours(const TBitmap& bitmap) : bitmap_(bitmap), table_(256, clBlack) {
  const TPalette& palette = bitmap.Palette();
  for (std::size_t i = 0; i < palette.size() && i < 256; ++i)
    table_[i] = RGB(palette[i].Red, palette[i].Green, palette[i].Blue);
}

// One loop per depth: SetPixelFormat runs over whole photographs.
const std::vector<TColor>& TRowColours::Row(int y) {
  const std::uint8_t* src = bitmap_.ScanLine(y);
  const int w = bitmap_.Width();
  row_.resize(std::size_t(w));
  switch (bitmap_.PixelFormat()) {
    case TPixelFormat::pf1bit:
      for (int x = 0; x < w; ++x) row_[x] = table_[(src[x >> 3] >> (7 - (x & 7))) & 1];
      break;
    case TPixelFormat::pf4bit:
      for (int x = 0; x < w; ++x) row_[x] = table_[(x & 1) ? (src[x >> 1] & 0xF) : (src[x >> 1] >> 4)];
      break;
    case TPixelFormat::pf8bit:
      for (int x = 0; x < w; ++x) row_[x] = table_[src[x]];
      break;
    case TPixelFormat::pf15bit:
      for (int x = 0; x < w; ++x) {
        const unsigned v = src[2 * x] | (unsigned(src[2 * x + 1]) << 8);
        row_[x] = RGB(expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31));
      }
      break;
    case TPixelFormat::pf16bit:
      for (int x = 0; x < w; ++x) {
        const unsigned v = src[2 * x] | (unsigned(src[2 * x + 1]) << 8);
        row_[x] = RGB(expand5((v >> 11) & 31), expand6((v >> 5) & 63), expand5(v & 31));
      }
      break;
    case TPixelFormat::pf24bit:
      for (int x = 0; x < w; ++x) row_[x] = RGB(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
      break;
    case TPixelFormat::pf32bit:
      for (int x = 0; x < w; ++x) row_[x] = RGB(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
      break;
  }
  return row_;
}

namespace {

// Colours into a direct-colour row, as SetPixel would store them.
void writeRow(TBitmap& b, int y, const std::vector<TColor>& in) {
  std::uint8_t* row = b.ScanLine(y);
  const int w = b.Width();
  switch (b.PixelFormat()) {
    case TPixelFormat::pf15bit:
      for (int x = 0; x < w; ++x) {
        const TColor c = in[x];
        const unsigned v = ((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3);
        row[2 * x] = std::uint8_t(v);
        row[2 * x + 1] = std::uint8_t(v >> 8);
      }
      break;
    case TPixelFormat::pf16bit:
      for (int x = 0; x < w; ++x) {
        const TColor c = in[x];
        const unsigned v = ((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3);
        row[2 * x] = std::uint8_t(v);
        row[2 * x + 1] = std::uint8_t(v >> 8);
      }
      break;
    case TPixelFormat::pf24bit:
      for (int x = 0; x < w; ++x) {
        const TColor c = in[x];
        row[3 * x] = GetBValue(c);
        row[3 * x + 1] = GetGValue(c);
        row[3 * x + 2] = GetRValue(c);
      }
      break;
    case TPixelFormat::pf32bit:
      for (int x = 0; x < w; ++x) {
        const TColor c = in[x];
        row[4 * x] = GetBValue(c);
        row[4 * x + 1] = GetGValue(c);
        row[4 * x + 2] = GetRValue(c);
        row[4 * x + 3] = 0;
      }
      break;
    default: break;
  }
}

// Nearest palette entries of recent colours, direct-mapped: a photograph
// repeats colours often enough for this to pay, and it never grows.
class NearestCache {
 public:
  explicit NearestCache(const TPalette& palette) : palette_(palette), keys_(kSize, kEmpty), values_(kSize) {}
  int Lookup(TColor c) {
    const std::size_t slot = (c * 2654435761u) >> (32 - kBits);
    if (keys_[slot] != c) {
      keys_[slot] = c;
      values_[slot] = std::uint8_t(std::max(NearestPaletteIndex(palette_, c), 0));
    }
    return values_[slot];
  }

 private:
  static constexpr int kBits = 16;
  static constexpr std::size_t kSize = std::size_t(1) << kBits;
  static constexpr TColor kEmpty = 0xFFFFFFFF;  // no colour has the top byte set
  const TPalette& palette_;
  std::vector<TColor> keys_;
  std::vector<std::uint8_t> values_;
};

}  // namespace

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return;
  TBitmap out;
  out.width_ = width_;
  out.height_ = height_;
  out.format_ = format;
  const Geometry geo = geometryFor(width_, height_, format);
  out.stride_ = geo.stride;
  out.pixels_.resize(geo.bytes);  // zeroed by the allocator, no clearing pass

  TRowColours rows(*this);

  const int newBits = lumeno::BitsPerPixel(format);
  if (newBits <= 8) {
    // The current palette is kept when it has entries and fits the new depth.
    const std::size_t maxEntries = std::size_t(1) << newBits;
    const bool keep = !palette_.empty() && palette_.size() <= maxEntries;
    out.palette_ = keep ? palette_ : defaultPaletteFor(format);
    if (out.palette_.size() > maxEntries) out.palette_.resize(maxEntries);
    // Indices survive as they are when the palette stays; everything else goes by colour.
    const bool sameIndices = keep && IsIndexed();
    NearestCache nearest(out.palette_);
    for (int y = 0; y < height_; ++y) {
      const std::vector<TColor>& colours = rows.Row(y);
      for (int x = 0; x < width_; ++x) {
        if (sameIndices) {
          const int i = GetIndex(x, y);
          if (std::size_t(i) < out.palette_.size()) {
            out.SetIndex(x, y, i);
            continue;
          }
        }
        out.SetIndex(x, y, nearest.Lookup(colours[std::size_t(x)]));
      }
    }
  } else if (format_ == TPixelFormat::pf24bit && format == TPixelFormat::pf32bit) {
    // Every photograph takes this step before it is encoded: one pass, the
    // same bytes as the general loop below (blue, green, red, 0).
    out.palette_ = palette_;
    for (int y = 0; y < height_; ++y) {
      const std::uint8_t* src = ScanLine(y);
      std::uint8_t* dst = out.ScanLine(y);
      for (int x = 0; x < width_; ++x, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
      }
    }
  } else {
    // Direct colour keeps whatever palette it had, so going back down maps onto it.
    out.palette_ = palette_;
    for (int y = 0; y < height_; ++y) writeRow(out, y, rows.Row(y));
  }
  out.SetResolution(xPelsPerMeter_, yPelsPerMeter_);
  *this = std::move(out);
}

bool CarriesAlpha(const TBitmap& bitmap) {
  if (bitmap.PixelFormat() != TPixelFormat::pf32bit) return false;
  bool transparent = false, opaque = false;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint8_t a = row[4 * x + 3];
      if (a != 0 && a != 255) return true;
      (a == 0 ? transparent : opaque) = true;
      if (transparent && opaque) return true;
    }
  }
  return false;
}

}  // namespace lumeno
