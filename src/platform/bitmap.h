#pragma once
// TBitmap: the in-memory raster every part of the program passes around.
//
// Pixels are kept exactly as in a Windows BMP file image, but top-down: each
// row padded to a multiple of 4 bytes; 1/4/8 bits are palette indices (most
// significant bits first); 15 bits are x-5-5-5 and 16 bits 5-6-5 little-endian
// words; 24 bits are blue, green, red; 32 bits (pfDevice) blue, green, red, x.
// The x byte is not a colour: SetPixel writes 0, a loaded file keeps what it
// held (an alpha channel, say), GetPixel ignores it.
//
// Drawing with pens, brushes and text is TCanvas (platform/gui/canvas.h), which
// writes straight back into these pixels; QImage exchange is platform/gui/qtbitmap.h.
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <string>
#include <vector>

#include "platform/graphic.h"
#include "platform/types.h"

namespace lumeno {

class TReadObserver;

enum class TPixelFormat { pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };
// The display's own depth.
constexpr TPixelFormat pfDevice = TPixelFormat::pf32bit;

int BitsPerPixel(TPixelFormat format);
// Bytes in one row of `width` pixels, padded to 4 bytes (BMP layout).
// Returns -1 when the row size would not fit in 32 bits.
std::int64_t RowBytes(int width, int bitsPerPixel);

struct TRGBQuad {
  std::uint8_t Blue = 0;
  std::uint8_t Green = 0;
  std::uint8_t Red = 0;
  std::uint8_t Reserved = 0;
  friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};
inline TRGBQuad RGBQuad(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {b, g, r, 0}; }
using TPalette = std::vector<TRGBQuad>;

// Pixel storage. Memory comes zeroed from the system (large buffers straight
// from fresh pages, aligned for and advised to use huge pages), so a new
// bitmap costs no clearing pass and no storm of page faults: for a
// 12-megapixel picture either cost more than decoding it.
void* AllocatePixelMemory(std::size_t bytes);
void FreePixelMemory(void* memory, std::size_t bytes) noexcept;
template <class T>
struct TPixelAllocator {
  using value_type = T;
  TPixelAllocator() = default;
  template <class U>
  TPixelAllocator(const TPixelAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocatePixelMemory(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { FreePixelMemory(p, n * sizeof(T)); }
  // Value-initialising an element does nothing: the memory is zero already.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const TPixelAllocator&, const TPixelAllocator&) { return true; }
};
using TPixelBuffer = std::vector<std::uint8_t, TPixelAllocator<std::uint8_t>>;

class TBitmap : public TGraphic {
 public:
  TBitmap() = default;
  TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pf24bit);
  TBitmap(const TBitmap&) = default;
  TBitmap& operator=(const TBitmap&) = default;
  TBitmap(TBitmap&&) noexcept = default;
  TBitmap& operator=(TBitmap&&) noexcept = default;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool Empty() const override { return width_ <= 0 || height_ <= 0; }
  TPixelFormat PixelFormat() const { return format_; }
  int BitsPerPixel() const { return lumeno::BitsPerPixel(format_); }
  bool IsIndexed() const { return BitsPerPixel() <= 8; }
  // Bytes per row, padded to 4.
  int Stride() const { return stride_; }

  // Resizes; pixels inside both the old and new size are kept, new ones are 0.
  // Negative sizes are taken as 0. Sizes whose pixels cannot be addressed
  // raise EInvalidGraphic and leave the bitmap as it was (also for Reset).
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  // Converts the pixels to another depth. Going up is exact (to 24 and 32
  // bits; 5-bit channels widen as v << 3 | v >> 2, 6-bit ones v << 2 | v >> 4);
  // going down to a palette maps each pixel to the nearest palette entry of the
  // current palette when it has entries and no more than the depth can index,
  // else of the default palette of that depth. Indexed to indexed keeps the
  // indices when the palette is kept. A direct-colour bitmap keeps whatever
  // palette it was given (SetPalette before going down picks the colours).
  void SetPixelFormat(TPixelFormat format);
  // Replaces size, format and pixels at once; pixels all 0, palette set to the
  // default palette of an indexed depth (black and white for 1 bit, the 16 VGA
  // colours for 4 bits, the halftone palette for 8 bits).
  void Reset(int width, int height, TPixelFormat format);
  void Clear();  // empty bitmap, 24-bit

  // Row y counted from the top, as the class library's ScanLine.
  std::uint8_t* ScanLine(int y) { return pixels_.data() + std::size_t(y) * std::size_t(stride_); }
  const std::uint8_t* ScanLine(int y) const {
    return pixels_.data() + std::size_t(y) * std::size_t(stride_);
  }
  TPixelBuffer& Pixels() { return pixels_; }
  const TPixelBuffer& Pixels() const { return pixels_; }

  // Colour table of an indexed bitmap (up to 2^bits entries; may be shorter).
  const TPalette& Palette() const { return palette_; }
  void SetPalette(TPalette palette) { palette_ = std::move(palette); }

  // Colour of one pixel whatever the depth; out-of-range, or an index past the
  // end of the palette, gives clBlack.
  TColor GetPixel(int x, int y) const;
  // Sets one pixel (nothing outside the bitmap); indexed depths take the
  // nearest palette entry, 15/16 bits keep the high bits of each channel.
  void SetPixel(int x, int y, TColor color);
  // Palette index of an indexed pixel (0 for other depths).
  int GetIndex(int x, int y) const;
  void SetIndex(int x, int y, int index);

  // Windows BMP file image. Reads the core (12), info (40, 52, 56), OS/2 2.x
  // (16..64), V4 (108) and V5 (124) headers; every BI_RGB depth (16 bits as
  // pf15bit, 32 as pf32bit); BI_BITFIELDS at 16 bits (5-6-5 -> pf16bit,
  // 5-5-5 -> pf15bit, other masks -> pf24bit) and 32 bits (-> pf32bit, an
  // alpha mask kept in the x byte); BI_RLE8 and BI_RLE4 (-> pf8bit, pf4bit);
  // top-down rows. Refuses what it cannot read with EInvalidGraphic "Bitmap
  // image is not valid", leaving the bitmap unchanged, and never allocates
  // more than the data can justify: uncompressed pixels must all be present
  // (only the last row's padding may be missing), and an RLE image may not
  // have more than 510 pixels per byte of RLE data. RLE data that ends early
  // leaves the rest at index 0. Details of the leniency are in bmp.cpp.
  void LoadFromStream(ByteSpan data) override;
  // Reads a BMP file image as LoadFromStream does, telling `observer` each
  // part read (the structure panel's tree) instead of decoding the pixels.
  // Where LoadFromStream refuses the file this raises EStructureStop saying why.
  static void ReadLayout(ByteSpan data, TReadObserver& observer);
  // Appends a BMP file image: 14-byte file header, 40-byte info header, BI_RGB
  // in the bitmap's own depth (15 bits as 16-bit BI_RGB, 16 bits as
  // BI_BITFIELDS with the 5-6-5 masks), the palette (biClrUsed = its size; the
  // default palette when an indexed bitmap has none), rows bottom-up,
  // resolution 0. An empty bitmap cannot be saved (EInvalidGraphic).
  void SaveToStream(TBytes& out) const override;

  // The resolution the file stored, in pixels per metre (0 when it gave
  // none): printing at the picture's own size uses it.
  int XPelsPerMeter() const { return xPelsPerMeter_; }
  int YPelsPerMeter() const { return yPelsPerMeter_; }
  void SetResolution(int xPelsPerMeter, int yPelsPerMeter) {
    xPelsPerMeter_ = xPelsPerMeter > 0 ? xPelsPerMeter : 0;
    yPelsPerMeter_ = yPelsPerMeter > 0 ? yPelsPerMeter : 0;
  }

  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBitmap>(*this); }
  const TBitmap* AsBitmap() const override { return this; }
  std::string ClassName() const override { return "TBitmap"; }

  friend bool operator==(const TBitmap& a, const TBitmap& b) {
    return a.width_ == b.width_ && a.height_ == b.height_ && a.format_ == b.format_ &&
           a.palette_ == b.palette_ && a.pixels_ == b.pixels_;
  }

 private:
  void Load(ByteSpan data, TReadObserver* observer);

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = TPixelFormat::pf24bit;
  int stride_ = 0;
  TPalette palette_;
  TPixelBuffer pixels_;
  int xPelsPerMeter_ = 0;
  int yPelsPerMeter_ = 0;
};

// The colours of a bitmap's rows whatever its depth, as 0x00BBGGRR; an index
// past the end of the palette gives black, as GetPixel does. The row returned
// stays valid until the next call.
class TRowColours {
 public:
  explicit TRowColours(const TBitmap& bitmap);
  const std::vector<TColor>& Row(int y);

 private:
  const TBitmap& bitmap_;
  std::vector<TColor> table_;
  std::vector<TColor> row_;
};

// Whether a bitmap is 32 bits with an alpha channel that matters: false
// when every fourth byte is 0 (drawn, or read from a plain 32-bit BMP: the
// byte was never alpha) and when every one is 255 (opaque throughout).
// Writers of formats with alpha keep it only then.
bool CarriesAlpha(const TBitmap& bitmap);

// Default palettes of the platform, as our own tables.
//
// DefaultPalette1: black, white.
// DefaultPalette16: the 16 VGA colours: black, dark red (128,0,0), dark green,
//   dark yellow, dark blue, dark magenta, dark cyan, light grey (192,192,192),
//   dark grey (128,128,128), red, green, yellow, blue, magenta, cyan, white.
// DefaultPalette20: the stock 20-colour palette. Entries 0-9: black, dark red,
//   dark green, dark yellow, dark blue, dark magenta, dark cyan, light grey,
//   money green (192,220,192), sky blue (166,202,240). Entries 10-19: cream
//   (255,251,240), medium grey (160,160,164), dark grey, red, green, yellow,
//   blue, magenta, cyan, white.
// HalftonePalette: 256 entries. 0-9 the first ten stock colours; 10-225 the
//   6x6x6 cube with levels 0,51,...,255 at 10 + 36*r + 6*g + b; 226-245 twenty
//   greys 255*k/21 (k = 1..20, rounded), strictly between black and white;
//   246-255 the last ten stock colours.
const TPalette& DefaultPalette1();
const TPalette& DefaultPalette16();
const TPalette& DefaultPalette20();
const TPalette& HalftonePalette();
// Index of the palette entry nearest (Euclidean RGB, lowest index on ties) to
// a colour; -1 for an empty palette.
int NearestPaletteIndex(const TPalette& palette, TColor color);

}  // namespace lumeno
