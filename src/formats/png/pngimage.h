#pragma once
// PNG reading and writing through libpng ("Portable Network Graphics (PNG)
// Specification", W3C, second edition). No Qt, no libpng type past this
// header: the library's limits and errors stay inside pngimage.cpp.
//
// Entry points:
//   DecodePNG(data, limits)        a whole PNG file image -> bitmap + text chunks
//   EncodePNG(bitmap, options)     a bitmap (+ text chunks) -> PNG file image
//   TPNGImage                      the picture class over both ("*.png")
//
// What a decoded picture becomes: a palette image without transparency keeps
// its palette (8 bits, 1/2/4-bit indices widened); grey without transparency
// is 8 bits with a grey ramp; colour without transparency 24 bits; anything
// with an alpha channel or a tRNS chunk 32 bits, blue, green, red, alpha (not
// premultiplied). 16-bit samples are rounded to 8 bits. An animated PNG gives
// its default image (the IDAT one). The pHYs resolution, when in metres, is
// kept as the bitmap's resolution.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/decodelimits.h"
#include "platform/errors.h"
#include "platform/types.h"

namespace lumeno {

// A PNG file that cannot be read or a bitmap that cannot be written. The
// message is one line saying why ("PNG image is not valid: ...").
class EPNGError : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

// One text chunk (tEXt, zTXt or iTXt): keyword and text, both UTF-8.
struct TPNGText {
  std::string Keyword;
  std::string Text;
  friend bool operator==(const TPNGText&, const TPNGText&) = default;
};

struct TPNGDecoded {
  TBitmap Bitmap;
  std::vector<TPNGText> Texts;  // in file order
  bool HasAlpha = false;        // Bitmap is 32 bits with an alpha channel
};

// What the reader allows beyond the picture size: no single chunk (or the
// text a compressed chunk inflates to) above kMaxPNGChunkBytes, no more than
// kMaxPNGAncillaryChunks chunks kept.
inline constexpr std::size_t kMaxPNGChunkBytes = 16u << 20;
inline constexpr std::uint32_t kMaxPNGAncillaryChunks = 1000;
// Deflate cannot code more than 1032 bytes per byte of its stream (258-byte
// matches in 2 bits): a header claiming more filtered image bytes than that
// times the file's size describes a picture the file cannot hold.
inline constexpr std::uint64_t kMaxInflateRatio = 1032;

// Decodes a whole PNG file image. Raises EPNGError for anything it cannot
// read and with PictureTooLargeMessage for a picture over `limits`, in both
// cases before the pixels are allocated when the header tells.
TPNGDecoded DecodePNG(ByteSpan data, const TDecodeLimits& limits = {});

struct TPNGEncodeOptions {
  // zlib's level. 3 codes a photo about as small as the default 6 (within a
  // few per cent) in a third of the time.
  int CompressionLevel = 3;
  // Written as tEXt when the text is ASCII, else as iTXt (UTF-8). Keywords
  // are 1 to 79 printable Latin-1 characters without leading, trailing or
  // double spaces (PNG, 11.3.4.3); others are refused.
  std::vector<TPNGText> Texts;
};

// Appends the bitmap as a PNG file image to `out` (nothing on failure).
// Indexed bitmaps are written as palette images of their own depth; 15, 16
// and 24 bits as colour; 32 bits as colour with alpha when CarriesAlpha
// (platform/bitmap.h), else as colour. A resolution is written as pHYs.
// Raises EPNGError for an empty bitmap or a bad keyword.
void EncodePNG(const TBitmap& bitmap, const TPNGEncodeOptions& options, TBytes& out);

// The picture class: a bitmap that loads and saves PNG, with its text chunks.
class TPNGImage : public TBitmap {
 public:
  TPNGImage() = default;
  explicit TPNGImage(const TBitmap& bitmap) : TBitmap(bitmap) {}

  // Decodes under DecodeLimits(); on failure the picture is left as it was.
  void LoadFromStream(ByteSpan data) override;
  // Writes the pixels with Texts() as text chunks.
  void SaveToStream(TBytes& out) const override;

  const std::vector<TPNGText>& Texts() const { return texts_; }
  void SetTexts(std::vector<TPNGText> texts) { texts_ = std::move(texts); }
  bool HasAlpha() const { return hasAlpha_; }

  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TPNGImage>(*this); }
  std::string ClassName() const override { return "TPNGImage"; }

 private:
  std::vector<TPNGText> texts_;
  bool hasAlpha_ = false;
};

}  // namespace lumeno
